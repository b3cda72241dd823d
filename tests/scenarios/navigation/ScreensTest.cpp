// The way from launch to a level and back: splash, main screen, case screen, story, level choice.

#include <algorithm>

#include "CCScrollLayer.h"
#include "DesktopHostBridge.h"
#include "MainPlayarea.h"
#include "NavigationTestSupport.h"
#include "PlayareaFrame.h"
#include "SplashScreen.h"
#include "StoryScene.h"
#include "SubLevelScreen.h"
#include "render/TextureCache.h"
#include "scene/Label.h"
#include "scene/Menu.h"
#include "scene/Sprite.h"

namespace {

// The lambda dereferences every entry, so the vector must hold no null sprite. The cast turns the
// signed difference type of count_if into the int that the expected counts use.
int visibleStars(const std::vector<lumen::Sprite*>& stars) {
  return static_cast<int>(
      std::count_if(stars.begin(), stars.end(), [](lumen::Sprite* s) { return s->isVisible(); }));
}

// Every picture the level choice preloads for a level is one its play area shows: the cache keeps
// it after the purge that follows the scene change.
void expectPreloadsUsed(int level) {
  // The case comes from the global currentBunch, so call this only after a case has been chosen,
  // and after the scene change whose purge the pictures must survive. EXPECT rather than ASSERT
  // lets the loop report each missing picture.
  for (const std::string& file : PlayareaFrame::picturesForLevel(level, currentBunch))
    EXPECT_NE(lumen::TextureCache::getInstance().textureForKey(file), nullptr) << file << ", level " << level;
}

}  // namespace

// The hold is checked from both sides of a narrow window: still the splash after 55 frames, the
// main screen three frames later. A hold that is longer or shorter by a few frames fails here.
TEST_F(NavigationTest, SplashHoldsOneSecondThenTheMainScreenPlaysItsMusic) {
  boot();
  ASSERT_NE(screen<SplashScreen>(), nullptr);
  EXPECT_FLOAT_EQ(lumen::AudioEngine::instance().getBackgroundMusicVolume(), 0.0f);
  driver->tap(512, 384);  // the splash cannot be skipped
  driver->frames(55);
  EXPECT_NE(screen<SplashScreen>(), nullptr);
  // Drops what was recorded so far, so the music event found below must come from the last three
  // frames.
  takeEvents("audio");
  driver->frames(3);
  Main_screen* main = screen<Main_screen>();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(hasEvent(takeEvents("audio"), "file", "MAIN SCREEN.mp3"));
  EXPECT_FLOAT_EQ(lumen::AudioEngine::instance().getBackgroundMusicVolume(), 1.0f);
  EXPECT_EQ(main->title->getFileName(), "English.png");
  EXPECT_EQ(main->titleLabel, nullptr);
  // The help cards of the grid and both naming modes show again.
  for (const char* key :
       {StoreKey::kPlayAreaHelpGrid, StoreKey::kPlayAreaHelpName, StoreKey::kPlayAreaHelpNumber})
    EXPECT_TRUE(lumen::UserDefault::instance().getBoolForKey(key)) << key;
}

// The three lookups run before boot, so they need no running game. The boot with "it" then takes
// the branch where a label stands in for the picture.
TEST_F(NavigationTest, TitlePictureFollowsTheLanguageAndOtherLanguagesGetTheTitleLabel) {
  EXPECT_EQ(Main_screen::TitlePictureFor(19), "French.png");
  EXPECT_EQ(Main_screen::TitlePictureFor(54), "chinese(simplified).png");
  EXPECT_EQ(Main_screen::TitlePictureFor(25), "");
  boot({}, "", "it");
  driver->wait(1.1);
  Main_screen* main = screen<Main_screen>();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->titleLabel, nullptr);
  // The picture node stays in the scene and is only made fully transparent, so main->title remains
  // valid in every language.
  EXPECT_EQ(main->title->getOpacity(), 0);
  EXPECT_EQ(main->titleLabel->getString(), OrlMultiLanguageString("QUILLBROOK"));
}

