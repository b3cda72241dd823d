/*
 * Checks the answers gameConfig gives from two sources: the level configuration, found through the
 * search paths, and the player's store, which holds coins, powers and stars. ShellTest leaves the
 * configuration unloaded and the store empty, so each test calls Initialize before its queries;
 * that call loads the configuration and seeds the store on a first launch. Tests that replace the
 * search path or the store file do so before Initialize. Stored values are checked through the
 * getters and, after a write, in the file through storeOnDisk.
 */
#include <climits>
#include <fstream>
#include <functional>

#include "LevelScreen.h"
#include "ShellTestSupport.h"
#include "data/PropertyList.h"

namespace {

class GameConfigTest : public ShellTest {};

TEST_F(GameConfigTest, AnswersLevelQueriesFromTheConfiguration) {
  gameConfig::Initialize();
  ASSERT_TRUE(gameConfig::hasConfiguration());

  struct Case {
    const char* what;
    // Yes/no queries are cast to int so that one table can hold them all.
    std::function<int()> query;
    int expected;
  };
  const Case cases[] = {
      {"cases", [] { return gameConfig::noOfBunch(); }, 2},
      {"levels of case 1", [] { return gameConfig::noOfLevelInBunch(1); }, 3},
      {"levels of case 2", [] { return gameConfig::noOfLevelInBunch(2); }, 5},
      {"levels of an unknown case", [] { return gameConfig::noOfLevelInBunch(7); }, 0},
      {"clock of 2/3", [] { return gameConfig::timerValueInSeconds(2, 3); }, 95},
      {"clock of a missing level", [] { return gameConfig::timerValueInSeconds(1, 4); }, 0},
      {"2/3 is timed", [] { return int(gameConfig::isLevelWithTimer(2, 3)); }, 1},
      {"3/2 is timed", [] { return int(gameConfig::isLevelWithTimer(3, 2)); }, 0},
      {"coin value of 2/3", [] { return gameConfig::levelCoinValue(2, 3); }, 250},
      {"coin value of 3/2", [] { return gameConfig::levelCoinValue(3, 2); }, 0},
      {"total levels", [] { return gameConfig::totalNoOfLevel(); }, 8},
      {"powers", [] { return gameConfig::totalNoOfPower(); }, 6},
      {"customer stage 1", [] { return gameConfig::coinValueOfCustomerTimerLevel(1); }, 45},
      {"customer stage 3", [] { return gameConfig::coinValueOfCustomerTimerLevel(3); }, 15},
      {"customer stage 4", [] { return gameConfig::coinValueOfCustomerTimerLevel(4); }, 0},
      {"scrollable", [] { return int(gameConfig::isViewScrollable()); }, 1},
  };
  // Cases and levels count from 1, and what is not configured gives 0: case 3 lies beyond the two
  // in the file, so 3/2 reads as untimed and worth 0. The total of 8 is 3 + 5 levels.
  for (const Case& c : cases) EXPECT_EQ(c.query(), c.expected) << c.what;

  EXPECT_EQ(gameConfig::SubLevelPosition(2), lumen::Point(201, 302));
  // Level 5 has an x but no y.
  EXPECT_EQ(gameConfig::SubLevelPosition(5), lumen::Point(502.5f, 0));
  // An unknown level reads as the origin, the same default that fills in a single missing
  // coordinate.
  EXPECT_EQ(gameConfig::SubLevelPosition(9), lumen::Point(0, 0));
}

TEST_F(GameConfigTest, ObjectLayoutsCountXEntriesAndTreatForeignTypesAsOffScreen) {
  gameConfig::Initialize();
  EXPECT_EQ(gameConfig::noOfObjectInBunch(1, GameType::SimpleHiddenObject), 40);
  EXPECT_EQ(gameConfig::PositionOfObject(1, 3, GameType::SimpleHiddenObject), lumen::Point(30.5f, 697));
  // Object 40 has an x but no y: it still counts towards the 40 above, and its y reads as 0.
  EXPECT_EQ(gameConfig::PositionOfObject(1, 40, GameType::SimpleHiddenObject), lumen::Point(400.5f, 0));
  EXPECT_EQ(gameConfig::noOfObjectInBunch(1, GameType::FindByName), 3);
  EXPECT_EQ(gameConfig::PositionOfObject(1, 2, GameType::FindByName), lumen::Point(2, 4));
  // The file has no FindByNumber table and no second case.
  EXPECT_EQ(gameConfig::noOfObjectInBunch(1, GameType::FindByNumber), 0);
  EXPECT_EQ(gameConfig::noOfObjectInBunch(2, GameType::SimpleHiddenObject), 0);

  // A scoped enum has a fixed underlying type, so converting a number without an enumerator is
  // well defined.
  const auto foreign = static_cast<GameType>(3);
  EXPECT_EQ(gameConfig::PositionOfObject(1, 1, foreign), lumen::Point(555, 5555));
  EXPECT_EQ(gameConfig::noOfObjectInBunch(1, foreign), 0);
}

TEST_F(GameConfigTest, MissingOrBrokenConfigurationIsAssertedAndQueriesGiveAbsentResults) {
  // Two rounds that must end alike: the temporary folder holds no configuration, and the "broken"
  // folder holds one that cannot be used.
  for (const std::string& dir : {tempDir_, fixtureDir() + "/broken"}) {
    lumen::FileUtils::instance().setSearchPaths({dir});
    // Drops what the previous round seeded, so that the second round is a first launch too.
    lumen::UserDefault::instance().purge();
    lumen::UserDefault::instance().setStorePath(storePath());
    gameConfig::Initialize();

    EXPECT_FALSE(gameConfig::hasConfiguration()) << dir;
    // The captured log is not cleared between rounds, so the count goes from 1 to 2.
    EXPECT_EQ(logCount("Assert failed: dictionary must be not nill"), dir == tempDir_ ? 1 : 2);
    EXPECT_EQ(gameConfig::noOfBunch(), 0);
    EXPECT_EQ(gameConfig::noOfLevelInBunch(1), 0);
    EXPECT_EQ(gameConfig::timerValueInSeconds(1, 1), 0);
    EXPECT_EQ(gameConfig::totalNoOfPower(), 0);
    EXPECT_EQ(gameConfig::coinValueOfCustomerTimerLevel(1), 0);
    EXPECT_EQ(gameConfig::SubLevelPosition(1), lumen::Point(0, 0));
    // A known type without data gives the origin; the off-screen point is kept for foreign types.
    EXPECT_EQ(gameConfig::PositionOfObject(1, 1, GameType::SimpleHiddenObject), lumen::Point(0, 0));
    // Seeding ran but, with no power to flush after, nothing reached the disk.
    EXPECT_TRUE(lumen::UserDefault::instance().getBoolForKey(StoreKey::kFirstLaunchDone));
    EXPECT_EQ(gameConfig::getPowerValue(1), 0);
    EXPECT_FALSE(std::filesystem::exists(storePath()));
  }
}

TEST_F(GameConfigTest, FirstLaunchSeedsOnceAndReachesTheDisk) {
  gameConfig::Initialize();
  // Powers count from 1, so power i has its default at index i - 1.
  const int defaults[] = {3, 2, 1, 0, 5, 4};
  EXPECT_EQ(gameConfig::CurrentCoinValue(), 0);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(gameConfig::getPowerValue(i), defaults[i - 1]) << "power " << i;

  std::optional<lumen::PlistValue> disk = storeOnDisk();
  ASSERT_TRUE(disk);
  EXPECT_TRUE(disk->boolForKey("isAppFirstTimeLaunched"));
  // The seeded count is 0, so the presence of the key is what shows that it was written.
  EXPECT_TRUE(disk->hasKey("CoinValue"));
  EXPECT_EQ(disk->intForKey("Power5"), 5);

  // The player spends everything; a later launch in a new process does not seed again.
  gameConfig::AddCoinValue(70);
  gameConfig::AddPower(1, -3);
  // Purging and setting the path again stands for a new process: the values must now come from the
  // file. A second seeding would show as 0 coins and 3 of power 1.
  lumen::UserDefault::instance().purge();
  lumen::UserDefault::instance().setStorePath(storePath());
  gameConfig::Initialize();
  EXPECT_EQ(gameConfig::CurrentCoinValue(), 70);
  EXPECT_EQ(gameConfig::getPowerValue(1), 0);
}

TEST_F(GameConfigTest, CoinsAndPowersFollowTheStoreArithmetic) {
  gameConfig::Initialize();
  gameConfig::AddCoinValue(200);
  gameConfig::AddCoinValue(-500);
  // Coins, unlike powers, may go below zero: 200 - 500 = -300.
  EXPECT_EQ(gameConfig::CurrentCoinValue(), -300);
  EXPECT_EQ(storeOnDisk()->intForKey("CoinValue"), -300);

  struct Case {
    int power, amount, expected;
  };
  // Power 4 starts at 0, power 3 at 1.
  const Case cases[] = {{4, -1, 0}, {3, -1, 0}, {3, -1, 0}, {3, 5, 5}, {3, -5, 0}, {2, -3, 2}};
  // The cases run in order on one store, so power 3 goes from 1 to 0, 0, 5 and 0. A change that
  // would take a power below 0 is dropped whole, not cut to fit: power 2 holds 2, and taking 3
  // leaves 2.
  for (const Case& c : cases) {
    gameConfig::AddPower(c.power, c.amount);
    EXPECT_EQ(gameConfig::getPowerValue(c.power), c.expected) << "power " << c.power << " by " << c.amount;
    EXPECT_EQ(storeOnDisk()->intForKey(StoreKey::power(c.power)), c.expected);
  }

  // Sums past the int range stop at its end instead of wrapping round.
  gameConfig::AddCoinValue(INT_MAX);
  // The count was -300, so the first sum still fits, at 2147483347; it is this second one that
  // would pass the end.
  gameConfig::AddCoinValue(INT_MAX);
  EXPECT_EQ(gameConfig::CurrentCoinValue(), INT_MAX);
}

TEST_F(GameConfigTest, StarsAreOverwrittenByEveryCompletion) {
  gameConfig::Initialize();
  EXPECT_EQ(StoreKey::stars(4, 2), "StarOfBunchNo4andLevelNo2");
  EXPECT_EQ(gameConfig::StarsOfLevel(4, 2), 0);
  gameConfig::SetStarsOfLevel(4, 2, 2);
  gameConfig::SetStarsOfLevel(4, 2, 1);
  // The last result counts, not the best: 1 replaces 2.
  EXPECT_EQ(gameConfig::StarsOfLevel(4, 2), 1);
  EXPECT_EQ(storeOnDisk()->intForKey("StarOfBunchNo4andLevelNo2"), 1);
  // The key holds the case before the level, so 2/4 does not share the entry of 4/2.
  EXPECT_EQ(gameConfig::StarsOfLevel(2, 4), 0);
}

// A store edited by hand or by another program: values are checked where the game reads them.
TEST_F(GameConfigTest, StoredValuesAreCheckedWhereTheyAreRead) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // store is pointed at it. The first-launch key is true to keep Initialize from seeding defaults
  // over these values.
  std::ofstream(storePath()) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>isAppFirstTimeLaunched</key><true/>
<key>CoinValue</key><integer>9223372036854775807</integer>
<key>Power1</key><date>2024-05-01T12:00:00Z</date>
<key>Power2</key><integer>-5</integer>
<key>Power3</key><string>7</string>
<key>Power4</key><integer>2</integer>
<key>StarOfBunchNo1andLevelNo1</key><integer>2147483647</integer>
<key>StarOfBunchNo1andLevelNo2</key><integer>2147483647</integer>
<key>StarOfBunchNo1andLevelNo3</key><integer>2147483647</integer>
<key>StarOfBunchNo2andLevelNo1</key><integer>3</integer>
<key>StarOfBunchNo2andLevelNo2</key><integer>3</integer>
<key>StarOfBunchNo2andLevelNo3</key><integer>3</integer>
<key>StarOfBunchNo2andLevelNo4</key><integer>3</integer>
<key>StarOfBunchNo2andLevelNo5</key><integer>2</integer>
<key>StarOfBunchNo9andLevelNo1</key><integer>-2147483648</integer>
<key>StarOfBunchNo9andLevelNo2</key><real>2.5</real>
</dict></plist>)";
  lumen::UserDefault::instance().setStorePath(storePath());
  gameConfig::Initialize();

  const struct {
    const char* what;
    std::function<int64_t()> read;
    // 64 bits wide, because the total of case 1 is 3 * 2147483647 = 6442450941, past the int
    // range.
    int64_t expected;
  } cases[] = {
      {"a 64-bit coin count", [] { return gameConfig::CurrentCoinValue(); }, 0},
      {"a date as a power", [] { return gameConfig::getPowerValue(1); }, 0},
      {"a negative power", [] { return gameConfig::getPowerValue(2); }, 0},
      {"a text as a power", [] { return gameConfig::getPowerValue(3); }, 0},
      {"a good power", [] { return gameConfig::getPowerValue(4); }, 2},
      {"the largest int as stars", [] { return gameConfig::StarsOfLevel(1, 1); }, 2147483647},
      {"the smallest int as stars", [] { return gameConfig::StarsOfLevel(9, 1); }, -2147483648},
      {"a real as stars", [] { return gameConfig::StarsOfLevel(9, 2); }, 0},
      // Stars that are no star count still add up, in a total that does not overflow.
      {"a case of huge stars", [] { return LevelScreen::CaseStarTotal(1); }, int64_t{3} * 2147483647},
      {"a won case", [] { return LevelScreen::CaseStarTotal(2); }, 14},
  };
  // Case 2 adds up its five levels: 3 + 3 + 3 + 3 + 2 = 14. Case 9 is not in the configuration,
  // yet its stars are read, since StarsOfLevel goes by the store key.
  for (const auto& c : cases) {
    EXPECT_EQ(c.read(), c.expected) << c.what;
    EXPECT_EQ(c.read(), c.expected) << c.what << ", read again";
  }
  // One line for each key of the wrong kind, however often it is read.
  for (const char* key : {"\"CoinValue\"", "\"Power1\"", "\"Power3\"", "\"StarOfBunchNo9andLevelNo2\""})
    EXPECT_EQ(logCount(key), 1) << key;
  // -5 is an integer that fits, so it is of the right kind: it reads as 0 because of its sign, and
  // without a log line.
  EXPECT_EQ(logCount("\"Power2\""), 0);
}

}  // namespace
