// The classic level: building, finds and their timing, completion, failure and grading.

#include <set>

#include "AmbientAnimations.h"
#include "ClassicTestSupport.h"
#include "LevelCompleted.h"
#include "LevelFailed.h"
#include "scene/Label.h"

namespace {

using lumen::Vec2;

std::string clientsText() {
  return playarea()->hud()->clientsLabel->getString();
}
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(ClassicTest, BuildsFifteenObjectsAndAFullPanel) {
  MainPlayarea* area = start(21);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(ObjectToFind, 15);
  EXPECT_EQ(HUDLayerr.get(), area->hud());

  std::set<int> order(area->objectOrder().begin(), area->objectOrder().end());
  EXPECT_EQ(order.size(), 20u);
  EXPECT_EQ(*order.begin(), 1);
  EXPECT_EQ(*order.rbegin(), 20);

  // The first 15 of the order are placed at their table points; the others are not in the scene.
  for (int i = 0; i < 20; ++i) {
    int n = area->objectOrder()[i];
    lumen::Node* object = hidden(n);
    if (i < 15) {
      ASSERT_NE(object, nullptr) << n;
      EXPECT_EQ(object->getPosition(), gameConfig::PositionOfObject(21, n, GameType::SimpleHiddenObject));
    } else {
      EXPECT_EQ(object, nullptr) << n;
    }
  }
  // Four clients stand in the slots, top to bottom, with z-orders 12 to 15; nobody else has one yet.
  const Vec2 slots[4] = {{113, 655}, {115, 555}, {115, 455}, {113, 355}};
  for (int entry = 1; entry <= 4; ++entry) {
    Customer* client = clientOf(objectOfEntry(entry));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->getPosition(), slots[entry - 1]);
    EXPECT_EQ(client->getZOrder(), 11 + entry);
  }
  EXPECT_EQ(clientOf(objectOfEntry(5)), nullptr);
  EXPECT_EQ(area->nextEntry(), 5);
  EXPECT_TRUE(endsWith(clientsText(), "0/15")) << clientsText();

  // The Back key comes on one second after building.
  EXPECT_TRUE(area->isTouchEnabled());
  EXPECT_FALSE(area->isKeypadEnabled());
  driver->wait(1.05);
  EXPECT_TRUE(area->isKeypadEnabled());
}

TEST_F(ClassicTest, AFindServesTheClientRefillsTheSlotAndPaysOnLanding) {
  MainPlayarea* area = start(21);
  const int object = objectOfEntry(1);
  const int next = objectOfEntry(5);
  Customer* served = clientOf(object);
  const int coinsBefore = gameConfig::CurrentCoinValue();
  takeEvents("audio");

  tapObject(object);
  EXPECT_EQ(area->getFoundCount(), 1);
  EXPECT_TRUE(endsWith(clientsText(), "1/15")) << clientsText();
  EXPECT_EQ(effectsPlayed("object tap sparkle.mp3"), 1);

  // The new client takes the freed slot: parked off the screen for 0.8 s, then it slides in from
  // 350 to the left.
  Customer* incoming = clientOf(next);
  ASSERT_NE(incoming, nullptr);
  EXPECT_EQ(incoming->getZOrder(), 12);
  EXPECT_EQ(incoming->getPosition(), Vec2(5000, -45212));
  EXPECT_FALSE(area->isTouchEnabled());

  // The coin flies 1 - y / H seconds and pays the reward read at the tap.
  const float flight = 1.0f - screenPointOf(object).y / 768.0f;
  driver->wait(0.55);
  EXPECT_FALSE(area->isTouchEnabled());
  driver->wait(0.1);
  EXPECT_TRUE(area->isTouchEnabled());
  EXPECT_EQ(gameConfig::CurrentCoinValue(), flight > 0.7f ? coinsBefore : coinsBefore + 45);

  driver->wait(0.1);  // 0.75 s: still waiting
  EXPECT_EQ(incoming->getPosition(), Vec2(5000, -45212));
  driver->wait(0.1);  // 0.85 s: on its way in from the left
  EXPECT_LT(incoming->getPositionX(), 113);
  EXPECT_GT(incoming->getPositionX(), 113 - 350 - 1);
  EXPECT_EQ(incoming->getPositionY(), 655);
  driver->wait(0.9);
  EXPECT_EQ(incoming->getPosition(), Vec2(113, 655));
  EXPECT_EQ(incoming->numberOfRunningActions(), 0u);

  EXPECT_EQ(gameConfig::CurrentCoinValue(), coinsBefore + 45);
  EXPECT_EQ(area->getLevelCoins(), 45);
  // The object faded away, the served client walked out to the left.
  EXPECT_FALSE(hidden(object)->isVisible());
  EXPECT_LE(served->getPositionX(), 0);
}

