// The letter levels: building, the layouts of the name and the number, finds, the reward countdown
// and completion.

#include <string_view>

#include "CaseWords.h"
#include "LettersTestSupport.h"
#include "LevelCompleted.h"
#include "NodeFactory.h"
#include "TouchHandlingLayer.h"

namespace {

using lumen::Vec2;

bool sameColour(lumen::Color3B a, lumen::Color3B b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// An untagged sprite of the object layer standing at `point`.
bool decoyAt(LettersPlayarea* area, Vec2 point) {
  for (lumen::Node* node : area->objectLayer()->getChildren())
    if (dynamic_cast<lumen::Sprite*>(node) && node->getTag() == lumen::kNodeTagInvalid &&
        node->getPosition() == point)
      return true;
  return false;
}

// The box of a label or letter in the play area's space.
lumen::Rect boxOnScreen(lumen::Node* node) {
  lumen::Rect box = node->getBoundingBox();
  const Vec2 origin = node->getParent()->convertToWorldSpace(box.origin);
  return lumen::Rect(origin.x, origin.y, box.size.width, box.size.height);
}

TEST_F(LettersTest, TheNameLevelIsBuiltFromItsTablesAndItsName) {
  LettersPlayarea* area = start(LetterMode::Name, 1);
  ASSERT_NE(dynamic_cast<FindByName*>(area), nullptr);
  EXPECT_EQ(HUDLayerr_Name.get(), area->hud());
  EXPECT_EQ(ObjectToFind, 11);
  EXPECT_EQ(area->letterCount(), 11);
  EXPECT_NE(findChild<TouchHandlingLayer>(area), nullptr);
  EXPECT_EQ(area->reward(), 0);
  EXPECT_EQ(area->rewardCountdown(), 45);

  // Every object of the case is drawn as an untagged decoy.
  ASSERT_GT(area->decoyCount(), 15);
  for (int i = 1; i <= area->decoyCount(); ++i)
    EXPECT_TRUE(decoyAt(area, gameConfig::PositionOfObject(1, i, GameType::SimpleHiddenObject)))
        << "decoy " << i;

  // The letters: tagged pictures at their table points, and the name's labels at the case's layout.
  const casewords::CaseName& name = *casewords::nameOfCase(1);
  ASSERT_EQ(area->letterObjects().size(), 11u);
  ASSERT_EQ(area->nameLetters().size(), 11u);
  for (int i = 1; i <= 11; ++i) {
    lumen::Sprite* letter = area->letterObjects()[i - 1];
    EXPECT_EQ(area->objectLayer()->getChildByTag(i), letter);
    EXPECT_EQ(letter->getPosition(), gameConfig::PositionOfObject(1, i, GameType::FindByName));
    EXPECT_EQ(letter->getRotation(), 0);
    lumen::Label* label = area->nameLetters()[i - 1];
    EXPECT_EQ(label->getString(), std::string(1, name.text[i - 1]));
    EXPECT_EQ(label->getParent(), area);
    EXPECT_EQ(label->getZOrder(), 11);
    EXPECT_TRUE(sameColour(label->getColor(), lumen::Color3B(255, 255, 255)));
    EXPECT_EQ(label->getFontSize(), (i == 1 || i == 6) ? 110 : 50) << i;
    EXPECT_EQ(label->getPosition(), Vec2(name.points[i - 1].x, name.points[i - 1].y)) << i;
  }
  ASSERT_NE(area->caseFigure(), nullptr);
  EXPECT_EQ(area->caseFigure()->getParent(), area->objectLayer());
  EXPECT_EQ(area->caseFigure()->getPosition(), Vec2(495, 249));
}

TEST_F(LettersTest, EachModeReportsItsScreenView) {
  // Nothing listens there: only the request matters.
  setenv("QUILLBROOK_ANALYTICS_URL", "http://127.0.0.1:9/collect", 1);
  for (LetterMode mode : {LetterMode::Name, LetterMode::Number}) {
    start(mode, 2);
    const std::string screen = mode == LetterMode::Name ? "Quillbrook_FindByName" : "Quillbrook_FindByNumber";
    int views = 0;
    for (size_t i = 0; i < creationEvents.size(); ++i)
      if (creationEvents[i]["kind"].asString() == "http" && !creationEvents[i].has("status") &&
          creationEvents[i]["url"].asString().find(screen) != std::string::npos)
        ++views;
    EXPECT_EQ(views, 1) << screen;
  }
  unsetenv("QUILLBROOK_ANALYTICS_URL");
}

TEST_F(LettersTest, TheNumberIsLaidOutInTwoRowsOfFive) {
  LettersPlayarea* area = start(LetterMode::Number, 1);
  ASSERT_NE(dynamic_cast<FindByNumber*>(area), nullptr);
  EXPECT_EQ(HUDLayerr_Number.get(), area->hud());
  EXPECT_EQ(ObjectToFind, 10);
  EXPECT_EQ(findChild<TouchHandlingLayer>(area), nullptr);

  const std::string_view number = "8735941260";
  ASSERT_EQ(area->word(), number);
  ASSERT_EQ(area->nameLetters().size(), 10u);
  for (int i = 1; i <= 10; ++i) {
    lumen::Label* label = area->nameLetters()[i - 1];
    EXPECT_EQ(label->getString(), std::string(1, number[i - 1]));
    EXPECT_TRUE(sameColour(label->getColor(), kCream));
    EXPECT_EQ(label->getFontSize(), 50);
    EXPECT_EQ(label->getPositionY(), i <= 5 ? 512 : 452) << i;
    if (i == 1 || i == 6) {
      EXPECT_EQ(label->getPositionX(), 50) << i;
      continue;
    }
    // One label width right of the digit before; 1.3 widths after a "1" (digit 7 of this number).
    lumen::Label* previous = area->nameLetters()[i - 2];
    const float step = previous->getContentSize().width * (number[i - 2] == '1' ? 1.3f : 1.0f);
    ASSERT_GT(previous->getContentSize().width, 0) << i;
    EXPECT_FLOAT_EQ(label->getPositionX(), previous->getPositionX() + step) << i;
  }
}

// The word fits the left column of every case, in both modes, and covers none of the letters hidden
// in the scene.
TEST_F(LettersTest, TheWordStaysInTheLeftColumnClearOfTheHiddenLetters) {
  for (LetterMode mode : {LetterMode::Name, LetterMode::Number}) {
    for (int bunch = 1; bunch <= casewords::kCaseCount; ++bunch) {
      LettersPlayarea* area = start(mode, bunch);
      ASSERT_NE(area, nullptr);
      ASSERT_EQ(area->lettersInPlay(), static_cast<int>(area->word().size()));
      for (lumen::Label* label : area->nameLetters()) {
        const lumen::Rect box = boxOnScreen(label);
        // Case 10's large initial "I" stands at x 29.67; its box (not its glyph) reaches just past the edge.
        EXPECT_GT(box.getMinX(), -2) << modeName(mode) << " case " << bunch << " " << label->getString();
        EXPECT_LE(box.getMaxX(), 250) << modeName(mode) << " case " << bunch << " " << label->getString();
        for (size_t i = 0; i < area->letterObjects().size(); ++i)
          EXPECT_FALSE(box.intersectsRect(boxOnScreen(area->letterObjects()[i])))
              << modeName(mode) << " case " << bunch << ": label " << label->getString() << " covers letter "
              << i + 1;
      }
    }
  }
}

TEST_F(LettersTest, OnlyLetterPicturesCanBeFoundAndEachOnlyOnce) {
  for (LetterMode mode : {LetterMode::Name, LetterMode::Number}) {
    LettersPlayarea* area = start(mode, 1);
    // A decoy that no letter overlaps.
    Vec2 decoy;
    bool clear = false;
    for (int i = 1; i <= area->decoyCount() && !clear; ++i) {
      decoy = gameConfig::PositionOfObject(1, i, GameType::SimpleHiddenObject);
      clear = decoy.y > 260 && decoy.y < 700;
      for (lumen::Sprite* letter : area->letterObjects())
        clear = clear && !letter->getBoundingBox().containsPoint(decoy);
    }
    ASSERT_TRUE(clear);
    driver->tap(decoy.x, decoy.y);
    EXPECT_EQ(area->getFoundCount(), 0) << modeName(mode);
    EXPECT_EQ(count(effects(), "object tap sparkle.mp3"), 0);

    tapLetter(3);
    EXPECT_EQ(area->getFoundCount(), 1) << modeName(mode);
    EXPECT_TRUE(area->isFound(3));
    EXPECT_EQ(area->letterObjects()[2]->getRotation(), 1);
    EXPECT_TRUE(sameColour(area->nameLetters()[2]->getColor(), LettersPlayarea::kFoundColour));
    EXPECT_EQ(count(effects(), "object tap sparkle.mp3"), 1);
    // Touches rest for half a second; the picture fades away.
    EXPECT_FALSE(area->isTouchEnabled());
    driver->wait(0.55);
    EXPECT_TRUE(area->isTouchEnabled());
    driver->wait(0.3);
    EXPECT_FALSE(area->letterObjects()[2]->isVisible());
    const std::string counter = area->hud()->clientsLabel->getString();
    EXPECT_NE(counter.find(mode == LetterMode::Name ? "1/11" : "1/10"), std::string::npos) << counter;

    tapLetter(3);
    EXPECT_EQ(area->getFoundCount(), 1) << modeName(mode);
    EXPECT_EQ(count(effects(), "object tap sparkle.mp3"), 0);
    EXPECT_FALSE(area->isFound(4));
  }
}

TEST_F(LettersTest, TheTwoSevensOfCaseSevenAreSeparateDigits) {
  LettersPlayarea* area = start(LetterMode::Number, 7);
  ASSERT_EQ(area->word(), "9732745601");
  EXPECT_EQ(area->nameLetters()[1]->getString(), "7");
  EXPECT_EQ(area->nameLetters()[4]->getString(), "7");
  tapLetter(2);
  EXPECT_TRUE(area->isFound(2));
  EXPECT_FALSE(area->isFound(5));
  EXPECT_TRUE(sameColour(area->nameLetters()[4]->getColor(), kCream));
  tapLetter(5);
  EXPECT_TRUE(area->isFound(5));
  EXPECT_EQ(area->getFoundCount(), 2);
}

TEST_F(LettersTest, TheRewardFallsWithTheLevelCountdown) {
  LettersPlayarea* area = start(LetterMode::Name, 2);
  // A find in the first second pays nothing.
  const int coins = gameConfig::CurrentCoinValue();
  tapLetter(1);
  driver->wait(1.05);
  EXPECT_EQ(gameConfig::CurrentCoinValue(), coins);
  EXPECT_EQ(area->getLevelCoins(), 0);

  // Each reward level of the configuration (45, 30, 15) is also the countdown value at which the
  // next lower one takes over; the countdown goes on below zero.
  struct Band {
    int ticks;
    int reward;
  };
  int ticks = 1;
  for (const Band& band :
       {Band{1, 45}, Band{15, 45}, Band{16, 30}, Band{30, 30}, Band{31, 15}, Band{50, 15}}) {
    driver->wait(band.ticks - ticks);
    ticks = band.ticks;
    EXPECT_EQ(area->rewardCountdown(), 45 - band.ticks);
    EXPECT_EQ(area->reward(), band.reward) << band.ticks << " ticks";
  }
  // A find pays the reward of the moment.
  tapLetter(2);
  driver->wait(1.05);
  EXPECT_EQ(gameConfig::CurrentCoinValue(), coins + 15);
  EXPECT_EQ(area->getLevelCoins(), 15);
}

TEST_F(LettersTest, CaseTenCompletesAfterSevenFindsWithTwoStarsAtMost) {
  LettersPlayarea* area = start(LetterMode::Name, 10);
  ASSERT_EQ(area->lettersInPlay(), 7);
  driver->wait(1.0);  // every find now pays the full 45
  for (int i = 1; i <= 6; ++i) tapLetter(i);
  driver->wait(2.5);
  EXPECT_EQ(findChild<LevelCompleted>(area), nullptr);
  tapLetter(7);
  EXPECT_EQ(area->getFoundCount(), 7);
  driver->wait(1.0);  // the coin lands
  EXPECT_EQ(findChild<LevelCompleted>(area), nullptr);
  driver->wait(1.05);
  ASSERT_NE(findChild<LevelCompleted>(area), nullptr);
  // Seven full rewards (315) are more than six but not more than ten of the fifteen (675) the
  // grading counts.
  EXPECT_EQ(area->getLevelCoins(), 7 * 45);
  EXPECT_EQ(gameConfig::StarsOfLevel(10, 3), 2);
}

TEST_F(LettersTest, TheNumberLevelCompletesAfterItsTenthDigit) {
  LettersPlayarea* area = start(LetterMode::Number, 4);
  for (int i = 1; i <= 10; ++i) tapLetter(i);
  EXPECT_EQ(area->getFoundCount(), 10);
  driver->wait(2.1);
  ASSERT_NE(findChild<LevelCompleted>(area), nullptr);
  EXPECT_GE(gameConfig::StarsOfLevel(4, 4), 1);
  EXPECT_LE(gameConfig::StarsOfLevel(4, 4), 2);
}

}  // namespace