TEST_F(NavigationTest, TitleTapsWaitForTheLockAndForThePressToEnd) {
  boot();
  driver->wait(1.1);
  Main_screen* main = screen<Main_screen>();
  ASSERT_NE(main, nullptr);
  // Taking the events also empties the record, so each call counts only the title sounds since the
  // previous call. Each comparison adds 0 or 1.
  auto titleSounds = [&] {
    int n = 0;
    for (const lumen::Json& e : takeEvents("audio")) n += e["file"].asString() == "QUILLBROOK .mp3";
    return n;
  };
  takeEvents("audio");
  // The splash holds for one second and the wait was 1.1 s, so the main screen is only about 0.1 s
  // old here.
  tapNode(main->title);  // within 2.35 s of building
  EXPECT_EQ(titleSounds(), 0);
  // About 0.1 + 2.4 = 2.5 s after building, just past the 2.35 s lock.
  driver->wait(2.4);
  tapNode(main->title);
  EXPECT_EQ(titleSounds(), 1);
  driver->wait(1.0);  // the press takes 1.9 s
  tapNode(main->title);
  EXPECT_EQ(titleSounds(), 0);
  // Now 2.0 s after the accepted tap, past its 1.9 s press. The ignored tap came only 1.0 s ago,
  // so this also shows that an ignored tap does not start the press time again.
  driver->wait(1.0);
  tapNode(main->title);
  EXPECT_EQ(titleSounds(), 1);
}

TEST_F(NavigationTest, SwitchesToggleMusicAndEffectsThroughTheirHitAreas) {
  boot();
  driver->wait(2.5);
  Main_screen* main = screen<Main_screen>();
  ASSERT_NE(main, nullptr);
  // A cast to a reference throws std::bad_cast when the engine is not the recording one, so the
  // test cannot go on with a wrong engine.
  auto& audio = dynamic_cast<lumen::RecordingAudioEngine&>(lumen::AudioEngine::instance());

  tapNode(main->musicHitArea);
  EXPECT_EQ(Sound_Music, 0);
  EXPECT_TRUE(audio.isBackgroundMusicPaused());
  EXPECT_EQ(main->musicButton->getFileName(), "vocal-off.png");
  tapNode(main->musicHitArea);
  EXPECT_EQ(Sound_Music, 1);
  EXPECT_FALSE(audio.isBackgroundMusicPaused());

  // Clears the events of the music switch, so that events[0] below is the first one caused by the
  // sound switch.
  takeEvents("audio");
  tapNode(main->soundHitArea);
  EXPECT_EQ(Sound_Effect, 0);
  EXPECT_EQ(main->soundButton->getFileName(), "MainScreen_SoundOff.png");
  // The click comes before the volume drops.
  std::vector<lumen::Json> events = takeEvents("audio");
  // ASSERT, not EXPECT, because events[0] is read next and must exist. Two events are the least
  // that a click and a volume change can leave.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0]["op"].asString(), "playEffect");
  EXPECT_EQ(audio.getEffectsVolume(), 0.0f);
  tapNode(main->soundHitArea);
  EXPECT_EQ(Sound_Effect, 1);
  EXPECT_EQ(audio.getEffectsVolume(), 1.0f);

  // A main screen built with music off holds the menu music paused, ready to start from the top.
  tapNode(main->musicHitArea);
  // The new screen is built while Sound_Music is still 0. From here on main belongs to the
  // replaced scene and must not be used.
  lumen::Director::getInstance().replaceScene(Main_screen::scene());
  driver->frames(1);
  EXPECT_TRUE(audio.isBackgroundMusicPaused());
  EXPECT_EQ(audio.backgroundMusicFile(), "MAIN SCREEN.mp3");
}

TEST_F(NavigationTest, PlayLeadsToTheCaseScreenAndBackLeadsHome) {
  boot();
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->caseCount, 10);
  // A page holds ten cases, so ten cases fill exactly one page; 25 cases give three pages in the
  // paging tests.
  EXPECT_TRUE(levels->pageDots.empty());  // one page, no indicator
  // Each caption names its case, in white on the picture's dark title band near the top.
  ASSERT_EQ(levels->caseLabels.size(), 10u);
  for (int c = 0; c < 10; ++c) {
    const lumen::Label* caption = levels->caseLabels[c];
    EXPECT_EQ(caption->getString(),
              std::string(OrlMultiLanguageString("Case")) + " " + std::to_string(c + 1));
    EXPECT_EQ(caption->getColor(), lumen::Color3B(255, 255, 255)) << "case " << c + 1;
    EXPECT_GT(caption->getPositionY(), levels->casePictures[c]->getContentSize().height * 0.85f);
  }
  driver->back();
  ASSERT_NE(screen<Main_screen>(), nullptr);

  // Going back replaced the first case screen, so the pointer is fetched again rather than reused.
  levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  tapNode(levels->backButton);
  EXPECT_NE(screen<Main_screen>(), nullptr);
}

