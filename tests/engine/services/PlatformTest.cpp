/*
 * Checks how the platform layer works out the device language, passes message boxes and URLs to
 * handlers, and gives freed heap memory back to the system. Language is tested first as plain
 * parsing of locale names, then through the environment variables, a provider and an override.
 * Environment, override, provider and handlers belong to the whole process, so each test that
 * changes them puts them back. The memory test is built only with glibc and without
 * AddressSanitizer, as it depends on that allocator's behaviour.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/Events.h"
#include "platform/Platform.h"

namespace lumen {
namespace {

TEST(Platform, LanguageFromLocaleName) {
  // The code is the run of letters before the first separator, in lower case: "EN_us" gives "en",
  // and "fil_PH" keeps all three letters. "C", "POSIX", an empty name and one that starts with
  // digits fall back to "en".
  const std::pair<const char*, const char*> cases[] = {
      {"fr_FR.UTF-8", "fr"}, {"de", "de"},      {"pt_BR", "pt"}, {"EN_us", "en"},
      {"sr@latin", "sr"},    {"zh-Hans", "zh"}, {"C", "en"},     {"POSIX", "en"},
      {"C.UTF-8", "en"},     {"", "en"},        {"12_34", "en"}, {"fil_PH", "fil"},
  };
  for (const auto& [locale, code] : cases) EXPECT_EQ(Platform::languageFromLocale(locale), code) << locale;
}

class PlatformEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVars) {
      const char* v = std::getenv(name);
      // An unset variable is kept apart from one set to an empty string, because each has to be
      // restored in its own way.
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i])
        ::setenv(kVars[i], saved_[i]->c_str(), 1);
      else
        ::unsetenv(kVars[i]);
    }
    // Both settings outlive a test and would hide the environment from the next one.
    Platform::setLanguageOverride("");
    Platform::setLanguageProvider(nullptr);
  }
  // Null removes the variable, while "" sets it to an empty value; the cases below use both.
  static void setEnv(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* values[] = {lcAll, lcMessages, lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i])
        ::setenv(kVars[i], values[i], 1);
      else
        ::unsetenv(kVars[i]);
    }
  }
  // Listed from highest to lowest precedence; saving, restoring and setEnv all go by the same
  // index.
  static constexpr const char* kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(PlatformEnv, DeviceLanguageComesFromTheFirstNonEmptyVariable) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* code;
  };
  // Empty and unset variables are passed over, but "C" counts as an answer: with LC_ALL at "C" the
  // result is "en", although LC_MESSAGES says de_DE.
  const Case cases[] = {
      {"fr_FR.UTF-8", "de_DE", "it_IT", "fr"}, {"", "de_DE.UTF-8", "it_IT", "de"},
      {nullptr, nullptr, "it_IT", "it"},       {"", "", "pt_BR.UTF-8", "pt"},
      {nullptr, nullptr, nullptr, "en"},       {"C", "de_DE", "it", "en"},
      {nullptr, "POSIX", "fr", "en"},
  };
  for (const auto& c : cases) {
    setEnv(c.lcAll, c.lcMessages, c.lang);
    EXPECT_EQ(Platform::deviceLanguageCode(), c.code)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST_F(PlatformEnv, OverrideWinsOverProviderWhichWinsOverEnvironment) {
  // The lowest source gets its own language, so each answer below shows which source supplied it.
  setEnv("fr_FR", nullptr, nullptr);
  Platform::setLanguageProvider([] { return std::string("ja"); });
  EXPECT_EQ(Platform::deviceLanguageCode(), "ja");
  Platform::setLanguageOverride("pt_BR");  // verbatim: the caller decides what it means
  EXPECT_EQ(Platform::deviceLanguageCode(), "pt_BR");
  // An empty override counts as none, which lets the provider be asked again.
  Platform::setLanguageOverride("");
  Platform::setLanguageProvider([] { return std::string(); });  // an empty answer falls through
  EXPECT_EQ(Platform::deviceLanguageCode(), "fr");
}

TEST(Platform, MessageBoxAndOpenURLAreRecordedAndHandled) {
  EventRecorder::instance().setEnabled(true);
  EventRecorder::instance().take();
  Platform::showMessageBox("Shop", "Not enough coins");  // default: logged only
  std::string shown, opened;
  Platform::setMessageBoxHandler(
      [&](const std::string& title, const std::string& text) { shown = title + "|" + text; });
  Platform::setURLHandler([&](const std::string& url) { opened = url; });
  Platform::showMessageBox("A", "B");
  Platform::openURL("https://example.org/more");
  // The handlers refer to local strings, so they are removed before those go out of scope.
  Platform::setMessageBoxHandler(nullptr);
  Platform::setURLHandler(nullptr);
  auto events = EventRecorder::instance().take();
  EventRecorder::instance().setEnabled(false);

  EXPECT_EQ(shown, "A|B");
  EXPECT_EQ(opened, "https://example.org/more");
  // Two message boxes and one URL: calls are recorded with or without a handler, and entry 1 is
  // the handled box.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["kind"].asString(), "messagebox");
  EXPECT_EQ(events[0]["title"].asString(), "Shop");
  EXPECT_EQ(events[0]["text"].asString(), "Not enough coins");
  EXPECT_EQ(events[2]["kind"].asString(), "host");
  EXPECT_EQ(events[2]["method"].asString(), "openURL");
  EXPECT_EQ(events[2]["arg"].asString(), "https://example.org/more");
}

}  // namespace
}  // namespace lumen

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Freed heap space is handed back once it has grown by the step since the last time, not before
// and not again for the same space.
TEST(Platform, FreeMemoryIsHandedBackOnceItHasGrownByTheStep) {
  constexpr size_t kStep = size_t{4} << 20;
  // Sets the starting point, so space freed by earlier tests does not count towards the step.
  lumen::Platform::returnFreeMemory();
  EXPECT_FALSE(lumen::Platform::returnFreeMemoryOver(kStep));
  // Blocks below the size that gets a mapping of its own stay in the heap when freed.
  std::vector<std::unique_ptr<char[]>> blocks;
  // 160 blocks of 64 KiB make 10 MiB, two and a half times the 4 MiB step.
  for (int i = 0; i < 160; ++i) {
    blocks.emplace_back(new char[64 * 1024]);
    // Writing to the blocks makes the system back them with real memory, so there is something to
    // hand back.
    std::memset(blocks.back().get(), 1, 64 * 1024);
  }
  auto guard = std::make_unique<char[]>(64);          // keeps the freed blocks from the heap's top
  for (size_t i = 0; i < 40; ++i) blocks[i].reset();  // 2.5 MiB: under the step
  EXPECT_FALSE(lumen::Platform::returnFreeMemoryOver(kStep));
  for (size_t i = 40; i < blocks.size(); ++i) blocks[i].reset();  // 10 MiB in all
  EXPECT_TRUE(lumen::Platform::returnFreeMemoryOver(kStep));
  // Nothing was freed since the last call, so the same 10 MiB must not count twice.
  EXPECT_FALSE(lumen::Platform::returnFreeMemoryOver(kStep));
}
#endif
