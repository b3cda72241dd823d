#pragma once
// One play of a level through the real game: the headless driver runs the play area on its virtual
// clock, and the modelled player (PlayerModel.h) decides when and where to tap. The game alone
// decides what a tap finds, what a find pays, when the level completes or fails and how many stars
// it stores.

#include <cstdint>
#include <string>
#include <vector>

#include "PlayerModel.h"

namespace quillbrook {
class Driver;
}

namespace balance {

// What the content generator measured in one case scene.
struct CaseScene {
  int bunch = 0;
  std::vector<Item> clutter;  // clutter in view, wantedId 0
  std::vector<Item> objects;  // every object of the case, wantedId = its number
  double clutterMedian = 0, clutterIqr = 0;
  double targetMedian = 0;  // given to letters and digits, which the measure does not score
};

struct PlayResult {
  bool finished = false;
  double seconds = 0;  // from the level's first frame to its completed popup
  int stars = 0;       // what the level stored
};

// The play mode of a level and its name in the report.
const char* modeName(int level);

class LevelPlay {
 public:
  LevelPlay(quillbrook::Driver& driver, const ModelParameters& model) : driver_(driver), model_(model) {}

  // Plays `level` of case `scene.bunch` once. `instant`: a player who, after holding back `hold`
  // seconds, taps each wanted object the moment the rules let it (no search, no travel); otherwise
  // the modelled player of `seed`.
  PlayResult play(const CaseScene& scene, int level, uint64_t seed, bool instant, double hold = 0);

  // Objects the level asks for, as the running play area says (after play()).
  int objectsAskedFor() const { return objects_; }

 private:
  // Advances the virtual clock by `seconds`, carrying what is left of a frame.
  void advance(double seconds);

  quillbrook::Driver& driver_;
  ModelParameters model_;
  double owed_ = 0;
  int objects_ = 0;
};

}  // namespace balance
