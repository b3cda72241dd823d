#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "base/Log.h"
#include "data/FileUtils.h"
#include "data/PropertyList.h"
#include "data/UserDefault.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// ThreadSanitizer cannot follow a forked child of a threaded process that starts threads itself,
// which is what a child that flushes the store does.
#if defined(__SANITIZE_THREAD__)
#define QB_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QB_UNDER_TSAN 1
#endif
#endif
#ifdef QB_UNDER_TSAN
constexpr bool kForkedWritersUnsupported = true;
#else
constexpr bool kForkedWritersUnsupported = false;
#endif

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class UserDefaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/userdefault-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ / "UserDefault.plist";
    store().setStorePath(path_.string());
    logSink_ = addLogSink([this](LogLevel level, const std::string& text) {
      if (level == LogLevel::Error) errors_.push_back(text);
    });
  }
  void TearDown() override {
    removeLogSink(logSink_);
    store().purge();
    ::chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }

  static UserDefault& store() { return UserDefault::instance(); }
  // Drops the in-memory store and reads the file again, as a new run of the game would.
  void reopen() { store().setStorePath(path_.string()); }
  fs::path goodCopy() const { return UserDefault::goodCopyPath(path_.string()); }
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    return out;
  }

  fs::path dir_;
  fs::path path_;
  std::vector<std::string> errors_;
  int logSink_ = 0;
};

TEST_F(UserDefaultTest, MissingKeysGiveDefaultsAndNoFileIsWrittenUntilChanged) {
  EXPECT_FALSE(store().getBoolForKey("isAppFirstTimeLaunched"));
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 0);
  EXPECT_EQ(store().getIntegerForKey("CoinValue", 7), 7);
  EXPECT_TRUE(store().getBoolForKey("x", true));
  EXPECT_EQ(store().getStringForKey("s", "def"), "def");
  EXPECT_EQ(store().getFloatForKey("f"), 0.0f);
  EXPECT_TRUE(store().flushNow());
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(UserDefaultTest, ValuesSurviveFlushAndReopenAsATypedPlist) {
  store().setBoolForKey("isAppFirstTimeLaunched", true);
  store().setIntegerForKey("CoinValue", -300);
  store().setIntegerForKey("Power1", 3);
  store().setFloatForKey("Volume", 0.1f);
  store().setStringForKey("Name", "Zoë & <co>");
  store().setIntegerForKey("CoinValue", 250);  // overwrite keeps its place
  ASSERT_TRUE(store().flushNow());

  auto onDisk = PlistValue::fromString(readFile(path_));
  ASSERT_TRUE(onDisk);
  ASSERT_TRUE(onDisk->isDict());
  EXPECT_EQ(onDisk->keys(),
            (std::vector<std::string>{"isAppFirstTimeLaunched", "CoinValue", "Power1", "Volume", "Name"}));
  EXPECT_TRUE(onDisk->valueForKey("isAppFirstTimeLaunched")->isBool());
  EXPECT_TRUE(onDisk->valueForKey("CoinValue")->isInteger());
  EXPECT_TRUE(onDisk->valueForKey("Volume")->isReal());
  EXPECT_NE(readFile(path_).find("<real>0.1</real>"), std::string::npos);

  reopen();
  EXPECT_TRUE(store().getBoolForKey("isAppFirstTimeLaunched"));
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 250);
  EXPECT_EQ(store().getIntegerForKey("Power1"), 3);
  EXPECT_EQ(store().getFloatForKey("Volume"), 0.1f);
  EXPECT_EQ(store().getStringForKey("Name"), "Zoë & <co>");
  // Reads convert between kinds.
  EXPECT_EQ(store().getStringForKey("CoinValue"), "250");
  EXPECT_EQ(store().getIntegerForKey("isAppFirstTimeLaunched"), 1);
  EXPECT_TRUE(store().getBoolForKey("Power1"));
  EXPECT_EQ(store().toJson().dump(),
            R"({"isAppFirstTimeLaunched":true,"CoinValue":250,"Power1":3,"Volume":0.1,"Name":"Zoë & <co>"})");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(UserDefaultTest, UnflushedChangesAreNotOnDisk) {
  store().setIntegerForKey("CoinValue", 10);
  ASSERT_TRUE(store().flushNow());
  store().setIntegerForKey("CoinValue", 20);
  reopen();
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 10);
}

