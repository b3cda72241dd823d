#pragma once
// Scenario tests of the find-by-name and find-by-number levels: the real game booted through the
// headless driver on the generated content (cases 1 to 10 with their names, numbers and letter
// pictures), with a store in a temporary folder. Customers pay 45, 30 and 15; powers start at 3.

#include <string>
#include <vector>

#include "FindByName.h"
#include "FindByNumber.h"
#include "HUDLayer.h"
#include "ScenarioSupport.h"
#include "scene/Label.h"
#include "scene/Sprite.h"

inline LettersPlayarea* letters() {
  return runningPlayarea<LettersPlayarea>();
}

enum class LetterMode { Name = 3, Number = 4 };

inline const char* modeName(LetterMode mode) {
  return mode == LetterMode::Name ? "name" : "number";
}

class LettersTest : public ScenarioTest {
 protected:
  LettersTest() : ScenarioTest("letters") {}

  // Content folders searched before the generated content.
  virtual std::vector<std::string> extraContent() const { return {}; }

  void SetUp() override {
    ScenarioTest::SetUp();
    if (HasFatalFailure()) return;
    launchGame(extraContent(), 4321);
  }

  // Opens the level of `mode` in case `bunch` as the sub-level screen would; the mode's help card is
  // marked as seen unless `withHelp`.
  LettersPlayarea* start(LetterMode mode, int bunch, bool withHelp = false) {
    store().setBoolForKey(StoreKey::kPlayAreaHelpName, withHelp);
    store().setBoolForKey(StoreKey::kPlayAreaHelpNumber, withHelp);
    currentBunch = bunch;
    currentLevel = static_cast<int>(mode);
    lumen::Director::getInstance().replaceScene(PlayareaFrame::sceneForLevel(currentLevel));
    driver->frames(1);
    creationEvents = driver->events();
    return letters();
  }

  // Where letter `letter` (1-based) is on the screen.
  static lumen::Vec2 screenPointOf(int letter) {
    LettersPlayarea* area = letters();
    return area->objectLayer()->convertToWorldSpace(area->letterObjects()[letter - 1]->getPosition());
  }

  // Taps letter `letter` once touches are on again after the previous find.
  void tapLetter(int letter) {
    for (int i = 0; i < 120 && !letters()->isTouchEnabled(); ++i) driver->frames(1);
    lumen::Vec2 p = screenPointOf(letter);
    driver->tap(p.x, p.y);
  }

  // What was recorded while the level was built.
  lumen::Json creationEvents;
};
