// The single-object level: one client and one object at a time, the powers it offers, the pause
// button that reacts on touch down, and the end of the level.
//
// Fixture case 31 (tests/fixtures/single) has 20 objects on a grid and no scene pictures, so every
// hidden object is a 64 x 64 area centred on its table point. Customers pay 45, 30, 15; powers start
// at 2 each; the level runs 300 s.

#include <set>
#include <string>
#include <vector>

#include "Customer.h"
#include "HUDLayer.h"
#include "LevelCompleted.h"
#include "LevelPause.h"
#include "ScenarioSupport.h"
#include "SingleObjectPlayarea.h"
#include "net/HttpClient.h"
#include "scene/Menu.h"
#include "scene/ParticleSystem.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

namespace {

using lumen::Vec2;

constexpr int kCase = 31;
constexpr Vec2 kPanel{120, 455};
constexpr Vec2 kParked{5000, -45212};
constexpr Vec2 kPauseButton{980, 743};

SingleObjectPlayarea* area() {
  return runningPlayarea<SingleObjectPlayarea>();
}
int entry(int i) {
  return area()->objectOrder()[static_cast<size_t>(i - 1)];
}
Customer* clientOf(int object) {
  return clientIn(area(), object);
}
lumen::Node* hidden(int object) {
  return area()->objectLayer()->getChildByTag(object);
}
Vec2 screenPointOf(int object) {
  return area()->objectLayer()->convertToWorldSpace(hidden(object)->getPosition());
}
// The object of the newest client: the one asked for now.
int shownObject() {
  return entry(area()->nextEntry() - 1);
}
int clientCount() {
  int n = 0;
  for (lumen::Node* node : area()->getChildren())
    if (dynamic_cast<Customer*>(node)) ++n;
  return n;
}

class SingleObjectTest : public ScenarioTest {
 protected:
  SingleObjectTest() : ScenarioTest("single") {}

  // Content folders searched before the generated content.
  virtual std::vector<std::string> contentDirs() const {
    return {std::string(QB_SOURCE_DIR) + "/tests/fixtures/single"};
  }

  void SetUp() override {
    ScenarioTest::SetUp();
    if (HasFatalFailure()) return;
    launchGame(contentDirs(), 4321);
  }

  // The analytics client is stopped before the game goes away.
  void TearDown() override {
    lumen::HttpClient::instance().shutdown();
    ScenarioTest::TearDown();
  }

  SingleObjectPlayarea* start(int bunch = kCase) {
    currentBunch = bunch;
    currentLevel = 5;
    lumen::Director::getInstance().replaceScene(SingleObjectPlayarea::scene());
    driver->frames(1);
    return area();
  }

  void tapObject(int object) {
    const Vec2 p = screenPointOf(object);
    driver->tap(p.x, p.y);
  }

  // Waits until the shown client stands idle in the panel and touches are on again.
  void waitUntilReady() {
    for (int i = 0; i < 600; ++i) {
      Customer* client = clientOf(shownObject());
      if (area()->isTouchEnabled() && client && client->getPosition() == kPanel &&
          client->numberOfRunningActions() == 0)
        return;
      driver->frames(1);
    }
    FAIL() << "the panel never became ready";
  }

  void findObjects(int count) {
    for (int done = 0; done < count; ++done) {
      waitUntilReady();
      const int before = area()->getFoundCount();
      tapObject(shownObject());
      ASSERT_EQ(area()->getFoundCount(), before + 1) << "find " << done + 1;
    }
  }
};

TEST_F(SingleObjectTest, BuildsOneClientAtThePanelPoint) {
  // Nothing listens there; only the request matters.
  setenv("QUILLBROOK_ANALYTICS_URL", "http://127.0.0.1:9/collect", 1);
  driver->events();
  SingleObjectPlayarea* playarea = start();
  unsetenv("QUILLBROOK_ANALYTICS_URL");
  ASSERT_NE(playarea, nullptr);
  bool screenView = false;
  lumen::Json events = driver->events();
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i]["kind"].asString() == "http" &&
        events[i]["url"].asString().find("&cd=Quillbrook_SingleObjectPlayarea&") != std::string::npos)
      screenView = true;
  EXPECT_TRUE(screenView);
  EXPECT_EQ(ObjectToFind, 15);
  EXPECT_EQ(HUDLayerr_Single.get(), playarea->hud());
  EXPECT_EQ(playarea->upperObject(), nullptr);
  EXPECT_EQ(playarea->getChildByTag(PlayareaFrame::kPopupZ), nullptr);

  // The first fifteen of the order are placed; the first of them is asked for, nobody else yet.
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(hidden(entry(i)) != nullptr, i <= 15) << "entry " << i;
  Customer* first = clientOf(entry(1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getPosition(), kPanel);
  EXPECT_EQ(first->getZOrder(), 15);
  EXPECT_EQ(playarea->customer(1), first);
  EXPECT_EQ(clientCount(), 1);
  EXPECT_EQ(playarea->nextEntry(), 2);

  // No tour or help card: nothing is paused and the clock runs.
  const int seconds = playarea->hud()->secondsLeft;
  EXPECT_FALSE(playarea->isKeypadEnabled());
  driver->wait(1.05);
  EXPECT_TRUE(playarea->isKeypadEnabled());
  EXPECT_EQ(playarea->hud()->secondsLeft, seconds - 1);
  EXPECT_FALSE(stopTimer);
}

