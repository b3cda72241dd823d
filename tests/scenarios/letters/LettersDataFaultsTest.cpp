// Letter tables that disagree with the words: the fixture (tests/fixtures/letters) lists 9 name
// letters for case 10 (whose name has 7) and 6 digits (of 10); case 11 has tables but no word.

#include "LettersTestSupport.h"
#include "LevelCompleted.h"
#include "LevelFailed.h"

namespace {

class LettersDataFaultsTest : public LettersTest {
 protected:
  std::vector<std::string> extraContent() const override {
    return {std::string(QB_SOURCE_DIR) + "/tests/fixtures/letters"};
  }

  int errorLinesAbout(const std::string& needle) const {
    int n = 0;
    for (size_t i = 0; i < creationEvents.size(); ++i)
      if (creationEvents[i]["kind"].asString() == "log" &&
          creationEvents[i]["text"].asString().find(needle) != std::string::npos)
        ++n;
    return n;
  }
};

TEST_F(LettersDataFaultsTest, OnlyLettersOfTheWordArePlayed) {
  struct Case {
    LetterMode mode;
    int bunch;
    int tableLetters;
    std::string inPlay;
    std::string logged;
  };
  for (const Case& c : {Case{LetterMode::Name, 10, 9, "IDAKANE", "table lists 9"},
                        Case{LetterMode::Number, 10, 6, "254769", "table lists 6"},
                        Case{LetterMode::Name, 11, 4, "", "cannot be completed"},
                        Case{LetterMode::Number, 11, 10, "", "cannot be completed"}}) {
    const std::string what = std::string(modeName(c.mode)) + " case " + std::to_string(c.bunch);
    LettersPlayarea* area = start(c.mode, c.bunch);
    ASSERT_NE(area, nullptr) << what;
    EXPECT_EQ(area->letterCount(), c.tableLetters) << what;
    EXPECT_EQ(errorLinesAbout(c.logged), 1) << what;
    EXPECT_EQ(area->word(), c.inPlay) << what;
    EXPECT_EQ(ObjectToFind, static_cast<int>(c.inPlay.size())) << what;
    ASSERT_EQ(area->letterObjects().size(), c.inPlay.size()) << what;
    ASSERT_EQ(area->nameLetters().size(), c.inPlay.size()) << what;
    for (size_t i = 0; i < c.inPlay.size(); ++i)
      EXPECT_EQ(area->nameLetters()[i]->getString(), std::string(1, c.inPlay[i])) << what;
    // Table entries beyond the word have no picture in the scene.
    EXPECT_EQ(area->objectLayer()->getChildByTag(static_cast<int>(c.inPlay.size()) + 1), nullptr) << what;
    if (c.inPlay.empty()) continue;

    for (int i = 1; i <= static_cast<int>(c.inPlay.size()); ++i) tapLetter(i);
    EXPECT_EQ(area->getFoundCount(), static_cast<int>(c.inPlay.size())) << what;
    driver->wait(2.1);
    EXPECT_NE(findChild<LevelCompleted>(area), nullptr) << what;
  }
}

// With nothing to find, nothing completes the level: it fails on the clock and stores no stars, so
// the next level stays locked.
TEST_F(LettersDataFaultsTest, ALevelWithoutLettersPlaysOnUntilTheClockRunsOut) {
  for (LetterMode mode : {LetterMode::Name, LetterMode::Number}) {
    const std::string what = modeName(mode);
    LettersPlayarea* area = start(mode, 11);
    ASSERT_NE(area, nullptr) << what;
    const int coins = gameConfig::CurrentCoinValue();
    driver->wait(5.0);
    EXPECT_EQ(findChild<LevelCompleted>(area), nullptr) << what;
    EXPECT_EQ(findChild<LevelFailed>(area), nullptr) << what;
    area->hud()->secondsLeft = 2;
    driver->wait(2.5);
    EXPECT_EQ(findChild<LevelCompleted>(area), nullptr) << what;
    EXPECT_NE(findChild<LevelFailed>(area), nullptr) << what;
    EXPECT_EQ(gameConfig::StarsOfLevel(11, static_cast<int>(mode)), 0) << what;
    EXPECT_EQ(gameConfig::CurrentCoinValue(), coins) << what;
    // Said once, when the level was built.
    for (const lumen::Json& event : takeEvents("log"))
      EXPECT_EQ(event["text"].asString().find("cannot be completed"), std::string::npos) << what;
  }
}

}  // namespace