TEST_F(ClassicTest, CoinLandsAfterTheFlightTimeOfItsTapHeight) {
  MainPlayarea* area = start(21);
  // Pick the lowest object in the panel: its coin flies longest.
  int object = objectOfEntry(1);
  for (int e = 2; e <= 4; ++e)
    if (screenPointOf(objectOfEntry(e)).y < screenPointOf(object).y) object = objectOfEntry(e);
  const double flight = 1.0 - screenPointOf(object).y / 768.0;
  const int before = gameConfig::CurrentCoinValue();
  tapObject(object);
  driver->wait(flight - 0.05);
  EXPECT_EQ(gameConfig::CurrentCoinValue(), before);
  driver->wait(0.08);
  EXPECT_EQ(gameConfig::CurrentCoinValue(), before + 45);
  EXPECT_EQ(area->getLevelCoins(), 45);
}

TEST_F(ClassicTest, TapsThatFindNothing) {
  MainPlayarea* area = start(21);
  const int asked = objectOfEntry(1);
  const int notYetAsked = objectOfEntry(6);

  // A touch that moves ten units or more is a drag, not a tap.
  Vec2 p = screenPointOf(asked);
  driver->down(p.x, p.y);
  driver->up(p.x + 10, p.y);
  EXPECT_EQ(area->getFoundCount(), 0);

  // Placed, but its client has not entered the panel.
  tapObject(notYetAsked);
  EXPECT_EQ(area->getFoundCount(), 0);

  tapObject(asked);
  ASSERT_EQ(area->getFoundCount(), 1);
  driver->wait(0.65);
  // Found already: its client is walking out.
  driver->tap(p.x, p.y);
  EXPECT_EQ(area->getFoundCount(), 1);

  // The refill client is still sliding in: its object cannot be found yet.
  driver->wait(0.3);
  ASSERT_GT(clientOf(objectOfEntry(5))->numberOfRunningActions(), 0u);
  tapObject(objectOfEntry(5));
  EXPECT_EQ(area->getFoundCount(), 1);
  driver->wait(1.0);
  tapObject(objectOfEntry(5));
  EXPECT_EQ(area->getFoundCount(), 2);
}

TEST_F(ClassicTest, OfTwoOverlappingObjectsTheOneAskedForFirstIsFound) {
  MainPlayarea* area = start(22);
  auto entryOf = [&](int object) {
    for (int i = 0; i < 15; ++i)
      if (area->objectOrder()[i] == object) return i + 1;
    return 0;
  };
  const int first = entryOf(1) < entryOf(2) ? 1 : 2;
  const int second = 3 - first;
  auto ready = [&](int n) {
    Customer* c = clientOf(n);
    return c && c->getPositionX() > 0 && c->getPositionX() < 1024 && c->numberOfRunningActions() == 0;
  };
  // Serve the other clients until both objects of the shared spot are asked for.
  while (!(ready(1) && ready(2))) {
    int n = 0;
    for (int i = 1; i < area->nextEntry() && !n; ++i) {
      int m = area->objectOrder()[i - 1];
      if (m != 1 && m != 2 && !area->isFound(m) && ready(m)) n = m;
    }
    if (n && area->isTouchEnabled()) tapObject(n);
    driver->frames(6);
  }
  driver->wait(0.7);
  tapObject(1);
  EXPECT_TRUE(area->isFound(first));
  EXPECT_FALSE(area->isFound(second));
}

TEST_F(ClassicTest, TheLevelCompletesOneSecondAfterTheLastCoinLands) {
  MainPlayarea* area = start(21);
  findObjects(14);
  driver->wait(2.0);
  int last = idleAskedObject();
  ASSERT_NE(last, 0);
  const double flight = 1.0 - screenPointOf(last).y / 768.0;
  tapObject(last);
  EXPECT_EQ(area->getFoundCount(), 15);
  EXPECT_TRUE(endsWith(clientsText(), "15/15"));

  driver->wait(flight + 0.95);
  EXPECT_EQ(findChild<LevelCompleted>(area), nullptr);
  driver->wait(0.1);
  LevelCompleted* popup = findChild<LevelCompleted>(area);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getZOrder(), 50);
  EXPECT_TRUE(area->isPaused());
  EXPECT_TRUE(area->hud()->isPaused());
  // Stars from the coins this level earned, stored for the case and level.
  const int stars = PlayareaFrame::StarsForCoins(area->getLevelCoins(), 15);
  EXPECT_EQ(store().getIntegerForKey(StoreKey::stars(21, 1)), stars);
  EXPECT_GE(stars, 1);
}