TEST_F(UserDefaultTest, DamagedStoreIsMovedAsideAndPlayStartsFresh) {
  const std::string valid = PlistValue::makeDict().toXml();
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"garbage", "\x01\x02 not a plist at all"},
      {"truncated", valid.substr(0, valid.size() - 12)},
      {"array root", PlistValue::makeArray().toXml()},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : asideFiles()) fs::remove(f);
    fs::remove(goodCopy());  // no good copy to resume from
    errors_.clear();
    std::ofstream(path_, std::ios::binary) << c.content;
    reopen();
    EXPECT_EQ(store().getIntegerForKey("CoinValue"), 0);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(path_.string()), std::string::npos) << errors_[0];
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), c.content);  // nothing of the old file is lost
    EXPECT_FALSE(fs::exists(path_));
    store().setIntegerForKey("CoinValue", 5);
    ASSERT_TRUE(store().flushNow());
    reopen();
    EXPECT_EQ(store().getIntegerForKey("CoinValue"), 5);
  }
}

// Only a regular file is read, moved aside or replaced: anything else at the store path stays as it
// is, nothing blocks or reads without end, and play goes on with a store that is not saved.
TEST_F(UserDefaultTest, WhatIsNotAStoreFileIsLeftAloneAndNothingIsSaved) {
  const fs::path target = dir_ / "elsewhere.plist";
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* kind;
  };
  const Case cases[] = {
      {"directory", [&] { fs::create_directories(path_ / "inside"); }, "a directory"},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0); }, "a FIFO"},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path_); }, "a symbolic link"},
      {"link to a store",
       [&] {
         std::ofstream(target) << PlistValue::makeDict().toXml();
         fs::create_symlink(target, path_);
       },
       "a symbolic link"},
      {"dangling link", [&] { fs::create_symlink(dir_ / "nowhere", path_); }, "a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path_);
    fs::remove(target);
    c.make();
    const auto kindBefore = fs::symlink_status(path_).type();
    errors_.clear();
    reopen();
    EXPECT_EQ(store().getIntegerForKey("CoinValue", -1), -1);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(path_.string() + " is " + c.kind), std::string::npos) << errors_[0];
    ASSERT_TRUE(store().unsavedReason());
    store().setIntegerForKey("CoinValue", 1);
    EXPECT_FALSE(store().flushNow());
    EXPECT_FALSE(store().flushNow());
    EXPECT_EQ(errors_.size(), 2u) << "one more line for the run, not one a flush";
    EXPECT_EQ(fs::symlink_status(path_).type(), kindBefore);
    EXPECT_TRUE(asideFiles().empty());
    if (fs::exists(target)) {
      EXPECT_EQ(readFile(target), PlistValue::makeDict().toXml());
    }
  }
  fs::remove_all(path_);
}

// A store folder that cannot be reached (XDG_DATA_HOME=/dev/full) is said to be so, not a damaged
// store.
TEST_F(UserDefaultTest, AStoreThatCannotBeReachedIsNotCalledDamaged) {
  store().setStorePath("/dev/full/game/UserDefault.plist");
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 0);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("cannot reach the store /dev/full/game/UserDefault.plist (Not a directory)"),
            std::string::npos)
      << errors_[0];
  store().setIntegerForKey("CoinValue", 1);
  EXPECT_FALSE(store().flushNow());
  EXPECT_FALSE(store().flushNow());
  ASSERT_EQ(errors_.size(), 2u);
  for (const std::string& e : errors_) EXPECT_EQ(e.find("damaged"), std::string::npos) << e;
}