TEST_F(NavigationTest, LocksAndStarsFollowTheStoredStars) {
  boot({}, "progress");
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->caseCount, 10);
  struct Row {
    int stars;
    bool locked;
  };
  // Totals 15, 0, 5, 16, 8, 0...: case 3 stays locked behind case 2's unfinished levels, case 4 opens
  // behind case 3 although case 3 itself is locked, case 4's 16 shows nothing and opens nothing, and
  // case 5 counts its stored 4 like any other value: two stars, and case 6 opens.
  const Row expected[] = {{3, false}, {0, false}, {1, true}, {0, false}, {2, true}, {0, false}, {0, true}};
  // Seven rows are enough: case 7 is the first one behind a case with nothing stored. Index c
  // stands for case c + 1, so expected[2] is case 3, with 5 stars in total, one star shown and its
  // lock on.
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(visibleStars(levels->caseStars[c]), expected[c].stars) << "case " << c + 1;
    EXPECT_EQ(levels->caseLocks[c]->isVisible(), expected[c].locked) << "case " << c + 1;
  }
  // 10 and 11 are the two sides of the step from two stars to three. With the fixture's totals, 5
  // shows one star, 8 shows two, 15 shows three and 16 shows none.
  EXPECT_EQ(LevelScreen::StarsShownForTotal(10), 2);
  EXPECT_EQ(LevelScreen::StarsShownForTotal(11), 3);
  // Case 2 stores 1 2 3 0 0. The plain sum would be 6, but a level without stars makes the whole
  // total 0.
  EXPECT_EQ(LevelScreen::CaseStarTotal(2), 0);
  EXPECT_EQ(LevelScreen::CaseStarTotal(5), 8);
}

// Follows one case through the whole chain. The story and the level choice sit in turn under the
// same popup tag, so childOf's cast is what tells them apart: it gives null while the other one is
// open.
TEST_F(NavigationTest, CaseTapOpensStoryThenLevelChoiceThenTheClassicLevel) {
  boot({}, "progress");
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->caseCount, 10);

  // A locked case and a swipe open nothing.
  tapNode(levels->casePictures[2]);
  const lumen::Vec2 p = boxCentreOnScreen(levels->casePictures[1]);
  // Case 2 is open, so only the 12 points of movement keep this touch from counting as a tap.
  driver->drag(p.x, p.y, p.x + 12, p.y, 0.1);
  // Longer than the 0.85 s that suffices for a popup below, so one opened by mistake would be
  // there by now.
  driver->wait(1.0);
  EXPECT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), nullptr);

  tapNode(levels->casePictures[1]);
  // The case is stored at the tap itself, before the story appears, and touches go off at the same
  // moment.
  EXPECT_EQ(currentBunch, 2);
  EXPECT_FALSE(levels->isTouchEnabled());
  driver->wait(0.85);
  StoryScene* story = childOf<StoryScene>(levels, LevelScreen::kPopupTag);
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(story->getZOrder(), LevelScreen::kPopupZ);
  EXPECT_TRUE(hasEvent(takeEvents("audio"), "file", "Story_2_2.mp3"));
  // While the story is read, the pictures every level of the case shows are made ready (or queued,
  // when nothing draws).
  const std::vector<std::string> casePictures = PlayareaFrame::picturesOfCase(2);
  size_t ready = 0;
  for (const std::string& file : casePictures)
    if (lumen::TextureCache::getInstance().textureForKey(file)) ++ready;
  // A picture counts whether it is loaded or still queued, so the check does not depend on how far
  // loading has got. It is "at least" because the queue may also hold other pictures.
  EXPECT_GE(ready + lumen::TextureCache::getInstance().pendingPreloads(), casePictures.size());
  // Measured from the tap, touches are still off at 0.85 + 1.0 = 1.85 s and on again at 2.45 s, so
  // the end of the lock is caught between the two.
  driver->wait(1.0);
  EXPECT_FALSE(levels->isTouchEnabled());  // locked until 1.5 s after the popup opened
  driver->wait(0.6);
  EXPECT_TRUE(levels->isTouchEnabled());

  // The OK button swaps the popup at once, without a wait. The story pointer must not be used
  // after this tap.
  tapNode(story->okButton);
  SubLevelScreen* choice = childOf<SubLevelScreen>(levels, LevelScreen::kPopupTag);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), choice);  // the story is gone
  ASSERT_EQ(choice->levelCount, 5);
  const int stars[] = {1, 2, 3, 0, 0};
  // A level opens when the one before it has stars: level 4 has none itself but follows level 3
  // with 3, so it is open, while level 5 follows level 4 with 0 and stays closed.
  const bool open[] = {true, true, true, true, false};
  for (int l = 0; l < 5; ++l) {
    EXPECT_EQ(visibleStars(choice->levelStars[l]), stars[l]) << "level " << l + 1;
    EXPECT_EQ(choice->isLevelOpen(l + 1), open[l]) << "level " << l + 1;
  }

  tapNode(choice->levelButtons[4]);  // locked
  driver->wait(1.0);
  EXPECT_NE(screen<LevelScreen>(), nullptr);
  tapNode(choice->levelButtons[0]);
  // The level number is stored at the tap, while the scene changes only after the delay. That gap
  // is what the second tap tries to use.
  EXPECT_EQ(currentLevel, 1);
  tapNode(choice->levelButtons[1]);  // a second choice during the delay does nothing
  EXPECT_EQ(currentLevel, 1);
  driver->wait(0.85);
  lumen::Scene* running = lumen::Director::getInstance().getRunningScene();
  EXPECT_NE(dynamic_cast<MainPlayarea*>(running->getChildByTag(PlayareaFrame::kSceneTag)), nullptr);
  expectPreloadsUsed(1);
}

