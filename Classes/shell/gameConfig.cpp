/*
 * Answers questions about levels and object positions from two plists, and keeps coins, powers and
 * stars in the user-defaults store. Initialize() must run before the configuration queries, which
 * otherwise find nothing and give their zero values. It loads both files, takes pointers to the
 * three mode tables, and then seeds the store, which needs the loaded defaults. Progress values
 * are read through StoredInteger(), which screens what the store holds, and changes are computed
 * from that checked value, written and flushed. The loaded files are shared static state without a
 * lock.
 */
#include "gameConfig.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <set>

#include "base/Log.h"
#include "data/PropertyList.h"
#include "data/UserDefault.h"

using lumen::PlistValue;
using lumen::UserDefault;

namespace {

std::optional<PlistValue> gConfig;
std::optional<PlistValue> gObjectPositions;
// The three mode tables inside gObjectPositions (null when absent).
const PlistValue* gSimpleHiddenObject = nullptr;
// These point into the value held by gObjectPositions and own nothing, so they must be cleared or
// set again whenever it changes.
const PlistValue* gFindByName = nullptr;
const PlistValue* gFindByNumber = nullptr;

// Builds the keys used in both the plists and the store: "Bunch" and 3 give "Bunch3".
std::string numbered(const char* prefix, int n) {
  return prefix + std::to_string(n);
}

// Loads a plist whose root must be a dictionary; anything else counts as missing.
std::optional<PlistValue> loadDictionary(const char* name) {
  std::optional<PlistValue> value = PlistValue::fromFile(name);
  if (value && !value->isDict()) {
    LUMEN_ERROR("%s: the root is not a dictionary; ignoring the file", name);
    return std::nullopt;
  }
  return value;
}

const PlistValue* config() {
  return gConfig ? &*gConfig : nullptr;
}

// Bunch 2, level 5 is found at Bunch_Detail, Bunch2, Level5. An entry there that is not a
// dictionary counts as absent, so callers need only a null check.
const PlistValue* levelDict(int bunch, int level) {
  const PlistValue* root = config();
  if (!root) return nullptr;
  const PlistValue* found =
      root->valueAtPath({"Bunch_Detail", numbered("Bunch", bunch), numbered("Level", level)});
  return found && found->isDict() ? found : nullptr;
}

// Number of entries of a dictionary, 0 when it is absent.
int countOf(const PlistValue* dict) {
  return dict && dict->isDict() ? static_cast<int>(dict->size()) : 0;
}

const PlistValue* table(GameType type) {
  switch (type) {
    case GameType::SimpleHiddenObject:
      return gSimpleHiddenObject;
    case GameType::FindByName:
      return gFindByName;
    case GameType::FindByNumber:
      return gFindByNumber;
  }
  // Reached only by a number cast to GameType that matches no enumerator.
  return nullptr;
}

// Sum of two stored values, held to the int range (a sum past it would wrap).
int saturatingAdd(int a, int b) {
  // Added in a wider type because overflow of a signed int is undefined. With a 32-bit int,
  // 2147483647 plus 1 is held at 2147483647.
  const long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

bool isKnownType(GameType type) {
  return type == GameType::SimpleHiddenObject || type == GameType::FindByName ||
         type == GameType::FindByNumber;
}

}  // namespace

namespace StoreKey {
std::string power(int power) {
  return numbered("Power", power);
}
std::string stars(int bunch, int level) {
  return "StarOfBunchNo" + std::to_string(bunch) + "andLevelNo" + std::to_string(level);
}
std::string superNova(int slot) {
  return numbered("SuperNoveDefaults", slot);
}
}  // namespace StoreKey

void gameConfig::Initialize() {
  // Drops the old tables first, so that a second call whose position file fails to load leaves no
  // pointer into the previous one.
  Unload();
  gConfig = loadDictionary("Config.plist");
  gObjectPositions = loadDictionary("ObjectPosition.plist");
  if (gObjectPositions) {
    // Taken only once the value sits in gObjectPositions, since the pointers refer to its
    // contents.
    gSimpleHiddenObject = gObjectPositions->dictForKey("SimpleHiddenObject");
    gFindByName = gObjectPositions->dictForKey("FindByName");
    gFindByNumber = gObjectPositions->dictForKey("FindByNumber");
  }
  LUMEN_ASSERT(gConfig.has_value(), "dictionary must be not nill");
  // Must follow the loading of Config.plist, which supplies the number of powers and their
  // starting stocks.
  SeedStoreOnFirstLaunch();
}

void gameConfig::Unload() {
  // The pointers go before the value they point into, so none is left dangling.
  gSimpleHiddenObject = gFindByName = gFindByNumber = nullptr;
  gObjectPositions.reset();
  gConfig.reset();
}

bool gameConfig::hasConfiguration() {
  return gConfig.has_value();
}

void gameConfig::SeedStoreOnFirstLaunch() {
  UserDefault& store = UserDefault::instance();
  // The flag is what protects existing progress: without this return every start would set the
  // coins to 0 and the powers to their defaults.
  if (store.getBoolForKey(StoreKey::kFirstLaunchDone)) return;
  store.setIntegerForKey(StoreKey::kCoinValue, 0);
  store.setBoolForKey(StoreKey::kFirstLaunchDone, true);
  // The coins and the flag reach the disk with the first power's flush.
  const PlistValue* defaults = config() ? config()->dictForKey("Default_Power_Details") : nullptr;
  const int powers = totalNoOfPower();
  for (int i = 1; i <= powers; ++i) {
    if (!defaults) break;
    // The same "Power" key names the default in the plist and the stock in the store. With 3
    // default entries, Power1 to Power3 are copied.
    store.setIntegerForKey(StoreKey::power(i), defaults->intForKey(StoreKey::power(i)));
    store.flush();
  }
}

int gameConfig::noOfBunch() {
  return config() ? countOf(config()->dictForKey("Bunch_Detail")) : 0;
}

int gameConfig::noOfLevelInBunch(int bunch) {
  if (!config()) return 0;
  // Counts every entry of the bunch's dictionary, whatever its key, so anything stored beside the
  // levels would raise the number.
  return countOf(config()->valueAtPath({"Bunch_Detail", numbered("Bunch", bunch)}));
}

int gameConfig::timerValueInSeconds(int bunch, int level) {
  const PlistValue* dict = levelDict(bunch, level);
  return dict ? dict->intForKey("Timer_Value_In_Seconds") : 0;
}

bool gameConfig::isLevelWithTimer(int bunch, int level) {
  const PlistValue* dict = levelDict(bunch, level);
  return dict ? dict->boolForKey("Is_Level_With_Timer") : false;
}

int gameConfig::levelCoinValue(int bunch, int level) {
  const PlistValue* dict = levelDict(bunch, level);
  return dict ? dict->intForKey("Level_Coin_Value") : 0;
}

int gameConfig::totalNoOfLevel() {
  // Read from its own key and not added up from the bunches, so the file must keep the two in
  // step.
  return config() ? config()->intForKey("No_Of_Level") : 0;
}

int gameConfig::totalNoOfPower() {
  return config() ? countOf(config()->dictForKey("Default_Power_Details")) : 0;
}

int gameConfig::coinValueOfCustomerTimerLevel(int stage) {
  return config() ? config()->intAtPath({"Coin_Value_Of_Customer", std::to_string(stage)}) : 0;
}

lumen::Point gameConfig::SubLevelPosition(int level) {
  if (!config()) return {};
  const std::string key = std::to_string(level);
  // X and Y lie in separate dictionaries under the same level number: level 4 reads PositionX, 4
  // and PositionY, 4. A coordinate missing from one leaves the other intact.
  return {static_cast<float>(config()->doubleAtPath({"SubLevelPosition", "PositionX", key})),
          static_cast<float>(config()->doubleAtPath({"SubLevelPosition", "PositionY", key}))};
}

bool gameConfig::isViewScrollable() {
  return config() ? config()->boolForKey("ViewScrollable") : false;
}

lumen::Point gameConfig::PositionOfObject(int bunch, int object, GameType type) {
  // A type outside the enumeration gets this marker point, which differs from the (0, 0) of a
  // missing table or key.
  if (!isKnownType(type)) return {555, 5555};
  const PlistValue* tableDict = table(type);
  if (!tableDict) return {};
  const std::string bunchKey = numbered("Bunch", bunch);
  const std::string objectKey = std::to_string(object);
  return {static_cast<float>(tableDict->doubleAtPath({bunchKey, "PositionX", objectKey})),
          static_cast<float>(tableDict->doubleAtPath({bunchKey, "PositionY", objectKey}))};
}

int gameConfig::noOfObjectInBunch(int bunch, GameType type) {
  if (!isKnownType(type)) return 0;
  const PlistValue* tableDict = table(type);
  if (!tableDict) return 0;
  // Only PositionX is counted, so each object needs an entry there even if its x is 0.
  return countOf(tableDict->valueAtPath({numbered("Bunch", bunch), "PositionX"}));
}

// Tells three cases apart: no value gives the fallback silently, an unusable value gives it with a
// log line, and a usable one is clamped. The fallback itself is not clamped, so callers must pass
// one that suits their range.
int gameConfig::StoredInteger(const std::string& key, int low, int high, int fallback) {
  const std::optional<PlistValue> value = UserDefault::instance().valueForKey(key);
  if (!value) return fallback;
  const int64_t n = value->asInteger();
  // Checked in 64 bits before the cast below, which would otherwise change the number. With a
  // 32-bit int, 3000000000 gives the fallback and not `high`, while -5 with a `low` of 0 passes
  // here and is clamped to 0.
  if (!value->isInteger() || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
    // Host callbacks may read the store from their own thread.
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(key).second)
      LUMEN_ERROR("Store: \"%s\" holds %s, not a whole number the game uses; %d is used instead", key.c_str(),
                  value->isInteger() ? "an integer out of range" : value->asString().c_str(), fallback);
    return fallback;
  }
  return std::clamp(static_cast<int>(n), low, high);
}