// A store beyond the size bound is not read into memory: it is damaged, kept aside, and play
// resumes from the good copy.
TEST_F(UserDefaultTest, AHugeStoreIsRefusedWithoutReadingIt) {
  store().setIntegerForKey("CoinValue", 9);
  ASSERT_TRUE(store().flushNow());
  ASSERT_EQ(::truncate(path_.c_str(), (off_t{64} << 20) + 1), 0);  // sparse: costs no disk
  errors_.clear();
  reopen();
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 9);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("larger than 64 MiB"), std::string::npos) << errors_[0];
  ASSERT_EQ(asideFiles().size(), 1u);
  EXPECT_EQ(fs::file_size(asideFiles()[0]), (uintmax_t{64} << 20) + 1);
}

// A store damaged outside the game (cut, a flipped byte) resumes from the last good copy the game
// wrote, with one line naming both; the damaged file is kept aside. Without a store the game
// starts fresh even when a good copy is there; with both damaged it starts empty.
TEST_F(UserDefaultTest, ADamagedStoreResumesFromTheLastGoodCopy) {
  store().setIntegerForKey("CoinValue", 250);
  store().setStringForKey("Name", "Zoë");
  ASSERT_TRUE(store().flushNow());
  ASSERT_EQ(readFile(goodCopy()), readFile(path_));
  const std::string sound = readFile(path_);
  struct Case {
    const char* what;
    std::string damaged;
  };
  std::string flipped = sound;
  flipped[sound.find("<integer>")] ^= 0x04;
  const Case cases[] = {{"cut", sound.substr(0, sound.size() / 2)}, {"flipped", flipped}, {"emptied", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& f : asideFiles()) fs::remove(f);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.damaged;
    errors_.clear();
    reopen();
    EXPECT_EQ(store().getIntegerForKey("CoinValue"), 250);
    EXPECT_EQ(store().getStringForKey("Name"), "Zoë");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(path_.string() + " is damaged"), std::string::npos) << errors_[0];
    EXPECT_NE(errors_[0].find("resuming from the last good copy " + goodCopy().string()), std::string::npos)
        << errors_[0];
    ASSERT_EQ(asideFiles().size(), 1u);
    EXPECT_EQ(readFile(asideFiles()[0]), c.damaged);
    EXPECT_EQ(readFile(path_), sound) << "the store is back in place at once";
  }

  // Missing: a fresh start, though the good copy is there.
  fs::remove(path_);
  errors_.clear();
  reopen();
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 0);
  EXPECT_TRUE(errors_.empty());

  // Both damaged: empty, and said so.
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << "garbage";
  std::ofstream(goodCopy(), std::ios::binary | std::ios::trunc) << "garbage too";
  reopen();
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 0);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("starting with an empty store (no good copy at " + goodCopy().string()),
            std::string::npos)
      << errors_[0];
}

