#pragma once
// Scenario tests of the classic play area: the real game booted through the headless driver with
// fixture configuration in front of the generated content and a store in a temporary folder.
//
// The fixture cases (tests/fixtures/classic) are numbered above the shipped ones so that no scene
// pictures exist for them: every hidden object is then a 64 x 64 area centred on its table point.
//   21: 20 objects on a grid, 300 s     22: 15 objects, objects 1 and 2 on the same spot, 300 s
//   23: 6 objects (a short table)       24: case 21's grid, 3 s      25: case 21's grid, 0 s
// Customers pay 45, 30, 15; powers start at 2 each; the scene may be dragged.

#include <string>
#include <vector>

#include "Customer.h"
#include "HUDLayer.h"
#include "MainPlayarea.h"
#include "ScenarioSupport.h"
#include "base/Events.h"
#include "scene/Label.h"
#include "scene/ParticleSystem.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

inline std::string classicFixture(const std::string& sub = "") {
  return std::string(QB_SOURCE_DIR) + "/tests/fixtures/classic" + (sub.empty() ? "" : "/" + sub);
}

inline MainPlayarea* playarea() {
  return runningPlayarea<MainPlayarea>();
}

// The object of panel entry `entry` (1-based) and its client.
inline int objectOfEntry(int entry) {
  return playarea()->objectOrder()[entry - 1];
}
inline Customer* clientOf(int object) {
  return clientIn(playarea(), object);
}
inline lumen::Node* hidden(int object) {
  return playarea()->objectLayer()->getChildByTag(object);
}
inline lumen::Vec2 screenPointOf(int object) {
  return playarea()->objectLayer()->convertToWorldSpace(hidden(object)->getPosition());
}

// The first object whose client stands idle in the panel, or 0.
inline int idleAskedObject() {
  return idleAskedObjectIn(playarea());
}

class ClassicTest : public ScenarioTest {
 protected:
  ClassicTest() : ScenarioTest("classic") {}

  // Extra content folders searched before the classic fixture.
  virtual std::vector<std::string> extraContent() const { return {}; }

  void SetUp() override {
    ScenarioTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<std::string> dirs = extraContent();
    dirs.push_back(classicFixture());
    launchGame(dirs, 1234);
  }

  // Opens the classic level of `bunch` as the sub-level screen would; the tour is marked as seen
  // unless `withTutorial`.
  MainPlayarea* start(int bunch, bool withTutorial = false) {
    if (!withTutorial) store().setBoolForKey(StoreKey::kHelpLayerFirstTime, true);
    currentBunch = bunch;
    currentLevel = 1;
    lumen::Director::getInstance().replaceScene(MainPlayarea::scene());
    driver->frames(1);
    return playarea();
  }

  void tapObject(int object) {
    lumen::Vec2 p = screenPointOf(object);
    driver->tap(p.x, p.y);
  }

  // Finds `count` objects by tapping, waiting for touches and clients between finds.
  void findObjects(int count) {
    for (int done = 0; done < count; ++done) {
      int n = 0;
      for (int tries = 0; tries < 200 && (n = idleAskedObject()) == 0; ++tries) driver->frames(6);
      ASSERT_NE(n, 0) << "no client ready after " << done << " finds";
      while (!playarea()->isTouchEnabled()) driver->frames(1);
      int before = playarea()->getFoundCount();
      tapObject(n);
      ASSERT_EQ(playarea()->getFoundCount(), before + 1) << "object " << n;
    }
  }

  void tapPause() { driver->tap(980, 743); }

  int effectsPlayed(const std::string& file) { return count(effects(), file); }
};
