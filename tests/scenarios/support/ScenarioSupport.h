#pragma once
// Shared support of the scenario tests: the real game booted through the headless driver with a
// store in a temporary folder, and helpers that find its nodes, tap it and read what it recorded.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppDelegate.h"
#include "Customer.h"
#include "Driver.h"
#include "Globals.h"
#include "ObjectHuntPlayarea.h"
#include "OrlMultiLanguageString.h"
#include "PlayareaFrame.h"
#include "audio/AudioEngine.h"
#include "base/EngineThread.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "demoClass.h"
#include "gameConfig.h"
#include "net/HttpClient.h"
#include "platform/Platform.h"
#include "scene/Scene.h"

// The play area of type T in the running scene, or null.
template <class T>
T* runningPlayarea() {
  lumen::Scene* scene = lumen::Director::getInstance().getRunningScene();
  return scene ? dynamic_cast<T*>(scene->getChildByTag(PlayareaFrame::kSceneTag)) : nullptr;
}

// The first child of `parent` of type T, with tag `tag` unless that is kNodeTagInvalid.
template <class T>
T* findChild(lumen::Node* parent, int tag = lumen::kNodeTagInvalid) {
  for (lumen::Node* node : parent->getChildren())
    if (auto* typed = dynamic_cast<T*>(node);
        typed && (tag == lumen::kNodeTagInvalid || node->getTag() == tag))
      return typed;
  return nullptr;
}

// The screen layer of type T in the running scene, or null.
template <class T>
T* screen() {
  lumen::Scene* scene = lumen::Director::getInstance().getRunningScene();
  return scene ? findChild<T>(scene) : nullptr;
}

// The client of `object` in `area` (clients are tagged 100 above their object).
inline Customer* clientIn(lumen::Node* area, int object) {
  return dynamic_cast<Customer*>(area->getChildByTag(object + 100));
}

// The first object of `area` whose client stands idle in the panel, or 0.
inline int idleAskedObjectIn(ObjectHuntPlayarea* area) {
  for (int i = 1; i < area->nextEntry(); ++i) {
    int n = area->objectOrder()[i - 1];
    Customer* c = clientIn(area, n);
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

// The six power buttons of a play area's HUD, by power id (1-based).
inline constexpr lumen::Vec2 kPowerButtons[6] = {{50, 214}, {120, 214}, {190, 214},
                                                 {50, 140}, {120, 140}, {190, 140}};

// A test that boots the game through the headless driver. The temporary folder is made in SetUp;
// launchGame() starts the game, TearDown() shuts it down and resets every global it touched.
class ScenarioTest : public ::testing::Test {
 protected:
  // `name` tells the temporary folders of the suites apart.
  explicit ScenarioTest(std::string name) : name_(std::move(name)) {}

  void SetUp() override {
    std::string pattern = "/tmp/qb_" + name_ + "_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tempDir = pattern;
  }

  // Resets the game's globals and launches it on `contentDirs` in front of the generated content,
  // with the store in the temporary folder and a quiet log.
  void launchGame(std::vector<std::string> contentDirs, uint32_t seed, const std::string& language = "en") {
    resetGlobals();
    gameConfig::Unload();
    ResetMultiLanguageStrings();
    lumen::AudioEngine::setInstance(nullptr);
    quillbrook::DriverOptions options;
    options.contentDirs = std::move(contentDirs);
    options.defaultContentDir = QB_CONTENT_DIR;
    options.storePath = storePath();
    options.seed = seed;
    options.language = language;
    options.logToStderr = false;
    driver = std::make_unique<quillbrook::Driver>(options);
    driver->launch();
    driver->frames(1);
  }

  void TearDown() override {
    driver.reset();
    shutdownApplication();
    // As the game does before it exits: a transfer thread still starting libcurl when the process
    // exits would find the TLS library already torn down by its exit handler.
    lumen::HttpClient::instance().shutdown();
    HostBridge::setInstance(nullptr);
    lumen::Director::getInstance().reset();
    lumen::runPendingEngineTasks();
    // The scenes' exits above may have sent a request (a screen's analytics hit) and so started
    // the transfer thread again.
    lumen::HttpClient::instance().shutdown();
    lumen::UserDefault::instance().purge();
    lumen::Platform::setLanguageOverride("");
    gameConfig::Unload();
    ResetMultiLanguageStrings();
    resetGlobals();
    std::filesystem::remove_all(tempDir);
  }

  std::string storePath() const { return tempDir + "/store.plist"; }
  static lumen::UserDefault& store() { return lumen::UserDefault::instance(); }

  void tapPower(int id) { driver->tap(kPowerButtons[id - 1].x, kPowerButtons[id - 1].y); }

  // Recorded events of one kind since the last call; forgets all others too.
  std::vector<lumen::Json> takeEvents(const std::string& kind) {
    std::vector<lumen::Json> out;
    lumen::Json all = driver->events();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i]["kind"].asString() == kind) out.push_back(all[i]);
    return out;
  }
  // Effects played since the last call, in order; forgets all other events too.
  std::vector<std::string> effects() {
    std::vector<std::string> out;
    for (const lumen::Json& e : takeEvents("audio"))
      if (e["op"].asString() == "playEffect") out.push_back(e["file"].asString());
    return out;
  }
  static int count(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<int>(std::count(list.begin(), list.end(), item));
  }

  std::string tempDir;
  std::unique_ptr<quillbrook::Driver> driver;

 private:
  std::string name_;
};