// The store's permissions follow the umask; a link or directory in the store's place is never
// replaced by a write.
TEST_F(UserDefaultTest, WritesFollowTheUmaskAndReplaceOnlyRegularFiles) {
  for (mode_t mask : {mode_t{027}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    const mode_t saved = ::umask(mask);
    store().setIntegerForKey("CoinValue", static_cast<int>(mask));
    const bool ok = store().flushNow();
    ::umask(saved);
    ASSERT_TRUE(ok);
    EXPECT_EQ(fs::status(path_).permissions(), static_cast<fs::perms>(0666 & ~mask));
    EXPECT_EQ(fs::status(goodCopy()).permissions(), static_cast<fs::perms>(0666 & ~mask));
  }
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "precious";
  const fs::path link = dir_ / "shot.png";
  fs::create_symlink(victim, link);
  std::string error;
  EXPECT_FALSE(FileUtils::writeFileAtomically(link.string(), "new", &error));
  EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(victim), "precious");
  fs::create_directories(dir_ / "folder");
  EXPECT_FALSE(FileUtils::writeFileAtomically((dir_ / "folder").string(), "new", &error));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

// With no home the data folder is a private one of this user's in /tmp, or none.
TEST_F(UserDefaultTest, TheTemporaryDataFolderIsPrivateOrRefused) {
  const std::string name = "qb-private-test-" + std::to_string(::getpid());
  const fs::path folder = "/tmp/" + name + "-" + std::to_string(::getuid());
  std::string problem;
  fs::remove_all(folder);
  EXPECT_EQ(FileUtils::privateTemporaryFolder(name, problem), folder.string());
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(FileUtils::privateTemporaryFolder(name, problem), folder.string());  // found again
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(FileUtils::privateTemporaryFolder(name, problem), "");
  EXPECT_NE(problem.find("not a private folder"), std::string::npos) << problem;
  fs::remove_all(folder);
  fs::create_symlink(dir_, folder);  // planted by someone: never followed
  EXPECT_EQ(FileUtils::privateTemporaryFolder(name, problem), "");
  EXPECT_NE(problem.find("a symbolic link"), std::string::npos) << problem;
  fs::remove(folder);
}

// A store of 100k keys writes, reads back and dumps as JSON.
TEST_F(UserDefaultTest, AStoreOfAHundredThousandKeysRoundTrips) {
  constexpr int kKeys = 100000;
  for (int i = 0; i < kKeys; ++i) store().setIntegerForKey("Level" + std::to_string(i), i);
  ASSERT_TRUE(store().flushNow());
  reopen();
  EXPECT_EQ(store().getIntegerForKey("Level99999"), 99999);
  const Json json = store().toJson();
  ASSERT_EQ(json.size(), static_cast<size_t>(kKeys));
  EXPECT_EQ(json["Level31"].asInteger(), 31);
  EXPECT_EQ(json.members().back().first, "Level99999");
}

// A file size limit makes the write fail even for root.
TEST_F(UserDefaultTest, FailedFlushKeepsThePreviousFileAndTheChange) {
  store().setIntegerForKey("CoinValue", 100);
  ASSERT_TRUE(store().flushNow());
  const std::string before = readFile(path_);

  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = before.size() + 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  store().setIntegerForKey("CoinValue", 200);
  store().setStringForKey("Padding", std::string(4096, 'p'));
  EXPECT_FALSE(store().flushNow());
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

  EXPECT_EQ(readFile(path_), before);
  ASSERT_FALSE(errors_.empty());
  EXPECT_NE(errors_.back().find("cannot save"), std::string::npos) << errors_.back();
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 200);
  // No stray temporary: the store and its good copy only.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);

  // With room again the kept change reaches the disk.
  EXPECT_TRUE(store().flushNow());
  reopen();
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 200);
}

TEST_F(UserDefaultTest, ReadOnlyFolderFlushFailsCleanly) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: folder permissions do not stop writes";
  store().setIntegerForKey("CoinValue", 1);
  ASSERT_TRUE(store().flushNow());
  const std::string before = readFile(path_);
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  store().setIntegerForKey("CoinValue", 2);
  EXPECT_FALSE(store().flushNow());
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(readFile(path_), before);
  // No stray temporary: the store and its good copy only.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// A child process flushes a growing store over and over and is killed at random moments; the store