int gameConfig::CurrentCoinValue() {
  return StoredInteger(StoreKey::kCoinValue, std::numeric_limits<int>::min(),
                       std::numeric_limits<int>::max());
}

void gameConfig::AddCoinValue(int amount) {
  UserDefault& store = UserDefault::instance();
  // The total may go below zero: 5 coins and an amount of -8 store -3. A caller that must not
  // overspend has to compare with CurrentCoinValue() first.
  store.setIntegerForKey(StoreKey::kCoinValue, saturatingAdd(CurrentCoinValue(), amount));
  store.flush();
}

int gameConfig::getPowerValue(int power) {
  // A stock is never negative.
  return StoredInteger(StoreKey::power(power), 0, std::numeric_limits<int>::max());
}

void gameConfig::AddPower(int power, int amount) {
  const int updated = saturatingAdd(getPowerValue(power), amount);
  // Spending down to exactly 0 is allowed. A stock of 2 and an amount of -3 would give -1, so the
  // store stays as it was, and the caller gets no sign of it.
  if (updated < 0) return;
  UserDefault& store = UserDefault::instance();
  store.setIntegerForKey(StoreKey::power(power), updated);
  store.flush();
}

int gameConfig::StarsOfLevel(int bunch, int level) {
  return StoredInteger(StoreKey::stars(bunch, level), std::numeric_limits<int>::min(),
                       std::numeric_limits<int>::max());
}

// Stores the number as given, without a range check or a comparison with the earlier result, so a
// worse replay lowers the stars.
void gameConfig::SetStarsOfLevel(int bunch, int level, int stars) {
  UserDefault& store = UserDefault::instance();
  store.setIntegerForKey(StoreKey::stars(bunch, level), stars);
  store.flush();
}
