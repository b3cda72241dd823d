#pragma once
// How much the things of a case scene stand out: for every target and every piece of clutter, a
// saliency score from its own pixels against the ring of scene around it (the CIELAB distance of the
// mean colours plus half the mean lightness step across its outline). Read from the generated content
// folder and the clutter layer and item list the generator leaves beside the contact sheets.

#include <string>
#include <vector>

#include "DataTables.h"
#include "Emoji.h"

namespace qb::hidden {

struct Scored {
  std::string what;                            // "object 7", "clutter books", "front teapot", "lookalike key"
  double x = 0, y = 0, width = 0, height = 0;  // design points
  double score = 0;
  double visible = 1;  // targets: share of the picture not under the foreground overlay
};

struct CaseReport {
  int bunch = 0;
  bool ok = false;  // every input was found
  std::string error;
  std::vector<Scored> targets, clutter;
  int clutterInView = 0;  // clutter centred in the playable area
  int frontCount = 0, lookAlikeCount = 0;
  double targetMedian = 0, clutterQ1 = 0, clutterQ3 = 0, clutterMax = 0, targetMax = 0;
};

// Scores case `bunch` (objects of the classic table, as the classic level shows them under its
// foreground overlay).
CaseReport scoreCase(const std::string& contentDir, const std::string& sheetsDir, int bunch);

// How much each letter ("FindByName") or digit ("FindByNumber") of a case stands out, as its level
// shows it: over the background with every object of the case drawn as a decoy, no overlay.
std::vector<double> glyphScores(const std::string& contentDir, int bunch, const std::string& table);

// The table of all ten cases, one line per case, as the content docs keep it.
std::string reportTable(const std::vector<CaseReport>& reports);

// Two icons the eye takes for one another: their pictures, drawn small, differ by less than a
// tenth (mean absolute difference of their premultiplied pixels).
double iconDifference(const art::EmojiLibrary& emoji, const std::string& a, const std::string& b);
bool nearlyIdentical(const art::EmojiLibrary& emoji, const std::string& a, const std::string& b);

// How a case's room holds its things (docs/scenes.md says how each figure is made).
struct RoomReport {
  int bunch = 0;
  bool ok = false;
  std::string error;
  int clutter = 0;                  // pieces in view
  double onTheme = 0;               // share of them from the room's own things
  double floorShare = 0;            // share of them on the floor
  int scaleInversions = 0;          // pairs on one plane drawn against their sizes in life
  int identicalLookalikes = 0;      // things that are (nearly) the picture of a target, or targets alike
  int uprightFlat = 0;              // flat things drawn standing
  bool figureClear = false;         // the case figure lies on open floor, clear of furniture and HUD
  std::vector<std::string> faults;  // what each count above counted
};
RoomReport roomCase(const qbdata::Tables& tables, const art::EmojiLibrary& emoji,
                    const std::string& contentDir, const std::string& sheetsDir, int bunch);

// The design point of a case's figure (the play areas' table).
qbdata::Box figurePoint(int bunch);

// Both reports of every case as one JSON array.
std::string reportJson(const std::vector<CaseReport>& scores, const std::vector<RoomReport>& rooms);

}  // namespace qb::hidden
