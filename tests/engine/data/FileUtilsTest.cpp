#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/FileUtils.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fileutils-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previousDir_ = fs::current_path();
    previousPaths_ = FileUtils::instance().searchPaths();
  }
  void TearDown() override {
    fs::current_path(previousDir_);
    FileUtils::instance().setSearchPaths(previousPaths_);
    fs::remove_all(dir_);
  }
  fs::path dir_, previousDir_;
  std::vector<std::string> previousPaths_;
};

// A content folder named relative to the working directory (--content DIR, the host's content
// path) serves every read, also after the working directory changed.
TEST_F(FileUtilsTest, RelativeContentFoldersServeEveryRead) {
  fs::create_directories(dir_ / "work/content");
  std::ofstream(dir_ / "work/content/Text.plist") << "<plist/>";
  fs::current_path(dir_ / "work");
  FileUtils& files = FileUtils::instance();
  for (bool front : {false, true}) {
    SCOPED_TRACE(front);
    fs::current_path(dir_ / "work");
    if (front) {
      files.setSearchPaths({});
      files.addSearchPath("content", true);
    } else {
      files.setSearchPaths({"content"});
    }
    EXPECT_EQ(files.fullPathForFilename("Text.plist"), (dir_ / "work/content/Text.plist").string());
    fs::current_path(dir_);
    EXPECT_EQ(files.getString("Text.plist").value_or("none"), "<plist/>");
    ASSERT_TRUE(files.getData("Text.plist"));
    EXPECT_TRUE(files.isFileExist("Text.plist"));
  }
}

// Content reads follow links to regular files only; nothing else is read, and nothing waits.
TEST_F(FileUtilsTest, OnlyRegularFilesAreReadAsContent) {
  FileUtils& files = FileUtils::instance();
  files.setSearchPaths({dir_.string()});
  std::ofstream(dir_ / "real.png") << "bytes";
  fs::create_symlink(dir_ / "real.png", dir_ / "linked.png");
  fs::create_symlink("/dev/zero", dir_ / "zero.png");
  ASSERT_EQ(::mkfifo((dir_ / "fifo.png").c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder.png");
  EXPECT_EQ(files.getString("linked.png").value_or("none"), "bytes");
  for (const char* name : {"zero.png", "fifo.png", "folder.png"}) {
    EXPECT_FALSE(files.getData(name)) << name;
    std::string error;
    EXPECT_FALSE(FileUtils::readRegularFile((dir_ / name).string(), SIZE_MAX, true, &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  // The game's own files are never read through a link at their path.
  std::string error;
  EXPECT_FALSE(FileUtils::readFile((dir_ / "linked.png").string(), &error));
  EXPECT_EQ(error, "a symbolic link");
  EXPECT_EQ(FileUtils::readFile((dir_ / "real.png").string()).value_or("none"), "bytes");
}

}  // namespace
}  // namespace lumen