TEST_F(SingleObjectTest, OnlyTheObjectShownCanBeFound) {
  SingleObjectPlayarea* playarea = start();
  const int shown = entry(1);
  // Every other placed object is visible and under the finger, but not asked for. The taps are
  // spaced so that the rush warning does not take them.
  for (int i = 2; i <= 15; ++i) {
    tapObject(entry(i));
    driver->wait(0.35);
  }
  EXPECT_EQ(playarea->getFoundCount(), 0);
  EXPECT_EQ(playarea->nextEntry(), 2);

  Customer* served = clientOf(shown);
  effects();
  tapObject(shown);
  ASSERT_EQ(playarea->getFoundCount(), 1);
  EXPECT_EQ(effects(), std::vector<std::string>{"object tap sparkle.mp3"});

  // The next client waits off the screen for 0.8 s, then slides in from 300 to the left.
  Customer* next = clientOf(entry(2));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->getZOrder(), 15);
  EXPECT_EQ(next->getPosition(), kParked);
  EXPECT_FALSE(playarea->isTouchEnabled());
  driver->wait(0.85);
  EXPECT_GE(next->getPositionX(), kPanel.x - 300);
  EXPECT_LT(next->getPositionX(), kPanel.x);
  EXPECT_EQ(next->getPositionY(), kPanel.y);

  // Touches come back 1.2 s after the find, while the new client is still sliding in: its object
  // cannot be found yet, nor can the one just found.
  driver->wait(0.3);  // 1.15 s
  EXPECT_FALSE(playarea->isTouchEnabled());
  driver->wait(0.1);  // 1.25 s
  EXPECT_TRUE(playarea->isTouchEnabled());
  tapObject(entry(2));
  tapObject(shown);
  EXPECT_EQ(playarea->getFoundCount(), 1);

  // The served client slid out by 300 over 1.5 s.
  driver->wait(0.3);  // 1.6 s
  EXPECT_EQ(served->getPosition(), Vec2(kPanel.x - 300, kPanel.y));
  EXPECT_EQ(served->numberOfRunningActions(), 0u);
  EXPECT_EQ(next->getPosition(), kPanel);

  // An object placed later in the order under the finger at the same time still finds nothing.
  tapObject(entry(3));
  EXPECT_EQ(playarea->getFoundCount(), 1);
  tapObject(entry(2));
  EXPECT_EQ(playarea->getFoundCount(), 2);
}

TEST_F(SingleObjectTest, FifteenFindsCompleteTheLevelWithoutASixteenthClient) {
  SingleObjectPlayarea* playarea = start();
  findObjects(14);
  ASSERT_EQ(playarea->nextEntry(), 16);
  EXPECT_EQ(clientCount(), 15);

  // The last find adds no client and leaves touches on.
  waitUntilReady();
  tapObject(shownObject());
  EXPECT_EQ(playarea->getFoundCount(), 15);
  EXPECT_EQ(playarea->nextEntry(), 16);
  EXPECT_EQ(clientOf(entry(16)), nullptr);
  EXPECT_EQ(clientCount(), 15);

  driver->wait(2.1);
  LevelCompleted* popup = nullptr;
  for (lumen::Node* node : playarea->getChildren())
    if ((popup = dynamic_cast<LevelCompleted*>(node))) break;
  ASSERT_NE(popup, nullptr);
  EXPECT_GE(store().getIntegerForKey(StoreKey::stars(kCase, 5)), 1);

  // Level 5 offers replay and menu only, moved towards the centre.
  std::vector<Vec2> buttons;
  for (lumen::Node* node : popup->getChildren())
    if (auto* menu = dynamic_cast<lumen::Menu*>(node); menu && menu->isVisible() && menu->isEnabled())
      if (menu->getPositionY() == 222) buttons.push_back(menu->getPosition());
  EXPECT_EQ(buttons, (std::vector<Vec2>{{452, 222}, {592, 222}}));
  Vec2 replay = squeezed(452, 222);
  driver->tap(replay.x, replay.y);
  driver->frames(2);
  ASSERT_NE(area(), nullptr);
  EXPECT_EQ(area()->getFoundCount(), 0);
  EXPECT_EQ(area()->nextEntry(), 2);
}

