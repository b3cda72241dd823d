/*
 * Reports a spent clock until end() is called; a null HUD fails nothing.
 */
#include "LevelClock.h"

#include "HUDLayer.h"

bool LevelClock::runOut(const HUDLayer* hud) const {
  return hud && hud->secondsLeft == 0 && !ended_;
}
