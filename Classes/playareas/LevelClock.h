#pragma once
// The clock's end of a level, a part a play area's frame owns: the level fails when the HUD's clock
// runs out, and a level that has ended (failed or completed) ends no second time.

class HUDLayer;

class LevelClock {
 public:
  // Every frame: whether the level fails now, the clock of `hud` showing no second left.
  bool runOut(const HUDLayer* hud) const;
  bool ended() const { return ended_; }
  void end() { ended_ = true; }

 private:
  bool ended_ = false;
};
