#pragma once
// Scenario tests of the classic play area: the real game booted through the headless driver with
// fixture configuration in front of the generated content and a store in a temporary folder.
//
// The fixture cases (tests/fixtures/classic) are numbered above the shipped ones so that no scene
// pictures exist for them: every hidden object is then a 64 x 64 area centred on its table point.
//   21: 20 objects on a grid, 300 s     22: 15 objects, objects 1 and 2 on the same spot, 300 s
//   23: 6 objects (a short table)       24: case 21's grid, 3 s      25: case 21's grid, 0 s
// Customers pay 45, 30, 15; powers start at 2 each; the scene may be dragged.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Customer.h"
#include "Driver.h"
#include "Globals.h"
#include "HUDLayer.h"
#include "MainPlayarea.h"
#include "OrlMultiLanguageString.h"
#include "audio/AudioEngine.h"
#include "base/EngineThread.h"
#include "base/Events.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "platform/Platform.h"
#include "scene/Label.h"
#include "scene/ParticleSystem.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

inline std::string classicFixture(const std::string& sub = "") {
  return std::string(QB_SOURCE_DIR) + "/tests/fixtures/classic" + (sub.empty() ? "" : "/" + sub);
}

inline MainPlayarea* playarea() {
  lumen::Scene* scene = lumen::Director::getInstance().getRunningScene();
  return scene ? dynamic_cast<MainPlayarea*>(scene->getChildByTag(PlayareaFrame::kSceneTag)) : nullptr;
}

template <class T>
T* child(lumen::Node* parent, int tag = lumen::kNodeTagInvalid) {
  for (lumen::Node* node : parent->getChildren())
    if (auto* typed = dynamic_cast<T*>(node);
        typed && (tag == lumen::kNodeTagInvalid || node->getTag() == tag))
      return typed;
  return nullptr;
}

// The object of panel entry `entry` (1-based) and its client.
inline int objectOfEntry(int entry) {
  return playarea()->objectOrder[entry - 1];
}
inline Customer* clientOf(int object) {
  return dynamic_cast<Customer*>(playarea()->getChildByTag(object + 100));
}
inline lumen::Node* hidden(int object) {
  return playarea()->objectLayer->getChildByTag(object);
}
inline lumen::Vec2 screenPointOf(int object) {
  return playarea()->objectLayer->convertToWorldSpace(hidden(object)->getPosition());
}

// The first object whose client stands idle in the panel, or 0.
inline int idleAskedObject() {
  MainPlayarea* area = playarea();
  for (int i = 1; i < area->nextEntry; ++i) {
    int n = area->objectOrder[i - 1];
    Customer* c = clientOf(n);
    if (!area->isFound(n) && c && c->getPositionX() > 0 && c->getPositionX() < 1024 &&
        c->numberOfRunningActions() == 0)
      return n;
  }
  return 0;
}

// Where a point of a popup's layout is on the screen: popups in a play area are squeezed to 0.82 of
// their width about the window centre and moved 100 to the right.
inline lumen::Vec2 squeezed(float x, float y) {
  return {512 + (x - 512) * 0.82f + 100, y};
}

class ClassicTest : public ::testing::Test {
 protected:
  // Extra content folders searched before the classic fixture.
  virtual std::vector<std::string> extraContent() const { return {}; }

  void SetUp() override {
    char pattern[] = "/tmp/qb_classic_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tempDir = pattern;
    resetGlobals();
    gameConfig::Unload();
    ResetMultiLanguageStrings();
    lumen::AudioEngine::setInstance(nullptr);
    quillbrook::DriverOptions options;
    options.contentDirs = extraContent();
    options.contentDirs.push_back(classicFixture());
    options.defaultContentDir = QB_CONTENT_DIR;
    options.storePath = tempDir + "/store.plist";
    options.seed = 1234;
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

  void tapPower(int id) {
    static const lumen::Vec2 buttons[6] = {{50, 214}, {120, 214}, {190, 214},
                                           {50, 140}, {120, 140}, {190, 140}};
    driver->tap(buttons[id - 1].x, buttons[id - 1].y);
  }
  void tapPause() { driver->tap(980, 743); }

  // Recorded events of one kind since the last call; forgets all others too.
  std::vector<lumen::Json> takeEvents(const std::string& kind) {
    std::vector<lumen::Json> out;
    lumen::Json all = driver->events();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i]["kind"].asString() == kind) out.push_back(all[i]);
    return out;
  }
  int effectsPlayed(const std::string& file) {
    int n = 0;
    for (const lumen::Json& e : takeEvents("audio"))
      if (e["op"].asString() == "playEffect" && e["file"].asString() == file) ++n;
    return n;
  }

  std::string tempDir;
  std::unique_ptr<quillbrook::Driver> driver;
};
