/*
 * Looks up a text by key for the current language, falling back to English and then to an empty
 * text. A lookup first settles the language, from the stored choice or else the device, and writes
 * it to LanguageID. It then fills one static table from the plist if that has not been tried yet,
 * and picks the element by id. The same table remembers which keys were logged. It has no lock, so
 * lookups and resets must not run at the same time.
 */
#include "OrlMultiLanguageString.h"

#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Globals.h"
#include "base/Log.h"
#include "data/PropertyList.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "platform/Platform.h"

// The position is the id, and both the plist arrays and the stored choice rely on it, so
// reordering or inserting a code would shift every later language.
const std::array<std::string_view, kLanguageCount> kLanguageCodes = {
    "ad", "af", "ar", "be", "bg", "bn", "bs", "ca", "cs", "da", "de", "el", "em", "en",
    "eo", "es", "et", "fa", "fi", "fr", "he", "hi", "hr", "hu", "id", "it", "ja", "ka",
    "kn", "ko", "lt", "lv", "mk", "mr", "nl", "no", "pa", "pl", "pt", "px", "ro", "ru",
    "sk", "sl", "sq", "sr", "sv", "ta", "te", "th", "tr", "uk", "ur", "vi", "zh"};

namespace {

// One key's translations; an element that is not a string is kept as absent.
using Translations = std::vector<std::optional<std::string>>;

struct Table {
  bool loaded = false;
  std::unordered_map<std::string, Translations> texts;
  std::unordered_set<std::string> reported;  // keys whose fallback has been logged
};

Table& table() {
  static Table t;
  return t;
}

void load(Table& t) {
  // Set before reading, so a missing or malformed file is tried once and not again on every
  // lookup.
  t.loaded = true;
  std::optional<lumen::PlistValue> file = lumen::PlistValue::fromFile("MultiLanguage.plist");
  if (!file) return;  // the reader has logged why
  if (!file->isDict()) {
    LUMEN_ERROR("MultiLanguage.plist: the root is not a dictionary; texts will be empty");
    return;
  }
  for (const auto& [key, value] : file->entries()) {
    Translations& out = t.texts[key];
    for (const lumen::PlistValue& item : value.items()) {
      if (item.isString()) {
        out.emplace_back(item.asString());
      } else {
        // The empty slot keeps later elements at their own ids; skipping it would move each
        // following language down by one.
        out.emplace_back(std::nullopt);
      }
    }
  }
}

const std::string* element(const Translations& translations, int id) {
  if (id < 0 || static_cast<size_t>(id) >= translations.size()) return nullptr;
  const std::optional<std::string>& text = translations[static_cast<size_t>(id)];
  return text ? &*text : nullptr;
}

}  // namespace

int LanguageIDForCode(std::string_view code) {
  for (int i = 0; i < kLanguageCount; ++i) {
    if (kLanguageCodes[static_cast<size_t>(i)] == code) return i;
  }
  return kEnglishLanguageID;
}

int DeviceLanguageID() {
  return LanguageIDForCode(lumen::Platform::deviceLanguageCode());
}

int ChosenLanguageID() {
  lumen::UserDefault& store = lumen::UserDefault::instance();
  if (store.getBoolForKey(StoreKey::kIsLocalAppLanguage)) {
    // The full int range is let through on purpose: an id such as 99 fails the bounds check in
    // element() and the lookup falls back to English.
    return gameConfig::StoredInteger(StoreKey::kMyMultiLanguageID, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max());
  }
  return DeviceLanguageID();
}

const char* OrlMultiLanguageString(std::string key) {
  LanguageID = ChosenLanguageID();
  Table& t = table();
  if (!t.loaded) load(t);

  // Static, because the returned pointer must outlive the call.
  static const std::string kEmpty;
  auto found = t.texts.find(key);
  if (found != t.texts.end()) {
    if (const std::string* text = element(found->second, LanguageID)) return text->c_str();
  }
  const std::string* english = found != t.texts.end() ? element(found->second, kEnglishLanguageID) : nullptr;
  // insert() reports true only for a key not seen before, which limits the log to one line per
  // key.
  if (t.reported.insert(key).second) {
    if (found == t.texts.end()) {
      LUMEN_WARN("MultiLanguage.plist: no texts for key \"%s\"", key.c_str());
    } else {
      LUMEN_WARN("MultiLanguage.plist: key \"%s\" has no text for language %d; using %s", key.c_str(),
                 LanguageID, english ? "English" : "an empty text");
    }
  }
  return english ? english->c_str() : kEmpty.c_str();
}

void ResetMultiLanguageStrings() {
  table() = Table();
}
