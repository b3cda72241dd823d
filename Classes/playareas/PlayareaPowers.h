#pragma once
// The six powers of a play area, a part its frame owns: the power bar with its particle, the hint
// (1), the two highlights (2, 3), the freeze (4), the automatic find (5) and the extra time (6), and
// the end of a timed power. The frame's mode says which powers it offers and how a power of its own
// runs (PlayareaFrame::isPowerOffered, usePower); the objects a power works on come from the
// frame's object hooks.

#include <cstddef>
#include <vector>

#include "base/Geometry.h"

namespace lumen {
class Node;
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace lumen

class PlayareaFrame;

class PlayareaPowers {
 public:
  explicit PlayareaPowers(PlayareaFrame& frame) : frame_(frame) {}

  // The hidden power bar with its frame, and the hidden power particle, on the frame.
  void createBar();
  bool isRunning() const;
  // Runs the power whose button the frame's current touch ended on (none while one runs).
  void startFromTouch();
  // Power `id` after its button was touched: the shop when its stock is empty, else the power.
  void use(int id);
  // Spends nothing and opens the shop when the stock of `id` is empty.
  bool openShopIfEmpty(int id);
  void hint();
  // Up to `limit` objects asked for pulse to `pulse` of their scale, each with a highlight.
  void highlight(int id, size_t limit, float pulse);
  void freeze();
  void superNova();
  void extraTime();
  // Shows the bar and runs it for PlayareaFrame::kPowerSeconds, ending power `id`.
  void startBar(int id);
  // One step of the automatic find.
  void superNovaStep();
  // The end of timed power `power`.
  void stop(int power);
  // Hint (type 1) or highlight (type 2) sparkle at a point of the object layer.
  void sparkleAt(lumen::Vec2 point, int type);
  // Stops every effect when exactly one placed object carries a highlight.
  void soundOff();

  lumen::Sprite* barFrame() const { return barFrame_; }
  lumen::ProgressTimer* bar() const { return bar_; }

  // The automatic find: the objects recorded by its latest use (its later steps serve nothing), the
  // step to run next, whether it runs, and whether touches stay off from its start to its last step
  // (otherwise each step's find switches them off for a moment, like a tap's).
  std::vector<int> superNovaObjects;
  int superNovaStepNumber = 1;
  bool superNovaRunning = false;
  bool superNovaHoldsTouches = true;

 private:
  PlayareaFrame& frame_;
  lumen::ParticleSystem* particle_ = nullptr;
  lumen::Sprite* barFrame_ = nullptr;
  lumen::ProgressTimer* bar_ = nullptr;
};
