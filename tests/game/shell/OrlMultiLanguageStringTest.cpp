#include <fstream>

#include "ShellTestSupport.h"

namespace {

using MultiLanguageTest = ShellTest;

void chooseLanguage(int id) {
  lumen::UserDefault::instance().setBoolForKey(StoreKey::kIsLocalAppLanguage, true);
  lumen::UserDefault::instance().setIntegerForKey(StoreKey::kMyMultiLanguageID, id);
}

TEST(LanguageCodes, MapExactTwoLetterCodesAndEverythingElseToEnglish) {
  struct Case {
    const char* code;
    int id;
  };
  const Case cases[] = {{"ad", 0},  {"en", 13},    {"fr", 19},    {"hr", 22}, {"lv", 31},
                        {"pt", 38}, {"px", 39},    {"th", 49},    {"zh", 54}, {"xx", 13},
                        {"FR", 13}, {"fr_FR", 13}, {"pt-BR", 13}, {"", 13}};
  for (const Case& c : cases) EXPECT_EQ(LanguageIDForCode(c.code), c.id) << c.code;
  for (int id = 0; id < kLanguageCount; ++id) EXPECT_EQ(LanguageIDForCode(kLanguageCodes[id]), id);
}

TEST_F(MultiLanguageTest, DeviceLanguageDecidesUntilThePlayerChooses) {
  lumen::Platform::setLanguageOverride("fr");
  LanguageID = 13;
  EXPECT_STREQ(OrlMultiLanguageString("Ok"), "Ok-fr");
  EXPECT_EQ(LanguageID, 19);

  chooseLanguage(41);
  EXPECT_STREQ(OrlMultiLanguageString("Case"), "Case-ru");
  EXPECT_EQ(LanguageID, 41);

  lumen::UserDefault::instance().setBoolForKey(StoreKey::kIsLocalAppLanguage, false);
  lumen::Platform::setLanguageOverride("xx");
  EXPECT_STREQ(OrlMultiLanguageString("Ok"), "Ok-en");
  EXPECT_EQ(LanguageID, 13);
}

TEST_F(MultiLanguageTest, IncompleteEntriesFallBackToEnglishOrEmptyAndAreLoggedOncePerKey) {
  struct Case {
    const char* key;
    int language;
    const char* expected;
  };
  const Case cases[] = {
      {"Ok", 99, "Ok-en"},        // stored id past the table
      {"Ok", -1, "Ok-en"},        // negative stored id
      {"Short", 19, "Short-en"},  // array of 15: English present, French missing
      {"Short", 2, "Short-ar"},   // ... but the ids it has still answer
      {"Tiny", 19, ""},           // array of 5: no English either
      {"Mixed", 19, "Mixed-en"},  // element 19 is an integer
      {"NotAnArray", 13, ""},     // value is not an array
      {"Missing", 13, ""},        // no such key
  };
  for (const Case& c : cases) {
    chooseLanguage(c.language);
    EXPECT_STREQ(OrlMultiLanguageString(c.key), c.expected) << c.key << " in " << c.language;
    EXPECT_EQ(LanguageID, c.language) << "the stored id is used unchanged";
  }
  // A second fallback for an already reported key stays quiet.
  chooseLanguage(99);
  OrlMultiLanguageString("Short");
  OrlMultiLanguageString("Missing");
  EXPECT_EQ(logCount("\"Ok\""), 1);
  EXPECT_EQ(logCount("\"Short\""), 1);
  EXPECT_EQ(logCount("\"Missing\""), 1);
}

TEST_F(MultiLanguageTest, FileIsReadOnceAndTextsStayValid) {
  const std::string dir = tempDir_ + "/content";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(fixtureDir() + "/MultiLanguage.plist", dir + "/MultiLanguage.plist");
  lumen::FileUtils::instance().setSearchPaths({dir});

  const char* first = OrlMultiLanguageString("Ok");
  EXPECT_STREQ(first, "Ok-en");
  // Changing the file while the game runs has no effect; earlier texts still read the same.
  std::ofstream(dir + "/MultiLanguage.plist", std::ios::trunc) << "not a plist";
  EXPECT_STREQ(OrlMultiLanguageString("Case"), "Case-en");
  EXPECT_STREQ(first, "Ok-en");
  EXPECT_EQ(OrlMultiLanguageString("Ok"), first);
}

TEST_F(MultiLanguageTest, MissingFileGivesEmptyTexts) {
  lumen::FileUtils::instance().setSearchPaths({tempDir_});
  EXPECT_STREQ(OrlMultiLanguageString("Ok"), "");
  EXPECT_STREQ(OrlMultiLanguageString("Ok"), "");
  EXPECT_EQ(logCount("\"Ok\""), 1);
}

}  // namespace
