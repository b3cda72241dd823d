/*
 * Asks the frame to fail the level when the HUD shows zero seconds, until the ended mark is set.
 */
#include "LevelClock.h"

#include "HUDLayer.h"
#include "LevelFailed.h"
#include "PlayareaFrame.h"

void LevelClock::tick() {
  HUDLayer* hud = frame_.hud();
  if (hud && hud->secondsLeft == 0 && !ended_) frame_.levelFailed();
}

void LevelClock::fail() {
  ended_ = true;
  frame_.openPopup(LevelFailed::create());
  frame_.PauseAllActionsAndScheduler();
  frame_.unscheduleUpdate();
}