TEST_F(ClassicTest, TheClockRunningOutFailsTheLevel) {
  struct Case {
    int bunch;
    double wait;
  };
  for (const Case& c : {Case{24, 3.1}, Case{25, 0.05}}) {
    MainPlayarea* area = start(c.bunch);
    driver->wait(c.wait);
    LevelFailed* popup = findChild<LevelFailed>(area);
    ASSERT_NE(popup, nullptr) << c.bunch;
    EXPECT_TRUE(area->isPaused());
    // Added before the pause, the popup is paused with the play area: its Back key never comes on.
    EXPECT_TRUE(popup->isPaused());
    driver->wait(1.5);
    EXPECT_FALSE(popup->isKeypadEnabled());
    EXPECT_EQ(store().getIntegerForKey(StoreKey::stars(c.bunch, 1)), 0);
    int popups = 0;
    for (lumen::Node* n : area->getChildren()) popups += dynamic_cast<LevelFailed*>(n) != nullptr;
    EXPECT_EQ(popups, 1);
  }
}

TEST_F(ClassicTest, TheClockReachingZeroBeforeTheCompletionFailsTheLevel) {
  MainPlayarea* area = start(21);
  findObjects(15);
  driver->wait(1.0);  // every coin has landed; the completion waits for one more second
  ASSERT_EQ(findChild<LevelCompleted>(area), nullptr);
  area->hud()->secondsLeft = 0;
  driver->wait(2.0);
  EXPECT_NE(findChild<LevelFailed>(area), nullptr);
  EXPECT_EQ(findChild<LevelCompleted>(area), nullptr);
  EXPECT_EQ(store().getIntegerForKey(StoreKey::stars(21, 1)), 0);
}

TEST_F(ClassicTest, CustomersPayLessAsTheyWait) {
  start(21);
  Customer* client = clientOf(objectOfEntry(1));
  EXPECT_EQ(client->getCoin(), 45);
  driver->wait(15.5);
  EXPECT_EQ(client->getCoin(), 45);
  driver->wait(1.0);
  EXPECT_EQ(client->getCoin(), 30);
  driver->wait(14.0);
  EXPECT_EQ(client->getCoin(), 30);
  driver->wait(1.0);
  EXPECT_EQ(client->getCoin(), 15);
  driver->wait(20);
  EXPECT_EQ(client->getCoin(), 15);
}

TEST_F(ClassicTest, AShortObjectTableAsksForWhatThereIs) {
  MainPlayarea* area = start(23);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->levelObjectCount(), 6);
  EXPECT_EQ(ObjectToFind, 6);
  findObjects(6);
  driver->wait(2.5);
  EXPECT_NE(findChild<LevelCompleted>(area), nullptr);
  EXPECT_GE(store().getIntegerForKey(StoreKey::stars(23, 1)), 1);
}

TEST_F(ClassicTest, DraggingMovesTheSceneWithinItsRange) {
  MainPlayarea* area = start(21);
  driver->drag(600, 400, 600, 500, 0.2);
  EXPECT_EQ(area->objectLayer()->getPositionY(), 45);
  driver->drag(600, 400, 600, 380, 0.1);
  EXPECT_FLOAT_EQ(area->objectLayer()->getPositionY(), 25);
  driver->drag(600, 500, 600, 300, 0.2);
  EXPECT_EQ(area->objectLayer()->getPositionY(), -41);
  EXPECT_EQ(area->objectLayer()->getPositionX(), 0);
  // A dragged scene still finds objects where they are drawn.
  driver->wait(0.1);
  tapObject(objectOfEntry(1));
  EXPECT_EQ(area->getFoundCount(), 1);
}

TEST_F(ClassicTest, TheHudGlobalLivesOnlyWithItsPlayarea) {
  start(21);
  ASSERT_TRUE(HUDLayerr);
  lumen::Director::getInstance().replaceScene(lumen::Scene::create());
  driver->frames(2);
  EXPECT_FALSE(HUDLayerr);
}

