#pragma once
// The six powers of a play area, a part its frame owns: the power bar with its particle, the pulse
// of the two highlights (2, 3), the freeze (4), the extra time (6), the end of a timed power, and
// the state of the automatic find (5). The frame says which power a touch starts and runs it; it
// hands the part the HUD, the objects a power works on and what the bar's end calls.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "base/Geometry.h"

namespace lumen {
class Node;
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace lumen

class HUDLayer;

class PlayareaPowers {
 public:
  // The hidden power bar with its frame, and the hidden power particle, on `playarea`.
  void createBar(lumen::Node& playarea);
  bool isRunning() const;
  // Shows the bar, and the particle at `button` (the power's button, in the play area's space), and
  // runs the bar for PlayareaFrame::kPowerSeconds; `ended` is called when it is full.
  void startBar(lumen::Vec2 button, std::function<void(lumen::Node*)> ended);
  // Stops every sound effect and hides the bar and its particle: the last step of a timed power.
  void hideBar();

  // Powers 2 and 3: up to `limit` of `asked` stop their actions, stand upright and pulse to `pulse`
  // of their scale; returns those that pulse.
  static std::vector<lumen::Node*> pulse(const std::vector<lumen::Node*>& asked, size_t limit, float pulse);
  // Power 4: the clock of `hud` stands still while its timer particle shows; one unit used.
  static void freeze(HUDLayer& hud);
  // Power 6: 20 s more on the clock of `hud`, never beyond the level's full time; one unit used.
  static void extraTime(HUDLayer& hud);
  // The end of timed power `power` on what it changed: the pulse of `asked` (2, 3), the timer
  // particle of `hud` (4).
  static void endEffect(int power, const std::vector<lumen::Node*>& asked, HUDLayer* hud);

  // The automatic find starts: `objects` are stored as the ones its steps serve, in order, the first
  // step is next, and `touch` (the touch that started it, in the play area's space) times its coins.
  void recordSuperNova(const std::vector<int>& objects, lumen::Vec2 touch);
  // The object that step `step` serves, as stored for it; none beyond the objects recorded by the
  // latest use.
  std::optional<int> superNovaObject(int step) const;
  // After step `step`: the next step is due, or, after the fourth, the sequence is over (true).
  bool endSuperNovaStep(int step);

  lumen::Sprite* barFrame() const { return barFrame_; }
  lumen::ProgressTimer* bar() const { return bar_; }

  // The automatic find: the objects recorded by its latest use (its later steps serve nothing), the
  // step to run next, whether it runs, whether touches stay off from its start to its last step
  // (otherwise each step's find switches them off for a moment, like a tap's), and the touch that
  // started it.
  std::vector<int> superNovaObjects;
  int superNovaStepNumber = 1;
  bool superNovaRunning = false;
  bool superNovaHoldsTouches = true;
  lumen::Vec2 superNovaTouch;

 private:
  lumen::ParticleSystem* particle_ = nullptr;
  lumen::Sprite* barFrame_ = nullptr;
  lumen::ProgressTimer* bar_ = nullptr;
};
