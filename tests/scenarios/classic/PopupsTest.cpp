// The popups of the classic level: pause, shop, completed and failed, and the Back key.

#include <typeinfo>

#include "ClassicTestSupport.h"
#include "LevelCompleted.h"
#include "LevelFailed.h"
#include "LevelPause.h"
#include "PopupLayer.h"
#include "ShopScreen_Playarea.h"
#include "scene/Label.h"

namespace {

using lumen::Node;

// Every label text under a node.
std::vector<std::string> labelTexts(Node* node) {
  std::vector<std::string> out;
  for (Node* child : node->getChildren()) {
    if (auto* label = dynamic_cast<lumen::Label*>(child)) out.push_back(label->getString());
    for (const std::string& text : labelTexts(child)) out.push_back(text);
  }
  return out;
}
bool showsText(Node* node, const std::string& text) {
  for (const std::string& t : labelTexts(node))
    if (t == text) return true;
  return false;
}

TEST_F(ClassicTest, PauseFreezesEverythingUntilResume) {
  MainPlayarea* area = start(21);
  driver->wait(1.1);
  area->hud()->secondsLeft = 75;
  tapPause();
  auto* pause = findChild<LevelPause>(area, PlayareaFrame::kPausePopupTag);
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->getZOrder(), 50);
  EXPECT_FLOAT_EQ(pause->getScaleX(), 0.82f);
  EXPECT_FLOAT_EQ(pause->getPositionX(), 100);
  EXPECT_TRUE(showsText(pause, "01 : 15"));

  // The HUD, the play area, the bar, every child of the play area and of the scene are paused; the
  // popup too, since it was added first.
  EXPECT_TRUE(area->hud()->isPaused());
  EXPECT_TRUE(area->isPaused());
  EXPECT_TRUE(area->powerBar()->isPaused());
  for (Node* n : area->getChildren()) EXPECT_TRUE(n->isPaused());
  for (Node* n : area->objectLayer()->getChildren()) EXPECT_TRUE(n->isPaused());
  const int coin = clientOf(objectOfEntry(1))->getCountdown();
  driver->wait(3);
  EXPECT_EQ(area->hud()->secondsLeft, 75);
  EXPECT_EQ(clientOf(objectOfEntry(1))->getCountdown(), coin);
  EXPECT_FALSE(pause->isKeypadEnabled());

  // Its buttons work although it is paused.
  lumen::Vec2 resume = squeezed(512, 322);
  driver->tap(resume.x, resume.y);
  driver->frames(1);
  EXPECT_EQ(findChild<LevelPause>(area), nullptr);
  EXPECT_FALSE(area->isPaused());
  EXPECT_FALSE(area->hud()->isPaused());
  EXPECT_FALSE(stopTimer);
  driver->wait(1.05);
  EXPECT_EQ(area->hud()->secondsLeft, 74);
  EXPECT_TRUE(area->isKeypadEnabled());
}

TEST_F(ClassicTest, BackKeyPaths) {
  MainPlayarea* area = start(21);
  // Within the first second the Back key does nothing.
  driver->back();
  EXPECT_EQ(playarea(), area);
  driver->wait(1.0);

  // With the pause popup open, Back resumes play; the key comes back a second later.
  tapPause();
  ASSERT_NE(findChild<LevelPause>(area), nullptr);
  driver->back();
  EXPECT_EQ(findChild<LevelPause>(area), nullptr);
  EXPECT_FALSE(area->isPaused());
  EXPECT_FALSE(area->isKeypadEnabled());
  driver->back();
  EXPECT_EQ(playarea(), area);

  // With the shop open, Back closes it.
  driver->wait(1.05);
  store().setIntegerForKey(StoreKey::power(2), 0);
  tapPower(2);
  ASSERT_NE(findChild<ShopScreen_Playarea>(area), nullptr);
  driver->back();
  EXPECT_EQ(findChild<ShopScreen_Playarea>(area), nullptr);
  EXPECT_FALSE(area->isPaused());

  // With nothing open, Back leaves for the case screen.
  driver->wait(1.05);
  driver->back();
  driver->frames(1);
  EXPECT_EQ(playarea(), nullptr);
}

