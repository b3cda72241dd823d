// The mode help card of the grid level: shown once per visit to the main screen, holding the clock
// until OK, and Back with it open leaving the level.

#include "GridTestSupport.h"
#include "LevelScreen.h"
#include "Main_screen.h"
#include "PlayareaHelp.h"
#include "scene/Label.h"

namespace {

PlayareaHelp* card() {
  GridPlayarea* area = grid();
  return area ? dynamic_cast<PlayareaHelp*>(area->getChildByTag(GridPlayarea::kHelpCardTag)) : nullptr;
}

TEST_F(GridTest, TheCardHoldsTheClockUntilOk) {
  takeEvents("audio");
  GridPlayarea* area = start(1, true);
  ASSERT_NE(card(), nullptr);
  EXPECT_EQ(card()->getZOrder(), PlayareaFrame::kPopupZ);
  EXPECT_EQ(card()->mode(), 2);
  EXPECT_TRUE(stopTimer);
  EXPECT_FALSE(store().getBoolForKey(StoreKey::kPlayAreaHelpGrid));
  EXPECT_EQ(card()->okLabel->getColor(), lumen::Color3B(0, 0, 0));
  // The voice reads the rules and the host hides its promotion button.
  std::vector<lumen::Json> audio, host;
  const lumen::Json all = driver->events();
  for (size_t i = 0; i < all.size(); ++i)
    (all[i]["kind"].asString() == "audio" ? audio : host).push_back(all[i]);
  EXPECT_EQ(effects(audio, "playEffect", "FindGlassHelp.mp3"), 1);
  int hidden = 0;
  for (const lumen::Json& e : host)
    if (e["kind"].asString() == "host" && e["method"].asString() == "hideMore") ++hidden;
  EXPECT_EQ(hidden, 1);

  // The build-time pause ended when the scene started: only stopTimer holds the clock.
  EXPECT_FALSE(area->isPaused());
  const int full = area->hud()->secondsLeft;
  driver->wait(3);
  EXPECT_EQ(area->hud()->secondsLeft, full);
  // The card's backdrop keeps taps from the scene.
  const int object = idleAskedObject();
  const lumen::Vec2 p = hiddenObject(object)->getPosition();
  driver->tap(p.x, p.y);
  EXPECT_EQ(area->getFoundCount(), 0);

  driver->tap(512, 220);
  EXPECT_EQ(card(), nullptr);
  EXPECT_FALSE(stopTimer);
  audio = takeEvents("audio");
  EXPECT_EQ(effects(audio, "stopAllEffects"), 1);
  EXPECT_EQ(effects(audio, "playEffect", "Other button.mp3"), 1);
  driver->wait(2.05);
  EXPECT_EQ(area->hud()->secondsLeft, full - 2);
}

TEST_F(GridTest, TheCardShowsOncePerVisitToTheMainScreen) {
  start(1, true);
  ASSERT_NE(card(), nullptr);
  lumen::Director::getInstance().replaceScene(GridPlayarea::scene());
  driver->frames(1);
  ASSERT_NE(grid(), nullptr);
  EXPECT_EQ(card(), nullptr);

  // The main screen sets the key again; the next grid level shows the card.
  lumen::Director::getInstance().replaceScene(Main_screen::scene());
  driver->frames(2);
  EXPECT_TRUE(store().getBoolForKey(StoreKey::kPlayAreaHelpGrid));
  currentBunch = 1;
  currentLevel = 2;
  lumen::Director::getInstance().replaceScene(GridPlayarea::scene());
  driver->frames(1);
  EXPECT_NE(card(), nullptr);
}

TEST_F(GridTest, BackWithTheCardOpenStopsTheVoiceAndLeaves) {
  start(1, true);
  driver->wait(1.05);
  takeEvents("audio");
  driver->back();
  EXPECT_FALSE(stopTimer);
  EXPECT_GE(effects(takeEvents("audio"), "stopAllEffects"), 1);
  driver->frames(2);
  EXPECT_TRUE(isCaseScreen());
}

TEST(PlayareaHelpModes, OnlyTheGridAndLetterLevelsHaveACard) {
  for (int level : {2, 3, 4}) EXPECT_TRUE(PlayareaHelp::hasCardFor(level)) << level;
  for (int level : {0, 1, 5, 6}) {
    EXPECT_FALSE(PlayareaHelp::hasCardFor(level)) << level;
    EXPECT_EQ(PlayareaHelp::create(level), nullptr) << level;
  }
}

}  // namespace
