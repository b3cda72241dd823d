#pragma once
// Scenario tests of the navigation screens: the real game booted through the headless driver,
// with fixture folders (tests/fixtures/navigation) in front of the generated content and a store
// in a temporary folder, optionally copied from a fixture store first.
//
// Fixture store "progress": stars of cases 1 to 4 (levels 1 to 5)
//   case 1: 3 3 3 3 3 (15)   case 2: 1 2 3 0 0 (0)   case 3: 1 1 1 1 1 (5)   case 4: 4 3 3 3 3 (16)
//   case 5: 1 1 1 1 4 (8)

#include <filesystem>
#include <string>
#include <vector>

#include "LevelScreen.h"
#include "Main_screen.h"
#include "ScenarioSupport.h"
#include "base/Events.h"
#include "scene/Sprite.h"

inline std::string navigationFixture(const std::string& sub) {
  return std::string(QB_SOURCE_DIR) + "/tests/fixtures/navigation/" + sub;
}

class NavigationTest : public ScenarioTest {
 protected:
  NavigationTest() : ScenarioTest("navigation") {}

  // Launches with fixture folders in front of the content, optionally from a fixture store.
  void boot(const std::vector<std::string>& fixtures = {}, const std::string& storeFixture = "",
            const std::string& language = "en") {
    if (!storeFixture.empty())
      std::filesystem::copy_file(navigationFixture("stores/" + storeFixture + ".plist"), storePath());
    std::vector<std::string> dirs;
    for (const std::string& f : fixtures) dirs.push_back(navigationFixture(f));
    launchGame(dirs, 77, language);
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

  static bool hasEvent(const std::vector<lumen::Json>& events, const std::string& member,
                       const std::string& value) {
    for (const lumen::Json& e : events)
      if (e[member].asString() == value) return true;
    return false;
  }
};
