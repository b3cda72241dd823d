#pragma once
// The generator's shared context and the job lists of each picture family.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Art.h"
#include "Emoji.h"
#include "Layout.h"

namespace qb::gen {

struct Context {
  std::string outDir, sheetsDir, sourceDir;
  art::EmojiLibrary emoji;
  art::IconSet flags;
  data::Tables tables;
  std::atomic<int> failures{0};
  std::mutex doubleMutex;
  std::vector<std::string> doubles;  // names saved at 2x

  // Saves a picture into the content folder under its bare name.
  void save(art::Surface& s, const std::string& name);
  // Saves the twice-resolution picture of the 1x picture `name` into the folder 2x/ of the content
  // folder, and lists it for 2x/index.txt.
  void saveDouble(art::Surface& s, const std::string& name);
  // Writes 2x/index.txt: every name saveDouble saved, sorted, one a line.
  void writeDoubleIndex();
  void saveSheet(art::Surface& s, const std::string& name);
  void writeText(const std::string& name, const std::string& content);
  // An emoji fitted to size x size; a neutral placeholder disc (and a log line) when the icon is missing.
  art::Surface icon(const std::string& name, int size, bool prefer3d = true);
};

using Job = std::function<void(Context&)>;

// Case scene palette and layout helpers shared by scenes, overlays, case buttons and sheets.
void addSceneJobs(std::vector<Job>& jobs);
void addObjectJobs(std::vector<Job>& jobs);
void addUiJobs(std::vector<Job>& jobs);
void addScreenJobs(std::vector<Job>& jobs);
void addFlagJobs(std::vector<Job>& jobs);
void addAmbientJobs(std::vector<Job>& jobs);
void addParticleJobs(std::vector<Job>& jobs);
void addSkeletonJobs(std::vector<Job>& jobs);
// Second phase: pictures made from pictures written in the first (case buttons, contact sheets).
void addSecondPhaseJobs(std::vector<Job>& jobs);
void addSheetJobs(std::vector<Job>& jobs);

// The classic play area drags the scene up to 45 points up or down, so the pictures that move with
// it (background, foreground overlay, full-scene animations) are this much taller above and below
// the 768-point window. They are centred on the window: design y maps to row kSceneMargin + 768 - y.
constexpr int kSceneMargin = 45;
constexpr int kSceneHeight = 768 + 2 * kSceneMargin;

// A letter or digit of a case's name or number drawn in the case's material, 50 x 58 (times scale),
// unlit.
art::Surface glyphArt(int c, char ch, int scale = 1);

// The folder, inside the content folder, of the pictures at twice the resolution.
inline const std::string kDoubleDir = "2x";

}  // namespace qb::gen