// on disk must always be a complete, readable dictionary from one of the flushes.
TEST_F(UserDefaultTest, KilledDuringFlushesNeverLeavesAnUnreadableStore) {
  if (kForkedWritersUnsupported) GTEST_SKIP() << "forked writers are not supported under ThreadSanitizer";
  std::mt19937 random(12345);
  int lastSeen = -1;
  constexpr size_t kPadding = 512 * 1024;  // big enough that a kill often lands inside a write
  // scripts/soak asks for a few hundred trials through QB_KILL_TRIALS.
  const int rounds =
      std::getenv("QB_KILL_TRIALS") ? std::max(1, std::atoi(std::getenv("QB_KILL_TRIALS"))) : 20;
  for (int round = 0; round < rounds; ++round) {
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      UserDefault& s = UserDefault::instance();
      s.setStorePath(path_.string());
      const std::string padding(kPadding, 'x');
      for (int i = 0;; ++i) {
        s.setIntegerForKey("Counter", i);
        s.setStringForKey("Check", std::to_string(i) + padding);
        if (!s.flushNow()) ::_exit(3);
        char tick = 1;
        if (::write(progress[1], &tick, 1) != 1) ::_exit(4);
      }
    }
    ::close(progress[1]);
    // Let it complete a random number of flushes, then kill it at a random point of the next one.
    int flushes = std::uniform_int_distribution<int>(1, 4)(random);
    char tick;
    for (int i = 0; i < flushes; ++i) ASSERT_EQ(::read(progress[0], &tick, 1), 1);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Every flush the child saw complete was acknowledged; those it made before the kill, too.
    int acknowledged = flushes;
    while (::read(progress[0], &tick, 1) == 1) ++acknowledged;
    ::close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself with " << WEXITSTATUS(status);

    errors_.clear();
    reopen();
    EXPECT_TRUE(errors_.empty()) << "round " << round << ": " << errors_.front();
    EXPECT_TRUE(asideFiles().empty());
    int counter = store().getIntegerForKey("Counter", -1);
    EXPECT_GE(counter, acknowledged - 1) << "round " << round << ": an acknowledged value is not on disk";
    EXPECT_EQ(store().getIntegerForKey("Check"), counter);  // both keys from the same flush
    EXPECT_EQ(store().getStringForKey("Check").size(), std::to_string(counter).size() + kPadding);
    // A temporary file the kill left behind is gone once the store is read again.
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_TRUE(e.path() == path_ || e.path() == goodCopy()) << "round " << round << ": " << e.path();
    lastSeen = counter;
  }
  EXPECT_GE(lastSeen, 0);
}

TEST_F(UserDefaultTest, WritesFromAnotherThreadAreSafe) {
  std::thread host([] {
    for (int i = 0; i < 200; ++i) UserDefault::instance().setBoolForKey("isAdColonyAdAvailable", i % 2 == 0);
  });
  for (int i = 0; i < 200; ++i) store().setIntegerForKey("CoinValue", i);
  host.join();
  ASSERT_TRUE(store().flushNow());
  reopen();
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 199);
  EXPECT_FALSE(store().getBoolForKey("isAdColonyAdAvailable"));
}

// A store named by a relative path (--store progress.plist, a relative XDG_DATA_HOME) lives in the
// working directory, even when a content folder holds a file of that name.
TEST_F(UserDefaultTest, RelativeStorePathsAreTakenFromTheWorkingDirectory) {
  const fs::path content = dir_ / "content";
  fs::create_directories(content);
  std::ofstream(content / "progress.plist") << PlistValue::makeDict().toXml();
  FileUtils::instance().setSearchPaths({content.string()});
  const fs::path work = dir_ / "work";
  fs::create_directories(work);
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string savedXdg = xdg ? xdg : "";
  // The application names its folder under the data folder.
  const std::string savedFolder = FileUtils::instance().dataFolderName();
  FileUtils::instance().setDataFolderName("game");

  struct Case {
    const char* what;
    std::function<void()> choose;
    fs::path expected;
  };
  const Case cases[] = {
      {"--store progress.plist", [] { store().setStorePath("progress.plist"); }, work / "progress.plist"},
      {"relative XDG_DATA_HOME",
       [] {
         ::setenv("XDG_DATA_HOME", "data", 1);
         store().setStorePath("");
       },
       work / "data/game/UserDefault.plist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.clear();
    c.choose();
    EXPECT_EQ(store().storePath(), c.expected.string());
    store().setIntegerForKey("CoinValue", 42);
    ASSERT_TRUE(store().flushNow());
    c.choose();  // the next launch
    EXPECT_EQ(store().getIntegerForKey("CoinValue"), 42);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_TRUE(fs::exists(c.expected));
    for (const auto& e : fs::recursive_directory_iterator(work))
      EXPECT_EQ(e.path().string().find(".corrupt-"), std::string::npos) << e.path();
  }

  if (xdg)
    ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  FileUtils::instance().setDataFolderName(savedFolder);
  fs::current_path(previous);
  FileUtils::instance().setSearchPaths({});
}

// What cannot be written is refused when it is set, so the store file always reads back.
TEST_F(UserDefaultTest, TextWithANulCharacterIsRefusedWhenSet) {
  const std::string nul("a\0b", 3);
  store().setStringForKey("Name", "kept");
  store().setStringForKey("Name", nul);
  store().setIntegerForKey(nul, 1);
  EXPECT_EQ(errors_.size(), 2u);
  EXPECT_EQ(store().getStringForKey("Name"), "kept");
  EXPECT_FALSE(store().hasKey(nul));
  ASSERT_TRUE(store().flushNow());
  errors_.clear();
  reopen();
  EXPECT_EQ(store().getStringForKey("Name"), "kept");
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(asideFiles().empty());
}

// The store's temporary file is created afresh: a link planted under the old predictable name is
// not followed, and leftovers of killed runs are removed when the store is read.
TEST_F(UserDefaultTest, TemporaryFilesFollowNoLinkAndLeftoversAreRemoved) {
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, path_.string() + ".tmp" + std::to_string(::getpid()));
  store().setIntegerForKey("CoinValue", 7);
  ASSERT_TRUE(store().flushNow());
  EXPECT_EQ(readFile(victim), "precious");

  // The pid of a process that is surely gone.
  pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::vector<fs::path> leftovers = {path_.string() + ".tmp" + std::to_string(dead),
                                           path_.string() + ".tmp" + std::to_string(dead) + "-a1B2c3"};
  for (const auto& f : leftovers) std::ofstream(f) << "half a store";
  const fs::path live = path_.string() + ".tmp" + std::to_string(::getppid()) + "-zzzzzz";
  std::ofstream(live) << "a live writer's";
  const fs::path other = dir_ / "Other.plist.tmp1";
  std::ofstream(other) << "not ours";
  reopen();
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 7);
  for (const auto& f : leftovers) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(victim));
}

