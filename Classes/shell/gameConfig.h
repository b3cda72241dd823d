#pragma once
// Level configuration, object layouts and the player's progress store.
//
// "Config.plist" and "ObjectPosition.plist" are loaded once by Initialize() and kept for the process.
// Every query gives 0, 0.0, false or the point (0, 0) when a file, dictionary or key on its path is
// absent. Coins, powers and stars live in the user-defaults store; every write is flushed at once.

#include <string>

#include "base/Geometry.h"

// The three tables of "ObjectPosition.plist".
enum class GameType { SimpleHiddenObject = 0, FindByName = 1, FindByNumber = 2 };

// Store keys (user-defaults store). Format keys take decimal numbers starting at 1.
namespace StoreKey {
inline constexpr const char* kFirstLaunchDone = "isAppFirstTimeLaunched";
inline constexpr const char* kCoinValue = "CoinValue";
inline constexpr const char* kHelpLayerFirstTime = "HelpLayerFirstTime";
inline constexpr const char* kPlayAreaHelpGrid = "PlayAreaHelpGrid";
inline constexpr const char* kPlayAreaHelpName = "PlayAreaHelpName";
inline constexpr const char* kPlayAreaHelpNumber = "PlayAreaHelpNumber";
inline constexpr const char* kIsLocalAppLanguage = "IsLocalAppLanguage";
inline constexpr const char* kMyMultiLanguageID = "MyMultiLanguageID";
inline constexpr const char* kIsAdColonyAdAvailable = "isAdColonyAdAvailable";
// "Power%d": stock of power i.
std::string power(int power);
// "StarOfBunchNo%dandLevelNo%d": stars of the last completion of a level, 0 when never completed.
std::string stars(int bunch, int level);
// "SuperNoveDefaults%d": object recorded in slot k by the latest automatic find.
std::string superNova(int slot);
}  // namespace StoreKey

class gameConfig {
 public:
  gameConfig() = delete;

  // Loads both files (again, if called twice) and seeds the store on the first launch.
  static void Initialize();

  // Level configuration.
  static int noOfBunch();
  static int noOfLevelInBunch(int bunch);
  static int timerValueInSeconds(int bunch, int level);
  static bool isLevelWithTimer(int bunch, int level);
  static int levelCoinValue(int bunch, int level);
  static int totalNoOfLevel();
  static int totalNoOfPower();
  static int coinValueOfCustomerTimerLevel(int stage);
  static lumen::Point SubLevelPosition(int level);
  static bool isViewScrollable();

  // Object layouts. A type outside the enumeration gives (555, 5555) and 0.
  static lumen::Point PositionOfObject(int bunch, int object, GameType type);
  static int noOfObjectInBunch(int bunch, GameType type);

  // Coins and powers.
  static int CurrentCoinValue();
  // Adds (or, when negative, spends) coins without bounds; flushes.
  static void AddCoinValue(int amount);
  static int getPowerValue(int power);
  // Changes a power's stock and flushes, unless the stock would become negative (then nothing happens).
  static void AddPower(int power, int amount);

  // Stars of a level (0 when never completed) as stored; callers treat values outside 0..3 as the
  // screens' "any other value". Storing overwrites the previous value and flushes.
  static int StarsOfLevel(int bunch, int level);
  static void SetStarsOfLevel(int bunch, int level, int stars);

  // An integer the game keeps in the store, checked where it is read: a value of another kind (a
  // date, a text, a real) or an integer beyond the int range is logged once per key and reads as
  // `fallback`; an integer outside [low, high] is held to it.
  static int StoredInteger(const std::string& key, int low, int high, int fallback = 0);

  // Whether Initialize() found a configuration dictionary.
  static bool hasConfiguration();
  // Forgets the loaded files (tests start each case from a clean slate).
  static void Unload();

 private:
  static void SeedStoreOnFirstLaunch();
};
