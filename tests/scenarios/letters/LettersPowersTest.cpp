// The powers of the letter levels, the help card and the Back key.

#include "LettersTestSupport.h"
#include "LevelCompleted.h"
#include "PlayareaHelp.h"
#include "ShopScreen_Playarea.h"
#include "scene/ParticleSystem.h"
#include "scene/ProgressTimer.h"

namespace {

// The highlight of a letter is found by a tag made from the letter's x, cut to a whole number,
// times 100: a picture at x 312.7 gives 31200. The tag follows the picture's position, not its
// index, so two letters with the same whole x would share one.
int highlightTagOf(int letter) {
  return static_cast<int>(letters()->letterObjects()[letter - 1]->getPositionX()) * 100;
}
bool highlighted(int letter) {
  return letters()->objectLayer()->getChildByTag(highlightTagOf(letter)) != nullptr;
}

// Power 1 with stock marks the first letter; without stock it opens the shop instead. The name
// level plays one "sparkleshort.mp3" more than the number level in both cases, and only the number
// level sounds the button when the shop opens.
TEST_F(LettersTest, TheHintSoundsDifferInTheTwoModes) {
  struct Case {
    LetterMode mode;
    int stock;
    int sparkles;
    int buttonSounds;
    bool shop;
  };
  for (const Case& c : {Case{LetterMode::Name, 3, 2, 0, false}, Case{LetterMode::Name, 0, 1, 0, true},
                        Case{LetterMode::Number, 3, 1, 0, false}, Case{LetterMode::Number, 0, 0, 1, true}}) {
    store().setIntegerForKey(StoreKey::power(1), c.stock);
    LettersPlayarea* area = start(c.mode, 3);
    // Counted before the tap, so that exactly one new child can be put down to the sparkle. The
    // shop hangs on the play area itself and leaves this count alone.
    const size_t children = area->objectLayer()->getChildrenCount();
    tapPower(1);
    // Reading the effects also empties them, so one copy has to serve both counts below.
    const std::vector<std::string> played = effects();
    const std::string what = std::string(modeName(c.mode)) + " stock " + std::to_string(c.stock);
    EXPECT_EQ(count(played, "sparkleshort.mp3"), c.sparkles) << what;
    EXPECT_EQ(count(played, "Other button.mp3"), c.buttonSounds) << what;
    EXPECT_EQ(findChild<ShopScreen_Playarea>(area, PlayareaFrame::kShopTag) != nullptr, c.shop) << what;
    // An empty stock stays at 0 and does not go negative.
    EXPECT_EQ(gameConfig::getPowerValue(1), c.stock > 0 ? c.stock - 1 : 0) << what;
    // The sparkle sits on the first letter.
    EXPECT_EQ(area->objectLayer()->getChildrenCount(), children + (c.shop ? 0 : 1)) << what;
    bool onFirstLetter = false;
    for (lumen::Node* node : area->objectLayer()->getChildren())
      onFirstLetter = onFirstLetter || (dynamic_cast<lumen::ParticleSystem*>(node) &&
                                        node->getPosition() == area->letterObjects()[0]->getPosition());
    EXPECT_EQ(onFirstLetter, !c.shop) << what;
  }
}

TEST_F(LettersTest, HighlightPowersPulseTwoOrFourLettersWithoutTouchingTheFoundMark) {
  // Each of the four combinations gets a fresh level, since the finds below would otherwise carry
  // over to the next one.
  for (LetterMode mode : {LetterMode::Name, LetterMode::Number}) {
    for (int power : {2, 3}) {
      LettersPlayarea* area = start(mode, 1);
      tapLetter(1);
      driver->wait(0.9);  // letter 1 is found and gone
      const int stock = gameConfig::getPowerValue(power);
      tapPower(power);
      const std::string what = std::string(modeName(mode)) + " power " + std::to_string(power);
      EXPECT_TRUE(area->isPowerRunning()) << what;
      EXPECT_EQ(gameConfig::getPowerValue(power), stock - 1) << what;
      // Letter 1 is already found, so the pulse starts at letter 2: power 2 takes letters 2 and 3,
      // power 3 takes letters 2 to 5. That is the bound `1 + pulsing` in the loops; letters 6 and
      // 7 stay still in either case.
      const int pulsing = power == 2 ? 2 : 4;
      EXPECT_FALSE(highlighted(1)) << what;
      for (int i = 2; i <= 7; ++i) {
        EXPECT_EQ(highlighted(i), i <= 1 + pulsing) << what << " letter " << i;
        EXPECT_EQ(area->letterObjects()[i - 1]->numberOfRunningActions() > 0, i <= 1 + pulsing)
            << what << " " << i;
        // A find turns the picture to rotation 1, so the pulse may change the scale but must leave
        // the rotation at 0.
        EXPECT_EQ(area->letterObjects()[i - 1]->getRotation(), 0) << what;
      }
      // The pulse reaches 1.25 of the scale.
      float largest = 0;
      // A single reading could fall anywhere in the pulse, so the largest scale over 20 frames is
      // taken. The tolerance allows for a peak between two frames.
      for (int f = 0; f < 20; ++f, driver->frames(1))
        largest = std::max(largest, area->letterObjects()[1]->getScaleX());
      EXPECT_NEAR(largest, 1.25f, 0.02f) << what;

      // A letter found while it pulses ends hidden and dark when the power stops.
      tapLetter(2);
      EXPECT_TRUE(area->isFound(2));
      // Outlasts the power. Stopping it must not bring back letter 2, found in the middle of its
      // pulse, while the letters not found return to full size, visible and without highlight.
      driver->wait(10.0);
      EXPECT_FALSE(area->isPowerRunning()) << what;
      EXPECT_FALSE(area->letterObjects()[1]->isVisible()) << what;
      EXPECT_EQ(area->nameLetters()[1]->getColor(), LettersPlayarea::kFoundColour);
      for (int i = 3; i <= 1 + pulsing; ++i) {
        EXPECT_FALSE(highlighted(i)) << what << " letter " << i;
        EXPECT_EQ(area->letterObjects()[i - 1]->numberOfRunningActions(), 0u) << what;
        EXPECT_FLOAT_EQ(area->letterObjects()[i - 1]->getScaleX(), 1) << what;
        EXPECT_TRUE(area->letterObjects()[i - 1]->isVisible()) << what;
      }
    }
  }
}

TEST_F(LettersTest, TheAutomaticFindNeverServesALetterTwice) {
  for (LetterMode mode : {LetterMode::Name, LetterMode::Number}) {
    LettersPlayarea* area = start(mode, 1);
    // A find in the first second pays nothing; from here on each one pays 45.
    driver->wait(1.0);
    const int coins = gameConfig::CurrentCoinValue();
    // Letter 1 is found half a second before the power: still fading, it is not recorded again.
    tapLetter(1);
    // Long enough for the half-second touch rest after a find to end, short enough that the
    // picture is still fading. A visible picture therefore does not mean a letter still to find.
    driver->wait(0.55);
    ASSERT_TRUE(area->letterObjects()[0]->isVisible());
    // Drops the sound of the tap on letter 1, so that the count further down holds the power's own
    // finds only.
    effects();
    tapPower(5);
    const std::string what = modeName(mode);
    EXPECT_FALSE(area->isTouchEnabled()) << what;
    // Every letter still to find is recorded, in letter order.
    const int total = area->lettersInPlay();
    // Slot k holds letter k + 1 because letter 1 is left out. With the name's 11 letters, slots 1
    // to 10 hold letters 2 to 11, although the power serves just four of them.
    for (int k = 1; k < total; ++k)
      EXPECT_EQ(store().getIntegerForKey(StoreKey::superNova(k)), k + 1) << what << " slot " << k;
    // The tapped letter and the first one served, which comes with the tap on the power and not
    // after a delay.
    EXPECT_EQ(area->getFoundCount(), 2) << what;
    driver->wait(6.1);
    EXPECT_EQ(area->getFoundCount(), 5) << what;
    for (int i = 2; i <= 5; ++i) EXPECT_TRUE(area->isFound(i)) << what << " " << i;
    EXPECT_FALSE(area->isFound(6)) << what;
    EXPECT_TRUE(area->isTouchEnabled()) << what;
    EXPECT_EQ(count(effects(), "object tap sparkle.mp3"), 4) << what;
    driver->wait(1.0);
    // The tap on letter 1 and the four served letters pay 45 each, 225 in all, as the reward does
    // not drop before the sixteenth tick.
    EXPECT_EQ(gameConfig::CurrentCoinValue(), coins + 45 + 4 * 45) << what;

    // A letter found by the power cannot be tapped again.
    tapLetter(3);
    EXPECT_EQ(area->getFoundCount(), 5) << what;
  }
}

// Each letter served switches touches off for half a second, as a tap's find does; between the
// steps the pause button works, and pausing holds the remaining steps.
TEST_F(LettersTest, TheAutomaticFindPausesTouchesOnlyAroundEachLetter) {
  for (LetterMode mode : {LetterMode::Name, LetterMode::Number}) {
    const std::string what = modeName(mode);
    LettersPlayarea* area = start(mode, 1);
    driver->wait(1.1);
    tapPower(5);
    EXPECT_FALSE(area->isTouchEnabled()) << what;
    driver->wait(0.55);
    EXPECT_TRUE(area->isTouchEnabled()) << what;
    driver->wait(1.5);  // just past the second step, 2 s after the first
    EXPECT_EQ(area->getFoundCount(), 2) << what;
    EXPECT_FALSE(area->isTouchEnabled()) << what;
    driver->wait(0.55);
    ASSERT_TRUE(area->isTouchEnabled()) << what;
    driver->tap(980, 743);
    ASSERT_NE(area->getChildByTag(PlayareaFrame::kPausePopupTag), nullptr) << what;
    // The pause comes about 2.6 s into the power. Running on for 4 s more would have served all
    // four letters, so a count still at 2 shows that the steps are held.
    driver->wait(4.0);
    EXPECT_EQ(area->getFoundCount(), 2) << what;
  }
}

TEST_F(LettersTest, TheAutomaticFindWithFewerThanFourLettersLeftServesOnlyThose) {
  for (LetterMode mode : {LetterMode::Name, LetterMode::Number}) {
    LettersPlayarea* area = start(mode, 10);
    const int total = area->lettersInPlay();
    // Leaves two letters: the name of case 10 has 7, so 5 are tapped; its number has 10, so 8 are.
    for (int i = 1; i <= total - 2; ++i) tapLetter(i);
    driver->wait(1.0);
    effects();
    tapPower(5);
    driver->wait(6.1);
    const std::string what = modeName(mode);
    EXPECT_EQ(area->getFoundCount(), total) << what;
    // Two sounds for two letters: the steps left over do not serve a found letter again.
    EXPECT_EQ(count(effects(), "object tap sparkle.mp3"), 2) << what;
    driver->wait(2.0);
    EXPECT_NE(findChild<LevelCompleted>(area), nullptr) << what;
    // The end of the power must not switch touches back on once the level is completed.
    EXPECT_FALSE(area->isTouchEnabled()) << what;
  }
}

TEST_F(LettersTest, TheHelpCardHoldsTheClockAndBackLeavesTheLevel) {
  for (LetterMode mode : {LetterMode::Name, LetterMode::Number}) {
    LettersPlayarea* area = start(mode, 5, /*withHelp=*/true);
    const std::string what = modeName(mode);
    auto* card = findChild<PlayareaHelp>(area, LettersPlayarea::kHelpCardTag);
    ASSERT_NE(card, nullptr) << what;
    EXPECT_EQ(card->mode(), static_cast<int>(mode));
    EXPECT_EQ(card->getZOrder(), 50);
    EXPECT_TRUE(stopTimer);
    // The flag is cleared while the card is still open, so leaving now does not bring the card up
    // again next time.
    EXPECT_FALSE(store().getBoolForKey(mode == LetterMode::Name ? StoreKey::kPlayAreaHelpName
                                                                : StoreKey::kPlayAreaHelpNumber));
    const int full = area->hud()->secondsLeft;
    driver->wait(3.05);
    // The clock stands, the reward countdown runs on.
    EXPECT_EQ(area->hud()->secondsLeft, full) << what;
    EXPECT_EQ(area->rewardCountdown(), 42) << what;

    driver->back();
    driver->frames(2);
    // stopTimer outlives the play area. Left set by the card, it would still be set when another
    // level starts.
    EXPECT_FALSE(stopTimer) << what;
    EXPECT_EQ(letters(), nullptr) << what;
  }
}

TEST_F(LettersTest, BackWithThePausePopupOpenResumesPlay) {
  LettersPlayarea* area = start(LetterMode::Number, 2);
  driver->wait(1.1);
  driver->tap(980, 743);
  ASSERT_NE(area->getChildByTag(PlayareaFrame::kPausePopupTag), nullptr);
  // Both values are read with the popup already open. Unlike the help card, the pause holds the
  // reward countdown as well as the clock.
  const int seconds = area->hud()->secondsLeft;
  const int countdown = area->rewardCountdown();
  driver->wait(2.0);
  EXPECT_EQ(area->hud()->secondsLeft, seconds);
  EXPECT_EQ(area->rewardCountdown(), countdown);
  driver->back();
  driver->frames(1);
  // The same play area must still be running: here Back closes the popup only, while with the help
  // card open it leaves the level.
  ASSERT_EQ(letters(), area);
  EXPECT_EQ(area->getChildByTag(PlayareaFrame::kPausePopupTag), nullptr);
  driver->wait(2.0);
  EXPECT_LT(area->rewardCountdown(), countdown);
}

}  // namespace
