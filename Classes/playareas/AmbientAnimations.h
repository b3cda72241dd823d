#pragma once
// The small living details of the painted scenes (birds, a penguin, a candle, rain, a pendulum, a
// cat, fruit). Every play area adds the same set for its case to its object layer; they loop for as
// long as the scene lives and take no part in the game.

#include <string>
#include <vector>

namespace lumen {
class Node;
class Sprite;
}  // namespace lumen

class AmbientAnimations {
 public:
  AmbientAnimations() = delete;

  // The z-order of the decorations in the object layer.
  static constexpr int kZOrder = 5;

  // Adds the decorations of case `bunch` to `objectLayer` and starts them; `first` and `second` get
  // the sprites (null where the case has none or a picture is missing).
  static void addTo(lumen::Node* objectLayer, int bunch, lumen::Sprite*& first, lumen::Sprite*& second);
  // Every picture the decorations of case `bunch` show.
  static std::vector<std::string> pictures(int bunch);
};
