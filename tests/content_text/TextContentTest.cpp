// The generated translation files: structure, completeness, and agreement with the game's code.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>

#include "CaseWords.h"
#include "TextTables.h"
#include "data/PropertyList.h"

namespace {

// The tests compare two sides: the property lists in the content directory, and the text sources
// under the source tree that they should agree with.
const std::string kContent = QB_CONTENT_DIR;
const std::string kTextSources = std::string(QB_SOURCE_DIR) + "/content/text";

// The game's language id table.
const std::vector<std::string> kCodes = {"ad", "af", "ar", "be", "bg", "bn", "bs", "ca", "cs", "da", "de",
                                         "el", "em", "en", "eo", "es", "et", "fa", "fi", "fr", "he", "hi",
                                         "hr", "hu", "id", "it", "ja", "ka", "kn", "ko", "lt", "lv", "mk",
                                         "mr", "nl", "no", "pa", "pl", "pt", "px", "ro", "ru", "sk", "sl",
                                         "sq", "sr", "sv", "ta", "te", "th", "tr", "uk", "ur", "vi", "zh"};

// Reads the sources afresh for each calling test. Reader errors become non-fatal failures, because
// gtest's ASSERT macros cannot be used in a function that returns a value; the test is marked
// failed but goes on with what was read.
qb::text::Sources sources() {
  std::vector<std::string> errors;
  qb::text::Sources s = qb::text::readSources(kTextSources, errors);
  for (const std::string& e : errors) ADD_FAILURE() << e;
  return s;
}

// A missing or unparsable file records a failure and yields a dictionary in its place, so the
// caller always gets a value to query and its own assertions decide whether to stop.
lumen::PlistValue plist(const std::string& name) {
  std::string error;
  auto text = qb::text::readFile(kContent + "/" + name);
  if (!text) {
    ADD_FAILURE() << name << " is missing from " << kContent;
    return lumen::PlistValue::makeDict();
  }
  auto v = lumen::PlistValue::fromString(*text, &error);
  if (!v) {
    ADD_FAILURE() << name << ": " << error;
    return lumen::PlistValue::makeDict();
  }
  return *v;
}

// A null array, as for an absent key, gives an empty list, which callers catch with their size
// assertions before they index it.
std::vector<std::string> strings(const lumen::PlistValue* array) {
  std::vector<std::string> out;
  if (!array) return out;
  for (const lumen::PlistValue& v : array->items()) {
    // A wrong type is reported but an entry is still appended, so later texts keep their
    // positions, which are the language ids.
    EXPECT_TRUE(v.isString());
    out.push_back(v.asString());
  }
  return out;
}

// Keeps the first byte and lowers the rest, so "SMITH" becomes "Smith". Suited to single words: a
// second word would lose its capital too.
std::string titleCase(std::string_view upper) {
  std::string s(upper);
  // Starting at 1 leaves the initial alone and makes an empty string pass through. The cast to
  // unsigned char is needed because tolower is undefined for negative values other than EOF.
  for (size_t i = 1; i < s.size(); ++i)
    s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  return s;
}

}  // namespace

TEST(LanguageTable, FollowsTheGameIdsAndIsWhatTheListShows) {
  qb::text::Sources src = sources();
  // Fatal, since the loop below indexes the languages by positions in kCodes.
  ASSERT_EQ(src.languages.size(), kCodes.size());
  for (size_t i = 0; i < kCodes.size(); ++i) EXPECT_EQ(src.languages[i].code, kCodes[i]) << "id " << i;

  lumen::PlistValue names = plist("LanguageName.plist");
  std::vector<std::string> shown = strings(names.arrayForKey("Name"));
  std::vector<std::string> codes = strings(names.arrayForKey("LanguageCode"));
  // Both lengths must hold before the loop indexes the two arrays side by side; position i in each
  // belongs to language id i.
  ASSERT_EQ(shown.size(), 55u);
  ASSERT_EQ(codes.size(), 55u);
  for (size_t i = 0; i < 55; ++i) {
    EXPECT_EQ(codes[i], kCodes[i]);
    EXPECT_EQ(shown[i], src.languages[i].name);
    EXPECT_FALSE(shown[i].empty());
  }
}

TEST(LanguageTable, EveryLanguageIsWrittenInItsOwnFile) {
  qb::text::Sources src = sources();
  for (const qb::text::Language& l : src.languages) {
    // The story test skips languages that are not complete, so this check keeps such a skip from
    // hiding a missing translation.
    EXPECT_TRUE(l.complete) << l.code;
    // British English shares the English file; every other language has texts of its own.
    EXPECT_EQ(l.source, l.code == "em" ? std::string("en") : l.code) << l.code;
  }
}

TEST(Translations, EveryKeyHasFiftyFiveTextsInIdOrder) {
  qb::text::Sources src = sources();
  lumen::PlistValue texts = plist("MultiLanguage.plist");
  ASSERT_TRUE(texts.isDict());
  // Compares the whole key lists, so a key that exists on one side only fails in either direction.
  EXPECT_EQ(texts.keys(), src.keys);
  for (const std::string& key : src.keys) {
    std::vector<std::string> row = strings(texts.arrayForKey(key));
    // An absent key arrives here as 0 texts. Being fatal, this protects the index 13 below, but it
    // also ends the test at the first bad key.
    ASSERT_EQ(row.size(), 55u) << key;
    for (size_t id = 0; id < row.size(); ++id) {
      EXPECT_FALSE(row[id].empty()) << key << " id " << id;
      // Texts reach labels and format arguments; a stray conversion would be read as one.
      EXPECT_EQ(row[id].find('%'), std::string::npos) << key << " id " << id;
      // The position in the row picks the language from the sources, so this relies on the order
      // that the LanguageTable test checks against kCodes.
      EXPECT_EQ(row[id], src.text(src.languages[id], key)) << key << " id " << id;
    }
    // Ids count from 0, which puts "en" at 13 in kCodes. This reads the English file directly, so
    // it does not depend on the order of src.languages.
    EXPECT_EQ(row[13], src.files.at("en").texts.at(key)) << "id 13 is English";
  }
}

