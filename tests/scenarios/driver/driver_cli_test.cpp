// The driver's command line as another program sees it: exit status, standard output holding only
// JSON documents, error lines naming the script line, and the interactive pipe.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Json.h"
#include "render/ImageWriter.h"
#include "render/Texture2D.h"

namespace {

namespace fs = std::filesystem;

// What one run of the binary left behind: its exit status, or 128 plus the signal number if a
// signal ended it, and the full text of both output streams.
struct Outcome {
  int status = -1;
  std::string out, err;
};

class DriverCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() / ("qb-driver-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so a leftover directory is cleared; an old store would
    // change how the game starts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the game binary headless with `script` on standard input (`--script -`) or from a file.
  Outcome run(const std::string& script, bool viaPipe = false, std::vector<std::string> extra = {}) {
    std::string scriptPath = (dir_ / "script.txt").string();
    // The unnamed stream is closed at the end of this statement, so the whole script is on disk
    // before the game reads it.
    std::ofstream(scriptPath) << script;
    std::vector<std::string> args = {
        QB_GAME_BINARY, "--headless", "--store",  (dir_ / "store.plist").string(),
        "--seed",       "7",          "--script", viaPipe ? "-" : scriptPath};
    // Extra options come after the defaults, so a test can repeat one, as with a second --seed.
    args.insert(args.end(), extra.begin(), extra.end());
    std::string cmd;
    // Single quotes keep the shell from splitting or expanding an argument, but an argument must
    // not contain one itself. Script text may, since it travels in a file.
    for (auto& a : args) cmd += "'" + a + "' ";
    std::string outPath = (dir_ / "out.txt").string(), errPath = (dir_ / "err.txt").string();
    cmd += (viaPipe ? "< '" + scriptPath + "' " : std::string()) + "> '" + outPath + "' 2> '" + errPath + "'";
    Outcome r;
    int raw = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code. A normal exit with 2 gives 2, and death
    // by signal 11 gives 128 + 11 = 139.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    return r;
  }

  // A file that cannot be opened reads as an empty string.
  static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Expects one document per line. A line that does not parse fails the test and is left out, so
  // the documents after it move up one index.
  static std::vector<lumen::Json> jsonLines(const std::string& out) {
    std::vector<lumen::Json> docs;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      std::string error;
      auto j = lumen::Json::parse(line, &error);
      EXPECT_TRUE(j.has_value()) << "standard output line is not JSON (" << error << "): " << line;
      if (j) docs.push_back(*j);
    }
    return docs;
  }

  fs::path dir_;
};