TEST_F(ClassicTest, AClosingPopupResumesItsPlayareaOnlyWhileThatIsTheRunningOne) {
  // The pause popup's resume and the shop's close talk to the play area that opened them, and only
  // while it is the running scene's play area (tag 151617); otherwise they only remove themselves.
  enum class Popup { Pause, Shop };
  for (Popup kind : {Popup::Pause, Popup::Shop}) {
    for (bool playing : {true, false}) {
      store().setIntegerForKey(StoreKey::power(2), 0);
      MainPlayarea* area = start(21);
      driver->wait(1.05);
      if (kind == Popup::Pause)
        tapPause();
      else
        tapPower(2);
      const int tag = kind == Popup::Pause ? PlayareaFrame::kPausePopupTag : PlayareaFrame::kShopTag;
      ASSERT_NE(area->getChildByTag(tag), nullptr);
      ASSERT_TRUE(area->isPaused());
      if (!playing) area->setTag(7);
      const lumen::Vec2 close = kind == Popup::Pause ? squeezed(512, 322) : lumen::Vec2(730, 590);
      driver->tap(close.x, close.y);
      EXPECT_EQ(area->getChildByTag(tag), nullptr) << static_cast<int>(kind) << playing;
      EXPECT_EQ(area->isPaused(), !playing) << static_cast<int>(kind) << playing;
      EXPECT_EQ(area->hud()->isPaused(), !playing) << static_cast<int>(kind) << playing;
    }
  }
}

TEST_F(ClassicTest, APopupDimsAndGuardsTheWholeWindow) {
  // The pause and result popups stand narrower and shifted right; their backdrop still covers the
  // whole window, and the power buttons on the left edge stay dead under every popup.
  enum class Open { Pause, Shop, Failed, Completed };
  for (Open open : {Open::Pause, Open::Shop, Open::Failed, Open::Completed}) {
    store().setIntegerForKey(StoreKey::power(1), 2);
    store().setIntegerForKey(StoreKey::power(3), open == Open::Shop ? 0 : 2);
    MainPlayarea* area = start(21);
    driver->wait(1.05);
    if (open == Open::Pause) tapPause();
    if (open == Open::Shop) tapPower(3);
    if (open == Open::Failed) {
      area->hud()->secondsLeft = 0;
      driver->frames(1);
    }
    if (open == Open::Completed) {
      findObjects(15);
      driver->wait(2.5);
    }
    ASSERT_TRUE(area->hasModalPopup()) << static_cast<int>(open);
    if (open != Open::Shop) {
      PopupLayer* popup = findChild<PopupLayer>(area);
      ASSERT_NE(popup, nullptr) << static_cast<int>(open);
      EXPECT_FLOAT_EQ(popup->getScaleX(), 0.82f);
      EXPECT_FLOAT_EQ(popup->getPositionX(), 100);
      ASSERT_NE(popup->backdrop(), nullptr);
      const lumen::Size size = popup->backdrop()->getContentSize();
      const lumen::Rect box =
          popup->backdrop()->nodeToWorldTransform().apply(lumen::Rect(0, 0, size.width, size.height));
      EXPECT_NEAR(box.getMinX(), 0, 0.5) << static_cast<int>(open);
      EXPECT_NEAR(box.getMaxX(), 1024, 0.5) << static_cast<int>(open);
      EXPECT_NEAR(box.getMinY(), 0, 0.5) << static_cast<int>(open);
      EXPECT_NEAR(box.getMaxY(), 768, 0.5) << static_cast<int>(open);
    }
    const size_t children = area->getChildrenCount();
    const int seconds = area->hud()->secondsLeft;
    driver->tap(50, 214);
    driver->tap(120, 140);
    driver->frames(2);
    EXPECT_EQ(gameConfig::getPowerValue(1), 2) << static_cast<int>(open);
    EXPECT_EQ(gameConfig::getPowerValue(5), 2) << static_cast<int>(open);
    EXPECT_EQ(area->getChildrenCount(), children) << static_cast<int>(open);
    EXPECT_EQ(area->hud()->secondsLeft, seconds);
    EXPECT_EQ(findChild<ShopScreen_Playarea>(area) != nullptr, open == Open::Shop);
  }
}