// Flushes return before the disk is touched; a burst of them while a write is under way becomes one
// more write of the latest values; reads see the latest values all along.
TEST_F(UserDefaultTest, FlushesDoNotWaitForTheDiskAndBurstsCoalesce) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::vector<std::string> written;
  store().setWriter([&](const std::string& path, const std::string& text, std::string* error) {
    std::unique_lock lock(m);
    written.push_back(text);
    cv.notify_all();
    if (written.size() == 1) cv.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
    lock.unlock();
    return FileUtils::writeFileAtomically(path, text, error);
  });

  std::atomic<bool> burstDone{false};
  std::thread engine([&] {
    store().setIntegerForKey("CoinValue", 0);
    store().flush();
    {
      // The first write is now held on the "disk".
      std::unique_lock lock(m);
      cv.wait_for(lock, std::chrono::seconds(20), [&] { return !written.empty(); });
    }
    for (int i = 1; i <= 100; ++i) {
      store().setIntegerForKey("CoinValue", i);
      store().flush();
      EXPECT_EQ(store().getIntegerForKey("CoinValue"), i);
    }
    burstDone = true;
  });
  // The burst finishes while the first write is still held.
  for (int i = 0; i < 20000 && !burstDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(burstDone.load()) << "a flush waited for the disk";
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  engine.join();
  EXPECT_TRUE(store().waitForWrites());
  store().setWriter(nullptr);

  std::lock_guard lock(m);
  EXPECT_EQ(written.size(), 2u);
  reopen();
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 100);
}

// A single-threaded platform writes inside flush().
TEST_F(UserDefaultTest, ImmediateModeWritesInsideFlush) {
  store().setFlushMode(UserDefault::FlushMode::Immediate);
  store().setIntegerForKey("CoinValue", 3);
  EXPECT_TRUE(store().flush());
  EXPECT_NE(readFile(path_).find("<integer>3</integer>"), std::string::npos);
  store().setFlushMode(UserDefault::FlushMode::Background);
}

// A write asked for just before the process ends still reaches the disk.
TEST_F(UserDefaultTest, PendingWriteIsCompletedAtExit) {
  if (kForkedWritersUnsupported) GTEST_SKIP() << "forked writers are not supported under ThreadSanitizer";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    store().setIntegerForKey("CoinValue", 77);
    store().flush();
    std::exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  reopen();
  EXPECT_EQ(store().getIntegerForKey("CoinValue"), 77);
}

}  // namespace
}  // namespace lumen
