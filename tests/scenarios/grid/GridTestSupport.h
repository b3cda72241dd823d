#pragma once
// Scenario tests of the grid level: the real game booted through the headless driver on the shipped
// content (case 1 has every picture, so the cover is real) with a store in a temporary folder.
// tests/fixtures/grid/nocover holds a case (31) without any scene picture.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "CCMask.h"
#include "Customer.h"
#include "Driver.h"
#include "Globals.h"
#include "GridPlayarea.h"
#include "HUDLayer.h"
#include "OrlMultiLanguageString.h"
#include "audio/AudioEngine.h"
#include "base/EngineThread.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "platform/Platform.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

inline GridPlayarea* grid() {
  lumen::Scene* scene = lumen::Director::getInstance().getRunningScene();
  return scene ? dynamic_cast<GridPlayarea*>(scene->getChildByTag(PlayareaFrame::kSceneTag)) : nullptr;
}

inline lumen::Node* hiddenObject(int object) {
  return grid()->objectLayer->getChildByTag(object);
}
inline Customer* clientOf(int object) {
  return dynamic_cast<Customer*>(grid()->getChildByTag(object + 100));
}
// The window centre (object-layer units; the object layer never moves in this mode).
inline lumen::Vec2 windowCentre() {
  return grid()->findArea->getPosition();
}

// The first object whose client stands idle in the panel, or 0.
inline int idleAskedObject() {
  GridPlayarea* area = grid();
  for (int i = 1; i < area->nextEntry; ++i) {
    int n = area->objectOrder[i - 1];
    Customer* c = clientOf(n);
    if (!area->isFound(n) && c && c->getPositionX() > 0 && c->getPositionX() < 1024 &&
        c->numberOfRunningActions() == 0)
      return n;
  }
  return 0;
}

class GridTest : public ::testing::Test {
 protected:
  virtual std::vector<std::string> extraContent() const { return {}; }

  void SetUp() override {
    char pattern[] = "/tmp/qb_grid_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tempDir = pattern;
    resetGlobals();
    gameConfig::Unload();
    ResetMultiLanguageStrings();
    lumen::AudioEngine::setInstance(nullptr);
    quillbrook::DriverOptions options;
    options.contentDirs = extraContent();
    options.defaultContentDir = QB_CONTENT_DIR;
    options.storePath = tempDir + "/store.plist";
    options.seed = 4321;
    options.language = "en";
    options.logToStderr = false;
    driver = std::make_unique<quillbrook::Driver>(options);
    driver->launch();
    driver->frames(1);
  }

  void TearDown() override {
    driver.reset();
    shutdownApplication();
    lumen::Director::getInstance().reset();
    lumen::runPendingEngineTasks();
    lumen::UserDefault::instance().purge();
    lumen::Platform::setLanguageOverride("");
    gameConfig::Unload();
    ResetMultiLanguageStrings();
    resetGlobals();
    std::filesystem::remove_all(tempDir);
  }

  static lumen::UserDefault& store() { return lumen::UserDefault::instance(); }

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

  // Recorded events of one kind since the last call; forgets all others too.
  std::vector<lumen::Json> takeEvents(const std::string& kind) {
    std::vector<lumen::Json> out;
    lumen::Json all = driver->events();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i]["kind"].asString() == kind) out.push_back(all[i]);
    return out;
  }
  int effects(const std::vector<lumen::Json>& audio, const std::string& op, const std::string& file = "") {
    int n = 0;
    for (const lumen::Json& e : audio)
      if (e["op"].asString() == op && (file.empty() || e["file"].asString() == file)) ++n;
    return n;
  }

  std::string tempDir;
  std::unique_ptr<quillbrook::Driver> driver;
};
