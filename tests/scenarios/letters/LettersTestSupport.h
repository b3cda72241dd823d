#pragma once
// Scenario tests of the find-by-name and find-by-number levels: the real game booted through the
// headless driver on the generated content (cases 1 to 10 with their names, numbers and letter
// pictures), with a store in a temporary folder. Customers pay 45, 30 and 15; powers start at 3.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Driver.h"
#include "FindByName.h"
#include "FindByNumber.h"
#include "Globals.h"
#include "HUDLayer.h"
#include "OrlMultiLanguageString.h"
#include "audio/AudioEngine.h"
#include "base/EngineThread.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "platform/Platform.h"
#include "scene/Label.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

inline LettersPlayarea* letters() {
  lumen::Scene* scene = lumen::Director::getInstance().getRunningScene();
  return scene ? dynamic_cast<LettersPlayarea*>(scene->getChildByTag(PlayareaFrame::kSceneTag)) : nullptr;
}

template <class T>
T* childOf(lumen::Node* parent, int tag = lumen::kNodeTagInvalid) {
  for (lumen::Node* node : parent->getChildren())
    if (auto* typed = dynamic_cast<T*>(node);
        typed && (tag == lumen::kNodeTagInvalid || node->getTag() == tag))
      return typed;
  return nullptr;
}

enum class LetterMode { Name = 3, Number = 4 };

inline const char* modeName(LetterMode mode) {
  return mode == LetterMode::Name ? "name" : "number";
}

class LettersTest : public ::testing::Test {
 protected:
  // Content folders searched before the generated content.
  virtual std::vector<std::string> extraContent() const { return {}; }

  void SetUp() override {
    char pattern[] = "/tmp/qb_letters_XXXXXX";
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
    return area->objectLayer->convertToWorldSpace(area->letterObjects[letter - 1]->getPosition());
  }

  // Taps letter `letter` once touches are on again after the previous find.
  void tapLetter(int letter) {
    for (int i = 0; i < 120 && !letters()->isTouchEnabled(); ++i) driver->frames(1);
    lumen::Vec2 p = screenPointOf(letter);
    driver->tap(p.x, p.y);
  }

  void tapPower(int id) {
    static const lumen::Vec2 buttons[6] = {{50, 214}, {120, 214}, {190, 214},
                                           {50, 140}, {120, 140}, {190, 140}};
    driver->tap(buttons[id - 1].x, buttons[id - 1].y);
  }

  // Recorded events of one kind since the last call; forgets all others too.
  std::vector<lumen::Json> takeEvents(const std::string& kind) {
    std::vector<lumen::Json> out;
    lumen::Json all = driver->events();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i]["kind"].asString() == kind) out.push_back(all[i]);
    return out;
  }
  // Effects played since the last call, in order.
  std::vector<std::string> effects() {
    std::vector<std::string> out;
    for (const lumen::Json& e : takeEvents("audio"))
      if (e["op"].asString() == "playEffect") out.push_back(e["file"].asString());
    return out;
  }
  static int count(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<int>(std::count(list.begin(), list.end(), item));
  }

  // What was recorded while the level was built.
  lumen::Json creationEvents;
  std::string tempDir;
  std::unique_ptr<quillbrook::Driver> driver;
};