TEST_F(NavigationTest, LaterLevelsOpenTheirModeOrKeepTheChoiceOpen) {
  boot({}, "progress");
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->caseCount, 10);
  // Indexed by the level number itself, so entries 0 and 1 are fillers and the loop starts at 2.
  const char* modes[] = {"", "", "GridPlayarea", "FindByName", "FindByNumber", "SingleObjectPlayarea"};
  for (int level = 2; level <= 5; ++level) {
    openCase(levels, 1);  // every level open
    tapNode(childOf<StoryScene>(levels, LevelScreen::kPopupTag)->okButton);
    SubLevelScreen* choice = childOf<SubLevelScreen>(levels, LevelScreen::kPopupTag);
    ASSERT_NE(choice, nullptr);
    tapNode(choice->levelButtons[level - 1]);
    driver->wait(0.85);
    lumen::Scene* running = lumen::Director::getInstance().getRunningScene();
    // The branch is chosen by what is running, not by a list of modes, so the test holds whether
    // or not a level's play area is in the build.
    if (lumen::Node* playarea = running->getChildByTag(PlayareaFrame::kSceneTag)) {
      // This build has the mode: its play area runs with the chosen case and level.
      EXPECT_EQ(currentBunch, 1);
      EXPECT_EQ(currentLevel, level);
      EXPECT_EQ(lumen::className(*playarea), modes[level]);
      expectPreloadsUsed(level);
      // Each round needs a fresh case screen without a popup. The wait lets it settle, and levels
      // is fetched again because the old screen was replaced.
      lumen::Director::getInstance().replaceScene(LevelScreen::scene());
      driver->wait(1.6);
      levels = screen<LevelScreen>();
      ASSERT_NE(levels, nullptr);
    } else {
      // Not yet: the choice stays open with its buttons off, and Back closes it.
      ASSERT_EQ(screen<LevelScreen>(), levels) << "level " << level;
      ASSERT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), choice);
      for (lumen::Menu* menu : choice->levelMenus) EXPECT_FALSE(menu->isEnabled());
      // Closing the popup also gives the next round's openCase a screen without one.
      driver->back();
      ASSERT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), nullptr);
    }
  }
}

