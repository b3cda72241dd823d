// The six powers of the classic level.

#include "ClassicTestSupport.h"
#include "ShopScreen_Playarea.h"
#include "scene/Label.h"
#include "scene/ParticleSystem.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

namespace {

using lumen::Node;

// The tag is the object's x position times 100, cut to a whole number: x = 512.25 gives 51225. It
// has to be worked out just as the tag on the highlight node is, or highlighted() finds nothing.
int highlightTagOf(int object) {
  return static_cast<int>(hidden(object)->getPosition().x * 100);
}
// Searches the object layer of the running play area, so the answer is about the level started
// last. Objects that share an x also share a tag, and one highlight would count for both.
bool highlighted(int object) {
  return playarea()->objectLayer()->getChildByTag(highlightTagOf(object)) != nullptr;
}

TEST_F(ClassicTest, TheHintMarksTheFirstObjectAskedFor) {
  MainPlayarea* area = start(21);
  const size_t before = area->objectLayer()->getChildrenCount();
  // Takes out the audio events recorded so far, so that a sound from the start of the level is not
  // counted as the hint's.
  takeEvents("audio");
  tapPower(1);
  EXPECT_EQ(gameConfig::getPowerValue(1), 1);
  EXPECT_EQ(effectsPlayed("sparkleshort.mp3"), 1);
  ASSERT_EQ(area->objectLayer()->getChildrenCount(), before + 1);
  // The layer grew by exactly one child, and the newest is expected at the end of the list.
  Node* sparkle = area->objectLayer()->getChildren().back();
  EXPECT_EQ(sparkle->getPosition(), hidden(objectOfEntry(1))->getPosition());
  EXPECT_FALSE(area->isPowerRunning());
}

TEST_F(ClassicTest, HighlightPowersPulseTheirObjectsForTenSeconds) {
  struct Case {
    int power;
    int highlightedEntries;
  };
  // Power 2 marks the first two asked-for objects and power 3 all four, so for power 2 entries 3
  // and 4 must stay without a highlight or a running action.
  for (const Case& c : {Case{2, 2}, Case{3, 4}}) {
    MainPlayarea* area = start(21);
    tapPower(c.power);
    EXPECT_TRUE(area->isPowerRunning());
    EXPECT_TRUE(area->powerBarFrame()->isVisible());
    EXPECT_EQ(gameConfig::getPowerValue(c.power), 1);
    for (int e = 1; e <= 4; ++e) {
      EXPECT_EQ(highlighted(objectOfEntry(e)), e <= c.highlightedEntries)
          << "power " << c.power << " entry " << e;
      EXPECT_EQ(hidden(objectOfEntry(e))->numberOfRunningActions() > 0, e <= c.highlightedEntries);
    }
    // While it runs no other power starts.
    tapPower(4);
    // The refused tap must cost nothing: the stock of power 4 is still 2.
    EXPECT_EQ(gameConfig::getPowerValue(4), 2);

    // Just past the ten seconds, so the end of the bar has been handled.
    driver->wait(10.05);
    EXPECT_FALSE(area->isPowerRunning());
    EXPECT_FALSE(area->powerBarFrame()->isVisible());
    for (int e = 1; e <= 4; ++e) {
      EXPECT_FALSE(highlighted(objectOfEntry(e)));
      EXPECT_EQ(hidden(objectOfEntry(e))->numberOfRunningActions(), 0u);
      // Stopping the pulse midway could leave an object enlarged or shrunk, so its scale must be
      // back at 1.
      EXPECT_FLOAT_EQ(hidden(objectOfEntry(e))->getScaleX(), 1);
    }
  }
}

TEST_F(ClassicTest, AFindDuringAHighlightRemovesOnlyThatHighlight) {
  MainPlayarea* area = start(21);
  tapPower(2);
  tapObject(objectOfEntry(1));
  ASSERT_EQ(area->getFoundCount(), 1);
  EXPECT_FALSE(highlighted(objectOfEntry(1)));
  EXPECT_TRUE(highlighted(objectOfEntry(2)));
  // The found object still fades away when the bar ends.
  driver->wait(10.2);
  // The end of the highlight resets the marked objects, and that must not bring a found one back
  // into view.
  EXPECT_FALSE(hidden(objectOfEntry(1))->isVisible());
}

TEST_F(ClassicTest, TheFreezeHoldsTheClockForTenSecondsOfPlay) {
  MainPlayarea* area = start(21);
  HUDLayer* hud = area->hud();
  driver->wait(2.0);
  tapPower(4);
  const int before = hud->secondsLeft;
  EXPECT_TRUE(hud->timerParticle->isVisible());
  driver->wait(3.0);
  // Time spent paused does not count either.
  tapPause();
  driver->wait(5.0);
  driver->back();
  // Play time since the tap is now 3.0 + 6.9 = 9.9 s; the 5 s under the pause popup are left out.
  // The next wait brings it to 11.1 s, enough for the clock to lose a second.
  driver->wait(6.9);
  EXPECT_EQ(hud->secondsLeft, before);
  driver->wait(1.2);
  EXPECT_FALSE(hud->timerParticle->isVisible());
  EXPECT_LT(hud->secondsLeft, before);
}

TEST_F(ClassicTest, ExtraTimeAddsTwentySecondsUpToTheFullClock) {
  struct Case {
    int left, after;
  };
  // The clock is capped at 300: 290 + 20 is cut to 300, 280 + 20 lands exactly on it, and 270 + 20
  // = 290 stays below.
  for (const Case& c : {Case{290, 300}, Case{280, 300}, Case{270, 290}}) {
    store().setIntegerForKey(StoreKey::power(6), 1);
    MainPlayarea* area = start(21);
    area->hud()->secondsLeft = c.left;
    tapPower(6);
    EXPECT_EQ(area->hud()->secondsLeft, c.after) << c.left;
    EXPECT_EQ(area->hud()->timerLabel->getString(), HUDLayer::FormatClockTime(c.after));
    EXPECT_FALSE(area->isPowerRunning());
    EXPECT_EQ(gameConfig::getPowerValue(6), 0);
    // The clock stands still while the particle shows (1.5 s), then runs again.
    driver->wait(1.4);
    EXPECT_EQ(area->hud()->secondsLeft, c.after);
    // 2.6 s after the tap, about 1.1 s after the hold ended, so at least one second has been
    // counted.
    driver->wait(1.2);
    EXPECT_LT(area->hud()->secondsLeft, c.after);
  }
}

TEST_F(ClassicTest, TheAutomaticFindServesFourClientsTwoSecondsApart) {
  MainPlayarea* area = start(21);
  int expected[4];
  // Read before the power starts, because each served slot is refilled and objectOfEntry would
  // then name another object.
  for (int e = 1; e <= 4; ++e) expected[e - 1] = objectOfEntry(e);
  tapPower(5);
  EXPECT_EQ(gameConfig::getPowerValue(5), 1);
  EXPECT_EQ(area->getFoundCount(), 1);
  EXPECT_FALSE(area->isTouchEnabled());
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(store().getIntegerForKey(StoreKey::superNova(k)), expected[k - 1]);

  const double steps[3] = {2.0, 4.0, 6.0};
  double now = 0;
  for (int s = 0; s < 3; ++s) {
    // Checks 0.05 s before and after each step. The first round waits 1.95 s, then 0.1 s, so now
    // is 2.05; the second waits 4.0 - 2.05 - 0.05 = 1.9 s and stands at 3.95.
    driver->wait(steps[s] - now - 0.05);
    EXPECT_EQ(area->getFoundCount(), s + 1);
    EXPECT_FALSE(area->isTouchEnabled());
    driver->wait(0.1);
    EXPECT_EQ(area->getFoundCount(), s + 2);
    now = steps[s] + 0.05;
  }
  EXPECT_TRUE(area->isTouchEnabled());
  for (int n : expected) EXPECT_TRUE(area->isFound(n));
  // Four refills took the served slots.
  EXPECT_EQ(area->nextEntry(), 9);
  // 6.05 + 4.1 = 10.15 s since the tap: the power counts as running for its full ten seconds,
  // although the last find came at six.
  driver->wait(4.1);
  EXPECT_FALSE(area->isPowerRunning());
}

TEST_F(ClassicTest, TheAutomaticFindNeverServesAnObjectTwice) {
  // Six objects: after three finds three clients are left; the fourth is found just before the
  // power, while its client still walks out. A stale fourth slot from an earlier use is present.
  MainPlayarea* area = start(23);
  findObjects(3);
  driver->wait(2.0);
  const int justFound = idleAskedObject();
  ASSERT_NE(justFound, 0);
  // Plants the object about to be found in the fourth slot. Only three clients can be served when
  // the power starts, so a slot that is not cleared would serve this object a second time.
  store().setIntegerForKey(StoreKey::superNova(4), justFound);
  tapObject(justFound);
  ASSERT_EQ(area->getFoundCount(), 4);
  ASSERT_TRUE(area->isTouchEnabled());
  tapPower(5);
  driver->wait(12);
  EXPECT_EQ(area->getFoundCount(), 6);
  // Every client was served: no object is left in the scene.
  for (int n = 1; n <= 6; ++n) EXPECT_FALSE(hidden(n)->isVisible()) << n;
  const std::string counter = area->hud()->clientsLabel->getString();
  EXPECT_EQ(counter.substr(counter.size() - 3), "6/6") << counter;
  // Six clients paid once each (45 or 30: they never waited long).
  EXPECT_LE(area->getLevelCoins(), 6 * 45);
  EXPECT_GE(area->getLevelCoins(), 6 * 30);
}

TEST_F(ClassicTest, TheAutomaticFindSkipsAClientThatIsGone) {
  MainPlayarea* area = start(21);
  const int second = objectOfEntry(2);
  tapPower(5);
  // Removed after the tap, when the first find is done and the second is already planned. The
  // power must pass over the empty step and still serve entries 3 and 4, which makes three finds.
  clientOf(second)->removeFromParent();
  driver->wait(6.5);
  EXPECT_EQ(area->getFoundCount(), 3);
  EXPECT_FALSE(area->isFound(second));
  EXPECT_TRUE(area->isTouchEnabled());
}

TEST_F(ClassicTest, AnEmptyStockOpensTheShopInsteadOfThePower) {
  MainPlayarea* area = start(21);
  for (int id = 1; id <= 6; ++id) store().setIntegerForKey(StoreKey::power(id), 0);
  // One power of each kind: the hint, a highlight and the automatic find. Closing the shop at the
  // end of each round resumes play, so the next tap reaches its button.
  for (int id : {1, 3, 5}) {
    tapPower(id);
    auto* shop = findChild<ShopScreen_Playarea>(area, PlayareaFrame::kShopTag);
    ASSERT_NE(shop, nullptr) << id;
    EXPECT_EQ(shop->getShopPowerId(), id);
    EXPECT_TRUE(area->isPaused());
    EXPECT_FALSE(area->isPowerRunning());
    EXPECT_EQ(area->getFoundCount(), 0);
    driver->tap(730, 590);  // the close button
    EXPECT_EQ(findChild<ShopScreen_Playarea>(area), nullptr);
    EXPECT_FALSE(area->isPaused());
  }
}

}  // namespace
