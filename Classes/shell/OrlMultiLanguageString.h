#pragma once
// Localized text by key in the current language, and the language id table.
//
// Language ids are positions in a fixed list of 55 two-letter codes; 13 (English) is the default.
// "MultiLanguage.plist" maps each text key to an array of 55 strings in id order. It is read once,
// on the first lookup, and answered from memory afterwards.

#include <array>
#include <string>
#include <string_view>

inline constexpr int kLanguageCount = 55;
inline constexpr int kEnglishLanguageID = 13;

// The language codes in id order.
extern const std::array<std::string_view, kLanguageCount> kLanguageCodes;

// The id of an exact, case-sensitive code match; 13 for any other code ("fr_FR", "xx", "").
int LanguageIDForCode(std::string_view code);
// The device language's id.
int DeviceLanguageID();
// The player's stored choice when there is one, else the device language's id.
int ChosenLanguageID();

// Text of `key` in the current language. Refreshes LanguageID (the stored choice, else the device
// language) on every call. When the key, its array or the element for LanguageID is missing or not
// a string, gives the English text when there is one and an empty text otherwise, logging once
// per key. The text stays valid for the rest of the process.
const char* OrlMultiLanguageString(std::string key);

// Forgets the parsed translations (and which keys were reported), so the next lookup reads the
// file again. For tests that switch content folders.
void ResetMultiLanguageStrings();