TEST_F(SingleObjectTest, PowerButtonsTwoAndThreeDoNothingWhateverTheirCounts) {
  SingleObjectPlayarea* playarea = start();
  for (int count : {0, 3}) {
    SCOPED_TRACE(count);
    store().setIntegerForKey(StoreKey::power(2), count);
    store().setIntegerForKey(StoreKey::power(3), count);
    effects();
    tapPower(2);
    tapPower(3);
    driver->frames(2);
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(playarea->getChildByTag(PlayareaFrame::kShopTag), nullptr);
    EXPECT_FALSE(playarea->isPowerRunning());
    EXPECT_EQ(gameConfig::getPowerValue(2), count);
    EXPECT_EQ(gameConfig::getPowerValue(3), count);
    EXPECT_EQ(playarea->hud()->powerButtons[1]->getOpacity(), 150);
    EXPECT_EQ(playarea->hud()->powerButtons[2]->getOpacity(), 150);
  }
  // The buttons beside them still work.
  tapPower(4);
  EXPECT_TRUE(playarea->isPowerRunning());
  EXPECT_EQ(gameConfig::getPowerValue(4), 1);
}

TEST_F(SingleObjectTest, PowerOneHintsTheObjectShownOrOpensTheShop) {
  SingleObjectPlayarea* playarea = start();
  const Vec2 at = hidden(shownObject())->getPosition();
  effects();
  tapPower(1);
  EXPECT_EQ(effects(), std::vector<std::string>{"sparkleshort.mp3"});
  EXPECT_EQ(gameConfig::getPowerValue(1), 1);
  bool hinted = false;
  for (lumen::Node* node : playarea->objectLayer()->getChildren())
    if (dynamic_cast<lumen::ParticleSystem*>(node) && node->getPosition() == at) hinted = true;
  EXPECT_TRUE(hinted);

  store().setIntegerForKey(StoreKey::power(1), 0);
  tapPower(1);
  EXPECT_EQ(effects(), std::vector<std::string>{"Other button.mp3"});
  EXPECT_NE(playarea->getChildByTag(PlayareaFrame::kShopTag), nullptr);
  EXPECT_EQ(gameConfig::getPowerValue(1), 0);
}

TEST_F(SingleObjectTest, ThePauseButtonReactsAsTheFingerComesDown) {
  SingleObjectPlayarea* playarea = start();
  driver->wait(1.1);
  ASSERT_TRUE(playarea->isKeypadEnabled());

  // A touch that only ends on the button opens nothing.
  driver->down(900, 700);
  driver->up(kPauseButton.x, kPauseButton.y);
  EXPECT_EQ(playarea->getChildByTag(PlayareaFrame::kPausePopupTag), nullptr);

  effects();
  driver->down(kPauseButton.x, kPauseButton.y);
  auto* popup = dynamic_cast<LevelPause*>(playarea->getChildByTag(PlayareaFrame::kPausePopupTag));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getZOrder(), 50);
  EXPECT_EQ(effects(), std::vector<std::string>{"Other button.mp3"});
  const int seconds = playarea->hud()->secondsLeft;
  driver->up(kPauseButton.x, kPauseButton.y);
  int popups = 0;
  for (lumen::Node* node : playarea->getChildren())
    if (dynamic_cast<LevelPause*>(node)) ++popups;
  EXPECT_EQ(popups, 1);

  // The squeezed popup leaves the power buttons uncovered; they must not react under it, nor may
  // the object asked for.
  tapPower(4);
  tapObject(shownObject());
  EXPECT_EQ(gameConfig::getPowerValue(4), 2);
  EXPECT_EQ(playarea->getFoundCount(), 0);
  driver->wait(2.0);
  EXPECT_EQ(playarea->hud()->secondsLeft, seconds);

  // Resuming only thaws: the Back key stays on and the clock runs again.
  Vec2 resume = squeezed(512, 322);
  driver->tap(resume.x, resume.y);
  driver->frames(1);
  EXPECT_EQ(playarea->getChildByTag(PlayareaFrame::kPausePopupTag), nullptr);
  EXPECT_TRUE(playarea->isKeypadEnabled());
  driver->wait(1.05);
  EXPECT_EQ(playarea->hud()->secondsLeft, seconds - 1);
}

