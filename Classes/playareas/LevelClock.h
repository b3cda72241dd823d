#pragma once
// The clock's end of a level, a part a play area's frame owns: the level fails when the HUD's clock
// runs out, and a level that has ended (failed or completed) ends no second time.

class PlayareaFrame;

class LevelClock {
 public:
  explicit LevelClock(PlayareaFrame& frame) : frame_(frame) {}

  // Every frame: the failure once the clock shows no second left.
  void tick();
  // The level failed: the failed popup, play frozen, no more ticks.
  void fail();
  bool ended() const { return ended_; }
  void end() { ended_ = true; }

 private:
  PlayareaFrame& frame_;
  bool ended_ = false;
};