TEST_F(DriverCli, RunsAScriptAndPrintsOneJsonDocumentPerCommand) {
  // Only dump, store and events print, in that order; the comment, the blank line, wait and frames
  // add nothing to standard output.
  Outcome r = run("# a comment\n\nwait 0.1\ndump\nstore\nframes 3\nevents\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto docs = jsonLines(r.out);
  ASSERT_EQ(docs.size(), 3u) << r.out;
  EXPECT_TRUE(docs[0].isObject());
  EXPECT_TRUE(docs[0].has("class"));
  EXPECT_TRUE(docs[0].has("children"));
  EXPECT_TRUE(docs[0].has("drawCalls"));
  // Overdraw of the frame: something covers the screen whenever anything was drawn.
  ASSERT_TRUE(docs[0].has("fill"));
  if (docs[0]["drawCalls"].asNumber() > 0)
    EXPECT_GE(docs[0]["fill"].asNumber(), 0.5);
  else
    EXPECT_EQ(docs[0]["fill"].asNumber(), 0);
  // 0.1 s is six frames of 1/60 s. The three later frames do not count, because the dump is taken
  // before them.
  EXPECT_NEAR(docs[0]["time"].asNumber(), 6.0 / 60.0, 1e-6);
  EXPECT_TRUE(docs[1].isObject());
  EXPECT_TRUE(docs[2].isArray());
}

TEST_F(DriverCli, WritesDocumentsToFiles) {
  std::string dumpFile = (dir_ / "scene.json").string();
  Outcome r = run("wait 0.1\ndump " + dumpFile + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // With a file name the document goes to the file alone.
  EXPECT_TRUE(r.out.empty()) << r.out;
  auto j = lumen::Json::parse(slurp(dumpFile));
  ASSERT_TRUE(j.has_value());
  EXPECT_TRUE((*j).has("box"));
}

TEST_F(DriverCli, BadLinesExitWithStatusTwoAndNameTheLine) {
  struct Case {
    std::string script;
    int line;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"wait 0.1\nfly 1 2\n", 2},
      // A NUL byte does not cut the line short.
      {"wait 0\nwait 1\0junk\n"s, 2},
      {"store out.json\0/../x\n"s, 1},
      {"tap nan 5\n", 1},
      {"wait 0\ndrag 1 2 inf 4 0.1\n", 2},
      {"lens 5 -infinity\n", 1},
      {"tap 10\n", 1},
      {"wait x\n", 1},
      {"wait 0\ndrag 1 2 3 4\n", 2},
      {"frames 1.5\n", 1},
      {"host NoSuchCallback 1\n", 1},
      {"dump /nonexistent-dir/x.json\n", 1},
      {"lens 10\n", 1},
      {"wait 0\nlens off now\n", 2},
      {"lens x 5\n", 1},
      {"zoom\n", 1},
      {"wait 0\nzoom 0\n", 2},
      {"zoom 2 100\n", 1},
      {"zoom 1e400\n", 1},
      {"hold 10 20\n", 1},
      {"hold 10 20 -1\n", 1},
      // A full disk may only report the error when the file is closed.
      {"wait 0\nstore /dev/full\n", 2},
      {"events /dev/full\n", 1},
      {"dump /dev/full\n", 1},
  };
  for (const auto& c : cases) {
    Outcome r = run(c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    const std::string prefix = "line " + std::to_string(c.line) + ": ";
    const size_t at = r.err.find(prefix);
    ASSERT_NE(at, std::string::npos) << c.script << r.err;
    EXPECT_GT(r.err.find('\n', at), at + prefix.size() + 10) << "a message says what failed: " << r.err;
  }
  EXPECT_FALSE(fs::exists("out.json"));
}

// A huge word is cut where an error line echoes it.
TEST_F(DriverCli, ErrorLinesStayShort) {
  const std::string huge(1 << 20, 'x');
  for (const std::string& script :
       {huge + "\n", "tap " + huge + " 1\n", "host " + huge + "\n", "dump /" + huge + "\n"}) {
    Outcome r = run(script);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("line 1: ", 0), 0u) << r.err.substr(0, 200);
    EXPECT_LT(r.err.size(), 300u) << r.err.substr(0, 200);
  }
}

TEST_F(DriverCli, EventsThatCannotBeWrittenAreKept) {
  // Writing to /dev/full fails for lack of space. The pipe goes on after the failed line, so the
  // second events command can show that the first one did not use up the list.
  Outcome r = run("wait 0.1\nevents /dev/full\nevents\n", /*viaPipe=*/true);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 2: cannot write /dev/full"), std::string::npos) << r.err;
  auto docs = jsonLines(r.out);
  // The failed command must leave no partial document on standard output.
  ASSERT_EQ(docs.size(), 1u) << r.out;
  bool music = false;
  for (const auto& e : docs[0].items()) music = music || e["op"].asString() == "playBackgroundMusic";
  EXPECT_TRUE(music) << "the launch's events are still there: " << r.out;
}

TEST_F(DriverCli, PipeModeReportsBadLinesAndGoesOn) {
  Outcome r = run("bogus\nwait 0.05\nstore\n", /*viaPipe=*/true);
  // The bad first line still decides the exit status, although the commands after it succeed.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 1: "), std::string::npos) << r.err;
  auto docs = jsonLines(r.out);
  ASSERT_EQ(docs.size(), 1u) << r.out;
  EXPECT_TRUE(docs[0].isObject());
}

// Something other than a store file at --store stops the run, naming the path, and stays as it is;
// a screenshot never replaces a link.
TEST_F(DriverCli, StorePathsThatAreNotFilesAreRefusedAndKept) {
  const fs::path folder = dir_ / "progress";
  fs::create_directories(folder / "inside");
  Outcome r = run("wait 0\n", false, {"--store", folder.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(folder.string() + " is a directory"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();

  const fs::path victim = dir_ / "victim.txt", link = dir_ / "shot.png";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, link);
  r = run("wait 0.1\nscreenshot " + link.string() + "\n");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(victim.string()), "precious");
}

TEST_F(DriverCli, BadOptionsAreRefused) {
  // The valid seed 7 from run() stands earlier on the command line and must not hide the bad one.
  Outcome r = run("wait 0\n", false, {"--seed", "-4"});
  EXPECT_EQ(r.status, 2);
}

// Whether `tree` or a node below it is of class `cls`.
bool holdsClass(const lumen::Json& tree, const std::string& cls) {
  if (tree["class"].asString() == cls) return true;
  const lumen::Json& children = tree["children"];
  for (size_t i = 0; i < children.size(); ++i)
    if (holdsClass(children[i], cls)) return true;
  return false;
}

// Whether the events hold an audio event with the operation `op`.
bool hasAudio(const lumen::Json& events, const std::string& op) {
  for (const auto& e : events.items())
    if (e["kind"].asString() == "audio" && e["op"].asString() == op) return true;
  return false;
}

TEST_F(DriverCli, TouchesBackLensAndLifecycleDoWhatTheContractSays) {
  Outcome r =
      run("tap 512 384\ndown 100 100\nmove 120 110\nup 120 110\ndrag 500 300 520 500 0.2\nback\nwait 0.5\n"
          "events\ndump\n"                                                // 0, 1
          "background\nwait 1\ndump\n"                                    // 2
          "foreground\nevents\n"                                          // 3
          "surface 1024 768\nseed 42\nwait 0.1\ndump\nevents\n"           // 4, 5
          "lens 300 200\nlens 310 220\ndump\nlens off\nlens off\ndump\n"  // 6, 7
          // Far off the screen: clamped, never an overflow.
          "tap 1e300 -1e300\ndrag -3e38 5 4e38 5 0.1\nlens 1e39 1e39\nlens off\nzoom 2 1e300 -1e300\n"
          "hold -1e300 3e38 0.2\ndump\n");  // 8
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("line "), std::string::npos) << r.err;
  auto docs = jsonLines(r.out);
  ASSERT_EQ(docs.size(), 9u) << r.out;
  const lumen::Json &beforeBackground = docs[1], &inBackground = docs[2], &resumed = docs[4];
  // In the background time passes and no frame is stepped; the music pauses and then resumes.
  EXPECT_EQ(inBackground["frame"].asNumber(), beforeBackground["frame"].asNumber());
  EXPECT_NEAR(inBackground["time"].asNumber() - beforeBackground["time"].asNumber(), 1.0, 1e-6);
  EXPECT_TRUE(hasAudio(docs[3], "pauseBackgroundMusic")) << docs[3].dump();
  EXPECT_TRUE(hasAudio(docs[3], "resumeBackgroundMusic")) << docs[3].dump();
  // A new surface relaunches nothing: the same screen goes on, the launch's music is not started.
  EXPECT_EQ(resumed["children"][0]["class"].asString(), inBackground["children"][0]["class"].asString());
  EXPECT_GT(resumed["frame"].asNumber(), inBackground["frame"].asNumber());
  EXPECT_FALSE(hasAudio(docs[5], "playBackgroundMusic")) << docs[5].dump();
  // Outside a play area the lens shows nothing, held or let go.
  EXPECT_FALSE(holdsClass(docs[6], "CMagnifier"));
  EXPECT_FALSE(holdsClass(docs[7], "CMagnifier"));
}

TEST_F(DriverCli, ZoomAndHoldReachThePlayAreaAndTheDumpReportsTheZoom) {
  // A store in which the tour was seen, so the classic level opens straight into play.
  std::ofstream(dir_ / "store.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<plist version=\"1.0\"><dict><key>isAppFirstTimeLaunched</key><true/>"
         "<key>HelpLayerFirstTime</key><true/></dict></plist>\n";
  Outcome r =
      run("wait 1.5\ndump\nzoom 2\n"
          // main screen -> case screen -> case 1 -> story -> level 1
          "tap 737 231\nwait 1.5\ntap 184 480\nwait 1.5\ntap 666 180\nwait 1.5\ntap 332 468\nwait 1.5\n"
          "zoom 2 600 400\nwait 1\ndump\nhold 700 300 0.5\ndump\nzoom 0.25\nwait 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto docs = jsonLines(r.out);
  ASSERT_EQ(docs.size(), 4u) << r.out;
  // Outside a play area the zoom is 1 and there is no view.
  EXPECT_EQ(docs[0]["zoom"].asNumber(), 1);
  EXPECT_FALSE(docs[0].has("view"));
  // 2x about (600, 400): the view is the half of the scene around that point.
  EXPECT_NEAR(docs[1]["zoom"].asNumber(), 2, 1e-6);
  ASSERT_TRUE(docs[1].has("view"));
  const double expected[4] = {300, 200, 512, 384};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(docs[1]["view"][i].asNumber(), expected[i], 0.01) << i;
  // The finger is held half a second, then lifted in one more frame.
  EXPECT_NEAR(docs[2]["time"].asNumber() - docs[1]["time"].asNumber(), 0.5 + 1.0 / 60, 1e-6);
  // Zooming out stops at 1x, the whole scene.
  EXPECT_NEAR(docs[3]["zoom"].asNumber(), 1, 1e-6);
  EXPECT_NEAR(docs[3]["view"][2].asNumber(), 1024, 0.01);
}

// The sprites of the dump whose picture name starts with `prefix`: their "size" and "texels".
void picturesNamed(const lumen::Json& node, const std::string& prefix, std::vector<const lumen::Json*>& out) {
  if (node["texture"].asString().rfind(prefix, 0) == 0 && node.has("texels")) out.push_back(&node);
  const lumen::Json& children = node["children"];
  for (size_t i = 0; i < children.size(); ++i) picturesNamed(children[i], prefix, out);
}

TEST_F(DriverCli, ALargeSurfaceShowsTheClassicLevelFromTwiceResolutionPictures) {
  // A content folder in front holding a 2x picture (twice the generated one each way) of the first
  // case's background and each of its hidden objects.
  const fs::path generated = fs::path(QB_GAME_BINARY).parent_path() / "content";
  const fs::path twice = dir_ / "content" / "2x";
  fs::create_directories(twice);
  int made = 0;
  for (const auto& entry : fs::directory_iterator(generated)) {
    const std::string name = entry.path().filename().string();
    if (name != "View1_Background.png" && name.rfind("View1_Hideen_Object_", 0) != 0) continue;
    auto size = lumen::readImageFileSize(entry.path().string());
    ASSERT_TRUE(size) << name;
    const int w = size->width * 2, h = size->height * 2;
    ASSERT_TRUE(lumen::writePng((twice / name).string(),
                                std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 200), w, h));
    ++made;
  }
  ASSERT_GT(made, 15);
  std::ofstream(dir_ / "store.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<plist version=\"1.0\"><dict><key>isAppFirstTimeLaunched</key><true/>"
         "<key>HelpLayerFirstTime</key><true/></dict></plist>\n";
  const std::string script =
      "wait 1.5\ntap 737 231\nwait 1.5\ntap 184 480\nwait 1.5\ntap 666 180\nwait 1.5\ntap 332 468\nwait 1.5\n"
      "dump\n";
  const std::vector<std::string> content = {"--logic-only", "--content", (dir_ / "content").string()};
  struct Run {
    std::vector<std::string> surface;
    double ratio;
  };
  for (const Run& run_ : {Run{{"--surface", "2048", "1536"}, 2.0}, Run{{}, 1.0}}) {
    std::vector<std::string> extra = content;
    extra.insert(extra.end(), run_.surface.begin(), run_.surface.end());
    Outcome r = run(script, false, extra);
    ASSERT_EQ(r.status, 0) << r.err;
    auto docs = jsonLines(r.out);
    ASSERT_EQ(docs.size(), 1u) << r.out;
    for (const char* prefix : {"View1_Background.png", "View1_Hideen_Object_"}) {
      std::vector<const lumen::Json*> found;
      picturesNamed(docs[0], prefix, found);
      ASSERT_FALSE(found.empty()) << prefix;
      for (const lumen::Json* node : found)
        for (size_t i = 0; i < 2; ++i)
          EXPECT_NEAR((*node)["texels"][i].asNumber(), (*node)["size"][i].asNumber() * run_.ratio, 0.51)
              << node->dump();
    }
  }
  EXPECT_EQ(run("wait 0\n", false, {"--surface", "2048"}).status, 2);
  EXPECT_EQ(run("wait 0\n", false, {"--surface", "0", "768", "--logic-only"}).status, 2);
}

}  // namespace