TEST_F(ClassicTest, SqueezedViewShrinksTowardsItsTopOrBottomEdge) {
  ScalePixels = 90;
  MainPlayarea* area = start(21);
  EXPECT_EQ(area->getAnchorPoint(), Vec2(0.5f, 1));
  EXPECT_FLOAT_EQ(area->getScaleY(), 0.9f);
  EXPECT_FLOAT_EQ(area->getScaleX(), 1);
  ASSERT_TRUE(driver->host("ScaleMyView", "-81"));
  driver->wait(0.6);
  EXPECT_EQ(area->getAnchorPoint(), Vec2(0.5f, 0));
  EXPECT_FLOAT_EQ(area->getScaleY(), 0.8f);
  EXPECT_FALSE(IsScaleWithAnimation.load());
}

// Whether another shuffle pass runs: up to and including (r mod 35) + 1.
class ClassicShuffleProbe : public MainPlayarea {
 public:
  using MainPlayarea::continueShuffle;
};

TEST(ClassicShuffle, PassesRunUpToTheDrawMod35PlusOne) {
  auto* probe = new ClassicShuffleProbe();
  const struct {
    int pass;
    uint32_t r;
    bool more;
  } table[] = {{1, 0, true},   {2, 0, false},           {35, 34, true},          {36, 34, false},
               {2, 35, false}, {11, 4294967295u, true}, {12, 4294967295u, false}};
  for (const auto& row : table)
    EXPECT_EQ(probe->continueShuffle(row.pass, row.r), row.more) << row.pass << " " << row.r;
  probe->release();
}

class ClassicGradingTest : public ClassicTest {
 protected:
  std::vector<std::string> extraContent() const override { return {classicFixture("grading")}; }
};

TEST_F(ClassicGradingTest, StarThresholdsAreStrictAgainstFifteenFullRewards) {
  ASSERT_EQ(gameConfig::coinValueOfCustomerTimerLevel(1), 10);
  struct Case {
    int coins, stars;
  };
  for (const Case& c : {Case{150, 3}, Case{101, 3}, Case{100, 2}, Case{61, 2}, Case{60, 1}, Case{0, 1}})
    EXPECT_EQ(PlayareaFrame::StarsForCoins(c.coins, 15), c.stars) << c.coins;
}

TEST_F(ClassicGradingTest, ACompletionReplacesABetterEarlierResult) {
  store().setIntegerForKey(StoreKey::stars(21, 1), 3);
  MainPlayarea* area = start(21);
  // With these stages a client pays 45 in its first second and 3 afterwards.
  driver->wait(1.1);
  findObjects(15);
  driver->wait(3.0);
  ASSERT_NE(findChild<LevelCompleted>(area), nullptr);
  EXPECT_EQ(area->getLevelCoins(), 45);
  EXPECT_EQ(store().getIntegerForKey(StoreKey::stars(21, 1)), 1);
}

}  // namespace

class ClassicAmbientTest : public ClassicTest {
 protected:
  std::vector<std::string> extraContent() const override { return {classicFixture("ambient")}; }
};

TEST_F(ClassicAmbientTest, CasesGetTheirLivingDetailsInTheObjectLayer) {
  auto* scene = lumen::Scene::create();
  auto* layer = lumen::Layer::create();
  scene->addChild(layer);
  lumen::Director::getInstance().replaceScene(scene);
  driver->frames(1);

  lumen::Sprite *first = nullptr, *second = nullptr;
  AmbientAnimations::addTo(layer, 7, first, second);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  AmbientAnimations::addTo(layer, 1, first, second);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(first->getPosition(), Vec2(866, 514));

  AmbientAnimations::addTo(layer, 4, first, second);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getZOrder(), 5);
  EXPECT_EQ(second->getAnchorPoint(), Vec2(0.5f, 1));
  EXPECT_EQ(second->getPosition(), Vec2(387, 324));
  // The pendulum starts upright, swings to -15 degrees in 0.9 s and back to 15 in another 0.9 s.
  EXPECT_EQ(second->getRotation(), 0);
  driver->wait(0.9);
  EXPECT_NEAR(second->getRotation(), -15, 0.5);
  driver->wait(0.9);
  EXPECT_NEAR(second->getRotation(), 15, 0.5);
  EXPECT_GT(first->numberOfRunningActions(), 0u);
}
