#pragma once
// Scenario tests of the grid level: the real game booted through the headless driver on the shipped
// content (case 1 has every picture, so the cover is real) with a store in a temporary folder.
// tests/fixtures/grid/nocover holds a case (31) without any scene picture.

#include <string>
#include <vector>

#include "CCMask.h"
#include "Customer.h"
#include "GridPlayarea.h"
#include "HUDLayer.h"
#include "LevelScreen.h"
#include "ScenarioSupport.h"
#include "scene/Sprite.h"

inline GridPlayarea* grid() {
  return runningPlayarea<GridPlayarea>();
}

inline lumen::Node* hiddenObject(int object) {
  return grid()->objectLayer()->getChildByTag(object);
}
inline Customer* clientOf(int object) {
  return clientIn(grid(), object);
}
// The window centre (object-layer units; the object layer never moves in this mode).
inline lumen::Vec2 windowCentre() {
  return grid()->findArea()->getPosition();
}

// Whether the case screen is running.
inline bool isCaseScreen() {
  return screen<LevelScreen>() != nullptr;
}

// The first object whose client stands idle in the panel, or 0.
inline int idleAskedObject() {
  return idleAskedObjectIn(grid());
}

class GridTest : public ScenarioTest {
 protected:
  GridTest() : ScenarioTest("grid") {}

  virtual std::vector<std::string> extraContent() const { return {}; }

  void SetUp() override {
    ScenarioTest::SetUp();
    if (HasFatalFailure()) return;
    launchGame(extraContent(), 4321);
  }

  // Opens the grid level of `bunch` as the sub-level screen would; the help card only `withCard`.
  GridPlayarea* start(int bunch = 1, bool withCard = false) {
    store().setBoolForKey(StoreKey::kPlayAreaHelpGrid, withCard);
    store().setBoolForKey(StoreKey::kHelpLayerFirstTime, true);
    currentBunch = bunch;
    currentLevel = 2;
    lumen::Director::getInstance().replaceScene(GridPlayarea::scene());
    driver->frames(1);
    return grid();
  }

  // Drags the window from its centre so that its centre ends at `target`.
  void dragWindowTo(lumen::Vec2 target) {
    const lumen::Vec2 from = windowCentre();
    driver->drag(from.x, from.y, target.x, target.y, 0.25);
  }

  int effects(const std::vector<lumen::Json>& audio, const std::string& op, const std::string& file = "") {
    int n = 0;
    for (const lumen::Json& e : audio)
      if (e["op"].asString() == op && (file.empty() || e["file"].asString() == file)) ++n;
    return n;
  }
};