TEST_F(ClassicTest, TheShopSellsForCoinsAndShowsAMessageWhenShort) {
  struct Case {
    int coins;
    int offer;  // 1 to 3
    int coinsAfter;
    int powersAfter;
    bool message;
  };
  const Case cases[] = {
      {200, 1, 0, 1, false},  {199, 1, 199, 0, true}, {349, 1, 149, 1, false},
      {349, 2, 349, 0, true}, {500, 3, 0, 3, false},  {1000, 2, 650, 2, false},
  };
  const lumen::Vec2 offers[3] = {{580, 400}, {580, 320}, {580, 240}};
  for (const Case& c : cases) {
    store().setIntegerForKey(StoreKey::kCoinValue, c.coins);
    store().setIntegerForKey(StoreKey::power(4), 0);
    MainPlayarea* area = start(21);
    tapPower(4);
    auto* shop = findChild<ShopScreen_Playarea>(area, PlayareaFrame::kShopTag);
    ASSERT_NE(shop, nullptr);
    takeEvents("messagebox");
    driver->tap(offers[c.offer - 1].x, offers[c.offer - 1].y);
    EXPECT_EQ(gameConfig::CurrentCoinValue(), c.coinsAfter) << c.coins << " offer " << c.offer;
    EXPECT_EQ(gameConfig::getPowerValue(4), c.powersAfter);
    EXPECT_EQ(takeEvents("messagebox").size(), c.message ? 1u : 0u);
    EXPECT_TRUE(showsText(shop, std::to_string(c.powersAfter)));
    // Buying does not start the power; closing resumes play with the new stock shown at full opacity.
    EXPECT_FALSE(area->isPowerRunning());
    driver->tap(730, 590);
    EXPECT_EQ(findChild<ShopScreen_Playarea>(area), nullptr);
    driver->frames(1);
    EXPECT_EQ(area->hud()->powerButtons[3]->getOpacity(), c.powersAfter > 0 ? 255 : 150);
  }
}

TEST_F(ClassicTest, CompletedPopupButtonsGoWhereTheySay) {
  enum class Button { Replay, Menu, Next, Back };
  for (Button button : {Button::Replay, Button::Menu, Button::Next, Button::Back}) {
    MainPlayarea* area = start(21);
    findObjects(15);
    driver->wait(2.5);
    auto* popup = findChild<LevelCompleted>(area);
    ASSERT_NE(popup, nullptr);
    driver->wait(1.5);  // the stars have landed
    lumen::Vec2 p = button == Button::Replay ? squeezed(372, 222)
                    : button == Button::Menu ? squeezed(512, 222)
                                             : squeezed(652, 222);
    if (button == Button::Back)
      driver->back();
    else
      driver->tap(p.x, p.y);
    driver->frames(1);
    // Any play area: Next opens another mode.
    PlayareaFrame* now = runningPlayarea<PlayareaFrame>();
    switch (button) {
      case Button::Replay:
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->getFoundCount(), 0);
        EXPECT_EQ(findChild<LevelCompleted>(now), nullptr);
        break;
      case Button::Next:
        // The grid level of the same case, when that mode is part of the build; else the case screen.
        EXPECT_EQ(currentLevel, 2);
        EXPECT_EQ(currentBunch, 21);
        if (now) {
          EXPECT_NE(typeid(*now), typeid(MainPlayarea));
        }
        break;
      case Button::Menu:
      case Button::Back:
        EXPECT_EQ(now, nullptr);
        break;
    }
    currentLevel = 1;
  }
}

TEST_F(ClassicTest, FailedPopupReplaysTheLevelAfresh) {
  MainPlayarea* area = start(24);
  driver->wait(3.2);
  ASSERT_NE(findChild<LevelFailed>(area), nullptr);
  EXPECT_TRUE(showsText(findChild<LevelFailed>(area), "00 : 00"));
  lumen::Vec2 replay = squeezed(412, 222);
  driver->tap(replay.x, replay.y);
  driver->frames(1);
  ASSERT_NE(playarea(), nullptr);
  EXPECT_EQ(findChild<LevelFailed>(playarea()), nullptr);
  EXPECT_EQ(playarea()->hud()->secondsLeft, 3);
}

}  // namespace
