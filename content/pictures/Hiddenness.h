#pragma once
// How much the things of a case scene stand out: for every target and every piece of clutter, a
// saliency score from its own pixels against the ring of scene around it (the CIELAB distance of the
// mean colours plus half the mean lightness step across its outline). Read from the generated content
// folder and the clutter layer and item list the generator leaves beside the contact sheets.

#include <string>
#include <vector>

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

// The table of all ten cases, one line per case, as the content docs keep it.
std::string reportTable(const std::vector<CaseReport>& reports);

}  // namespace qb::hidden