TEST_F(NavigationTest, ALevelWithoutAPlayAreaLeavesTheChoiceOpenWithItsButtonsOff) {
  boot({}, "progress");
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  openCase(levels, 1);
  tapNode(childOf<StoryScene>(levels, LevelScreen::kPopupTag)->okButton);
  SubLevelScreen* choice = childOf<SubLevelScreen>(levels, LevelScreen::kPopupTag);
  ASSERT_NE(choice, nullptr);
  tapNode(choice->levelButtons[0]);
  // The tap has just set the level to 1. Overwriting it during the delay works because the scene
  // change reads currentLevel only when the delay ends.
  currentLevel = 9;  // a level number no mode answers
  driver->wait(0.85);
  ASSERT_EQ(screen<LevelScreen>(), levels);
  ASSERT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), choice);
  for (lumen::Menu* menu : choice->levelMenus) EXPECT_FALSE(menu->isEnabled());
  EXPECT_FALSE(choice->closeMenu->isEnabled());
  // Level 2 is open in this store, so only the disabled menu can stop this tap. Waiting out the
  // delay again would show a late scene change.
  tapNode(choice->levelButtons[1]);
  driver->wait(0.85);
  EXPECT_EQ(screen<LevelScreen>(), levels);
  driver->back();
  EXPECT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), nullptr);
}

TEST_F(NavigationTest, ACaseTapStopsTheScreensTouchesButNotThePagesSwipes) {
  boot({"pages25"});
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->pageLayers.size(), 3u);
  tapNode(levels->casePictures[0]);
  EXPECT_EQ(currentBunch, 1);
  EXPECT_FALSE(levels->isTouchEnabled());
  // The tap has switched off the screen's own touches, but the scroll layer takes its touches
  // separately, so a drag of 600 points to the left still moves the pages.
  driver->drag(900, 500, 300, 500, 0.3);  // before the story opens
  EXPECT_LT(levels->scrollLayer->getPositionX(), -300);
  driver->wait(0.6);
  EXPECT_NE(childOf<StoryScene>(levels, LevelScreen::kPopupTag), nullptr);
  EXPECT_EQ(currentBunch, 1);  // the swipe chose nothing
}

TEST_F(NavigationTest, BackClosesEachPopupBeforeLeavingTheCaseScreen) {
  boot({}, "progress");
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->caseCount, 10);

  openCase(levels, 1);
  ASSERT_NE(childOf<StoryScene>(levels, LevelScreen::kPopupTag), nullptr);
  // Removes the sounds of opening the story, so that the stop and the menu music found below must
  // come from closing it.
  takeEvents("audio");
  driver->back();
  EXPECT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), nullptr);
  std::vector<lumen::Json> audio = takeEvents("audio");
  EXPECT_TRUE(hasEvent(audio, "op", "stopAllEffects"));
  EXPECT_TRUE(hasEvent(audio, "file", "MAIN SCREEN.mp3"));
  EXPECT_EQ(screen<LevelScreen>(), levels);

  openCase(levels, 1);
  tapNode(childOf<StoryScene>(levels, LevelScreen::kPopupTag)->okButton);
  SubLevelScreen* choice = childOf<SubLevelScreen>(levels, LevelScreen::kPopupTag);
  ASSERT_NE(choice, nullptr);
  tapNode(choice->closeButton);
  EXPECT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), nullptr);

  openCase(levels, 1);
  tapNode(childOf<StoryScene>(levels, LevelScreen::kPopupTag)->okButton);
  driver->back();
  EXPECT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), nullptr);
  EXPECT_EQ(screen<LevelScreen>(), levels);
  // With no popup left, the same key now leaves the screen.
  driver->back();
  EXPECT_NE(screen<Main_screen>(), nullptr);
}

TEST_F(NavigationTest, MusicOffKeepsPopupsQuiet) {
  boot({}, "progress");
  driver->wait(2.5);
  tapNode(screen<Main_screen>()->musicHitArea);
  ASSERT_EQ(Sound_Music, 0);
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->caseCount, 10);
  openCase(levels, 1);
  // Starts the record after the story has opened. Closing a popup normally starts the menu music
  // again, which is the event that must be absent below.
  takeEvents("audio");
  tapNode(childOf<StoryScene>(levels, LevelScreen::kPopupTag)->okButton);
  driver->back();
  for (const lumen::Json& e : takeEvents("audio")) EXPECT_NE(e["op"].asString(), "playBackgroundMusic");
}

