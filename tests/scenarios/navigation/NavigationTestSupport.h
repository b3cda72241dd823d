#pragma once
// Scenario tests of the navigation screens: the real game booted through the headless driver,
// with fixture folders (tests/fixtures/navigation) in front of the generated content and a store
// in a temporary folder, optionally copied from a fixture store first.
//
// Fixture store "progress": stars of cases 1 to 4 (levels 1 to 5)
//   case 1: 3 3 3 3 3 (15)   case 2: 1 2 3 0 0 (0)   case 3: 1 1 1 1 1 (5)   case 4: 4 3 3 3 3 (16)

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Driver.h"
#include "Globals.h"
#include "LevelScreen.h"
#include "Main_screen.h"
#include "OrlMultiLanguageString.h"
#include "audio/AudioEngine.h"
#include "base/EngineThread.h"
#include "base/Events.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "demoClass.h"
#include "gameConfig.h"
#include "platform/Platform.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

inline std::string navigationFixture(const std::string& sub) {
  return std::string(QB_SOURCE_DIR) + "/tests/fixtures/navigation/" + sub;
}

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qb_navigation_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tempDir = pattern;
  }

  // Launches with fixture folders in front of the content, optionally from a fixture store.
  void boot(const std::vector<std::string>& fixtures = {}, const std::string& storeFixture = "",
            const std::string& language = "en") {
    resetGlobals();
    gameConfig::Unload();
    ResetMultiLanguageStrings();
    lumen::AudioEngine::setInstance(nullptr);
    const std::string store = tempDir + "/store.plist";
    if (!storeFixture.empty())
      std::filesystem::copy_file(navigationFixture("stores/" + storeFixture + ".plist"), store);
    quillbrook::DriverOptions options;
    for (const std::string& f : fixtures) options.contentDirs.push_back(navigationFixture(f));
    options.defaultContentDir = QB_CONTENT_DIR;
    options.storePath = store;
    options.seed = 77;
    options.language = language;
    options.logToStderr = false;
    driver = std::make_unique<quillbrook::Driver>(options);
    driver->launch();
    driver->frames(1);
  }

  void TearDown() override {
    driver.reset();
    shutdownApplication();
    HostBridge::setInstance(nullptr);
    lumen::Director::getInstance().reset();
    lumen::runPendingEngineTasks();
    lumen::UserDefault::instance().purge();
    lumen::Platform::setLanguageOverride("");
    gameConfig::Unload();
    ResetMultiLanguageStrings();
    resetGlobals();
    std::filesystem::remove_all(tempDir);
  }

  template <class T>
  static T* screen() {
    lumen::Scene* scene = lumen::Director::getInstance().getRunningScene();
    if (!scene) return nullptr;
    for (lumen::Node* child : scene->getChildren())
      if (auto* typed = dynamic_cast<T*>(child)) return typed;
    return nullptr;
  }

  template <class T>
  static T* childOf(lumen::Node* parent, int tag) {
    return parent ? dynamic_cast<T*>(parent->getChildByTag(tag)) : nullptr;
  }

  // Where a point of a node's parent space is on the screen.
  static lumen::Vec2 onScreen(const lumen::Node* node) {
    return node->getParent()->convertToWorldSpace(node->getPosition());
  }
  static lumen::Vec2 boxCentreOnScreen(const lumen::Node* node) {
    const lumen::Rect box = node->getBoundingBox();
    return node->getParent()->convertToWorldSpace(
        lumen::Vec2(box.getMinX() + box.size.width / 2, box.getMinY() + box.size.height / 2));
  }
  void tapNode(const lumen::Node* node) {
    const lumen::Vec2 p = boxCentreOnScreen(node);
    driver->tap(p.x, p.y);
  }

  // Main screen -> case screen, settled (entry animations over, Back key on).
  LevelScreen* openCaseScreen() {
    driver->wait(1.1);
    Main_screen* main = screen<Main_screen>();
    if (!main) return nullptr;
    driver->wait(1.0);
    tapNode(main->playButton);
    driver->wait(0.4);
    driver->wait(1.1);
    return screen<LevelScreen>();
  }

  // Taps case `c` (1-based) on the case screen and waits until the story popup is open and the
  // touch lock is over.
  void openCase(LevelScreen* levels, int c) {
    tapNode(levels->casePictures[c - 1]);
    driver->wait(0.8 + 1.6);
  }

  std::vector<lumen::Json> takeEvents(const std::string& kind) {
    std::vector<lumen::Json> out;
    lumen::Json all = driver->events();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i]["kind"].asString() == kind) out.push_back(all[i]);
    return out;
  }
  static bool hasEvent(const std::vector<lumen::Json>& events, const std::string& member,
                       const std::string& value) {
    for (const lumen::Json& e : events)
      if (e[member].asString() == value) return true;
    return false;
  }

  std::string tempDir;
  std::unique_ptr<quillbrook::Driver> driver;
};