// A text may read as in English only where the language really writes it so: the game's name in
// Latin letters, "OK", and words spelt alike. Anything else left in English is an untranslated text.
TEST(Translations, NoLanguageLeavesATextInEnglish) {
  // These sets hold keys, not translated texts.
  const std::set<std::string> name = {"QUILLBROOK"}, nameOk = {"QUILLBROOK", "Ok"}, ok = {"Ok"};
  // A language without an entry, such as "ar", may share no text with English. One listed with the
  // name alone, such as "hr", must still have its own text for "Ok".
  const std::map<std::string, std::set<std::string>> sameAsEnglish = {{"af", nameOk},
                                                                      {"be", ok},
                                                                      {"bg", ok},
                                                                      {"bs", nameOk},
                                                                      {"ca", {"QUILLBROOK", "Clients"}},
                                                                      {"cs", nameOk},
                                                                      {"da", nameOk},
                                                                      {"de", nameOk},
                                                                      {"el", ok},
                                                                      {"es", nameOk},
                                                                      {"et", nameOk},
                                                                      {"fi", nameOk},
                                                                      {"fr", {"QUILLBROOK", "Ok", "Clients"}},
                                                                      {"hr", name},
                                                                      {"hu", nameOk},
                                                                      {"id", nameOk},
                                                                      {"it", nameOk},
                                                                      {"ja", ok},
                                                                      {"lt", name},
                                                                      {"lv", name},
                                                                      {"nl", nameOk},
                                                                      {"no", nameOk},
                                                                      {"pl", nameOk},
                                                                      {"pt", nameOk},
                                                                      {"px", nameOk},
                                                                      {"ro", nameOk},
                                                                      {"sk", nameOk},
                                                                      {"sl", name},
                                                                      {"sq", name},
                                                                      {"sv", nameOk},
                                                                      {"tr", name},
                                                                      {"uk", ok},
                                                                      {"vi", nameOk}};
  qb::text::Sources src = sources();
  const qb::text::StringFile& en = src.files.at("en");
  for (const qb::text::Language& l : src.languages) {
    // Tests the source, not the code, so a language that shares the English file is skipped along
    // with English itself.
    if (l.source == "en") continue;
    const qb::text::StringFile& f = src.files.at(l.source);
    auto allowed = sameAsEnglish.find(l.code);
    for (const std::string& key : src.keys) {
      // Only byte-for-byte equality counts as left in English; a difference in case or punctuation
      // is enough to pass.
      if (f.texts.at(key) != en.texts.at(key)) continue;
      // The end() test must come first, as it guards the dereference of the iterator.
      EXPECT_TRUE(allowed != sameAsEnglish.end() && allowed->second.count(key))
          << l.code << " leaves \"" << key << "\" in English";
    }
  }
}

TEST(Translations, EveryStoryNamesThePersonOfItsCase) {
  qb::text::Sources src = sources();
  for (int c = 1; c <= casewords::kCaseCount; ++c) {
    const casewords::CaseName* name = casewords::nameOfCase(c);
    // The search below is case-sensitive, so the names are brought to the form the stories use.
    // The same spelling is looked for in every language, whatever its script.
    std::string first = titleCase(name->firstName()), last = titleCase(name->surname());
    std::string key = "Story" + std::to_string(c) + "End";
    for (const qb::text::Language& l : src.languages) {
      if (!l.complete) continue;
      std::string story = src.text(l, key);
      EXPECT_NE(story.find(first), std::string::npos) << l.code << " " << key << " lacks " << first;
      EXPECT_NE(story.find(last), std::string::npos) << l.code << " " << key << " lacks " << last;
    }
  }
}

// Every literal key the game's code looks up must be in the file; "Story%dEnd" is formatted with
// the case number.
TEST(Translations, CoverEveryKeyTheGameLooksUp) {
  lumen::PlistValue texts = plist("MultiLanguage.plist");
  // Captures the first argument when it is a string literal, allowing escaped characters inside it
  // and line breaks before it. Keys passed as variables are not matched. The "re" delimiter is
  // needed because the pattern itself contains a parenthesis followed by a quote, which would end
  // a plain raw string.
  std::regex call(R"re(OrlMultiLanguageString\(\s*"((?:[^"\\]|\\.)*)")re");
  int found = 0;
  const std::string classes = std::string(QB_SOURCE_DIR) + "/Classes";
  for (const auto& e : std::filesystem::recursive_directory_iterator(classes)) {
    auto ext = e.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    auto code = qb::text::readFile(e.path().string());
    ASSERT_TRUE(code);
    // The iterator points into the text held by code, which therefore has to outlive the loop.
    for (std::sregex_iterator it(code->begin(), code->end(), call), end; it != end; ++it) {
      std::string key = (*it)[1];
      ++found;
      // The source holds the format string, not a real key, so it is expanded here: case 3
      // requires "Story3End".
      if (key == "Story%dEnd") {
        for (int c = 1; c <= casewords::kCaseCount; ++c)
          EXPECT_TRUE(texts.hasKey("Story" + std::to_string(c) + "End")) << c;
      } else {
        EXPECT_TRUE(texts.hasKey(key)) << e.path().filename() << " looks up \"" << key << "\"";
      }
    }
  }
  // Finding no call at all is logged and does not fail the test.
  if (found == 0) GTEST_LOG_(INFO) << "no literal lookups in Classes/ yet";
}