TEST_F(SingleObjectTest, PowerFiveServesTheShownObjectAndTheNextThree) {
  SingleObjectPlayarea* playarea = start();
  const std::vector<int> expected{entry(1), entry(2), entry(3), entry(4)};
  tapPower(5);
  EXPECT_EQ(gameConfig::getPowerValue(5), 1);
  EXPECT_EQ(playarea->getFoundCount(), 1);
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(store().getIntegerForKey(StoreKey::superNova(k)), expected[static_cast<size_t>(k - 1)]);

  for (int step = 2; step <= 4; ++step) {
    EXPECT_FALSE(playarea->isTouchEnabled());
    driver->wait(2.0);
    EXPECT_EQ(playarea->getFoundCount(), step);
  }
  EXPECT_TRUE(playarea->isTouchEnabled());
  for (int object : expected) EXPECT_TRUE(playarea->isFound(object)) << object;
  EXPECT_EQ(playarea->nextEntry(), 6);
  driver->wait(3.0);
  EXPECT_EQ(playarea->getFoundCount(), 4);
  // Every served client slid out; the fifth object is asked for and can be found.
  for (int object : expected) EXPECT_LE(clientOf(object)->getPositionX(), 0);
  EXPECT_EQ(playarea->getLevelCoins(), 4 * 45);
  findObjects(1);
  EXPECT_TRUE(playarea->isFound(entry(5)));
}

TEST_F(SingleObjectTest, PowerFiveWithFewerThanFourObjectsLeft) {
  SingleObjectPlayarea* playarea = start();
  // A first use records four objects; its entries in the store outlive it.
  tapPower(5);
  driver->wait(6.1);
  ASSERT_EQ(playarea->getFoundCount(), 4);
  findObjects(8);
  ASSERT_EQ(playarea->getFoundCount(), 12);
  waitUntilReady();

  const int coinsBefore = playarea->getLevelCoins();
  tapPower(5);
  EXPECT_EQ(gameConfig::getPowerValue(5), 0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(store().getIntegerForKey(StoreKey::superNova(k)), entry(12 + k));
  driver->wait(4.1);
  EXPECT_EQ(playarea->getFoundCount(), 15);
  // The fourth step has nothing of this use to serve; nothing is counted twice.
  driver->wait(2.0);
  EXPECT_EQ(playarea->getFoundCount(), 15);
  EXPECT_EQ(playarea->nextEntry(), 16);
  EXPECT_EQ(clientCount(), 15);
  EXPECT_EQ(playarea->getLevelCoins(), coinsBefore + 3 * 45);

  driver->wait(1.5);
  bool completed = false;
  for (lumen::Node* node : playarea->getChildren())
    completed = completed || dynamic_cast<LevelCompleted*>(node);
  EXPECT_TRUE(completed);
}

// The shipped case 1 with its generated pictures and configuration.
class SingleObjectShippedCaseTest : public SingleObjectTest {
 protected:
  std::vector<std::string> contentDirs() const override { return {}; }
};

TEST_F(SingleObjectShippedCaseTest, ShowsTheCaseFigureAndNoForegroundOverlay) {
  SingleObjectPlayarea* playarea = start(1);
  ASSERT_NE(playarea, nullptr);
  EXPECT_EQ(playarea->hud()->secondsLeft, gameConfig::timerValueInSeconds(1, 5));

  ASSERT_NE(playarea->caseFigure(), nullptr);
  EXPECT_EQ(playarea->caseFigure()->getParent(), playarea->objectLayer());
  EXPECT_EQ(playarea->caseFigure()->getPosition(), Vec2(495, 249));
  // Behind the ambient animations lie the background, the fifteen objects and the figure, drawn in
  // that order; the classic level's overlay picture is not among them.
  std::vector<lumen::Node*> scene;
  for (lumen::Node* node : playarea->objectLayer()->getChildren())
    if (node->getZOrder() == 0) scene.push_back(node);
  ASSERT_EQ(scene.size(), 17u);
  EXPECT_EQ(scene.front(), playarea->background());
  EXPECT_EQ(scene.back(), playarea->caseFigure());
}

}  // namespace