TEST_F(NavigationTest, PageIndicatorFollowsSwipesAndDotTaps) {
  boot({"pages25"});
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->caseCount, 25);
  ASSERT_EQ(levels->pageLayers.size(), 3u);
  ASSERT_EQ(levels->pageDots.size(), 3u);
  EXPECT_EQ(levels->pageLayers[2]->getChildrenCount(), 5u);  // the short last page
  // Gives the 1-based page of the lit dot, 0 if none is lit and -1 if several are. With dots 1 and
  // 3 lit, page becomes 1 and then -1, so a dot left on by mistake cannot pass as a valid page.
  auto lit = [&] {
    int page = 0;
    for (size_t p = 0; p < levels->pageDots.size(); ++p)
      if (levels->pageDots[p]->getFileName() == "LevelScreen_dot2.png")
        page = page ? -1 : static_cast<int>(p) + 1;
    return page;
  };
  EXPECT_EQ(lit(), 1);
  // The dots are drawn over the pages and clear of every picture in view.
  for (lumen::Sprite* dot : levels->pageDots) {
    EXPECT_GT(dot->getZOrder(), levels->scrollLayer->getZOrder());
    // Only the first ten pictures are on the page in view. World boxes are compared because the
    // pictures are placed within their page, not within the screen.
    for (int c = 0; c < 10; ++c)
      EXPECT_FALSE(dot->getWorldBoundingBox().intersectsRect(levels->casePictures[c]->getWorldBoundingBox()))
          << "case " << c + 1;
  }
  driver->drag(900, 500, 300, 500, 0.3);
  driver->wait(0.5);
  EXPECT_EQ(lit(), 2);
  tapNode(levels->pageDots[2]);
  driver->wait(0.5);
  EXPECT_EQ(lit(), 3);
  tapNode(levels->pageDots[0]);
  driver->wait(0.5);
  EXPECT_EQ(lit(), 1);
  // Which_Page counts from 1, like the lit dot.
  EXPECT_EQ(Which_Page, 1);
  // Pictures are tested where they are shown: case 1's place now shows the locked case 11.
  const lumen::Vec2 place = boxCentreOnScreen(levels->casePictures[0]);
  // The place was stored as a screen point while page 1 was in view, so it stays put when the
  // pages move.
  tapNode(levels->pageDots[1]);
  driver->wait(0.5);
  driver->tap(place.x, place.y);
  driver->wait(1.0);
  EXPECT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), nullptr);
  // Still 0, so the tap chose neither the scrolled-away case 1 nor the locked case 11.
  EXPECT_EQ(currentBunch, 0);
}

TEST_F(NavigationTest, NoCasesLeaveAnEmptyCaseScreen) {
  boot({"nocases"});
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->caseCount, 0);
  // With no cases there is no picture to hit, and the tap must do nothing.
  driver->tap(512, 400);
  driver->back();
  EXPECT_NE(screen<Main_screen>(), nullptr);
}

TEST_F(NavigationTest, CaseCountsAboveTheLimitAreCut) {
  boot({"manycases"});
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->caseCount, LevelScreen::kMaxCases);
  // Ten cases to a page and 50 pages put the limit between 491 and 500 cases.
  EXPECT_EQ(levels->pageLayers.size(), 50u);
  EXPECT_EQ(levels->pageDots.size(), 50u);
  bool logged = false;
  for (const lumen::Json& e : takeEvents("log"))
    logged = logged || e["text"].asString().find("499") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(NavigationTest, LevelCountsOutsideTheChoiceAreCut) {
  boot({"oddlevels"});
  ASSERT_NE(openCaseScreen(), nullptr);
  // Sixteen levels at one star each: 16 shows no stars and keeps case 2 closed.
  for (int l = 1; l <= 16; ++l) gameConfig::SetStarsOfLevel(1, l, 1);
  // The stars were written while the first case screen was already built, so a new one is made to
  // show them.
  lumen::Director::getInstance().replaceScene(LevelScreen::scene());
  driver->wait(1.6);
  LevelScreen* levels = screen<LevelScreen>();
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(visibleStars(levels->caseStars[0]), 0);
  // Index 1 is case 2. Case 1 has 16 x 1 = 16 stars, one more than the 15 that would open the next
  // case.
  EXPECT_TRUE(levels->caseLocks[1]->isVisible());

  openCase(levels, 1);
  tapNode(childOf<StoryScene>(levels, LevelScreen::kPopupTag)->okButton);
  SubLevelScreen* choice = childOf<SubLevelScreen>(levels, LevelScreen::kPopupTag);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->levelCount, SubLevelScreen::kMaxLevels);
  // Level 14 has a star, so level 15, the last one offered, is open.
  EXPECT_TRUE(choice->isLevelOpen(15));
  driver->back();

  // Case 2 is locked and cannot be reached by a tap, so the global is set by hand. It must be set
  // before create, which builds the choice for the current case.
  currentBunch = 2;  // no levels at all
  SubLevelScreen* empty = SubLevelScreen::create();
  ASSERT_NE(empty, nullptr);
  // The same order and tag as a popup opened by the screen, so the check after the close button
  // looks in the right place.
  levels->addChild(empty, LevelScreen::kPopupZ, LevelScreen::kPopupTag);
  EXPECT_EQ(empty->levelCount, 0);
  EXPECT_FALSE(empty->isLevelOpen(1));
  driver->wait(1.1);
  tapNode(empty->closeButton);
  EXPECT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), nullptr);
}

TEST_F(NavigationTest, ViewSqueezeAppliesOnceToTheScreenInView) {
  boot({}, "progress");
  LevelScreen* levels = openCaseScreen();
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->caseCount, 10);
  // The host passes the amount as text. Here -81 gives a height of 0.8 held at the bottom edge,
  // and 89 further down gives 0.9 held at the top edge.
  ASSERT_TRUE(driver->host("ScaleMyView", "-81"));
  driver->wait(0.6);
  EXPECT_FLOAT_EQ(levels->getScaleY(), 0.8f);
  EXPECT_EQ(levels->getAnchorPoint(), lumen::Vec2(0.5f, 0));
  openCase(levels, 1);
  tapNode(childOf<StoryScene>(levels, LevelScreen::kPopupTag)->okButton);
  SubLevelScreen* choice = childOf<SubLevelScreen>(levels, LevelScreen::kPopupTag);
  ASSERT_NE(choice, nullptr);
  // The popup is squeezed with the case screen, not a second time on its own.
  EXPECT_FLOAT_EQ(choice->getScaleY(), 1.0f);
  ASSERT_TRUE(driver->host("ScaleMyView", "89"));
  driver->wait(0.6);
  // The second squeeze replaces the first: 0.9, not 0.8 x 0.9 = 0.72.
  EXPECT_FLOAT_EQ(levels->getScaleY(), 0.9f);
  EXPECT_EQ(levels->getAnchorPoint(), lumen::Vec2(0.5f, 1));
  // Taps still land where the buttons are drawn.
  tapNode(choice->closeButton);
  EXPECT_EQ(levels->getChildByTag(LevelScreen::kPopupTag), nullptr);
}

TEST_F(NavigationTest, BackOnTheMainScreenAsksTheHostAndTheDesktopHostConfirms) {
  boot();
  driver->wait(2.2);
  takeEvents("host");
  driver->back();
  EXPECT_TRUE(hasEvent(takeEvents("host"), "method", "getInstance"));
  EXPECT_NE(screen<Main_screen>(), nullptr);

  std::vector<std::string> asked;
  int quits = 0;
  bool answer = false;
  // Both functions capture locals of this test by reference. Changing answer below therefore
  // changes the next reply, and the bridge must not call them once the test has returned.
  HostBridge::setInstance(std::make_unique<DesktopHostBridge>(
      [&](const std::string& question) {
        asked.push_back(question);
        return answer;
      },
      [&] { ++quits; }));
  driver->back();
  // The question was asked and answered with no, so nothing quits. The second Back, with answer
  // true, is the one that counts.
  EXPECT_EQ(quits, 0);
  answer = true;
  driver->back();
  EXPECT_EQ(quits, 1);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Quit Quillbrook?");
  // Other host calls pass without a question.
  demoClass::ORLPromotion_ShowMoreButton();
  EXPECT_EQ(asked.size(), 2u);
}
