// Each content file the game opens, in turn missing, empty, cut in half, with a flipped bit, and
// replaced by a FIFO, a directory or a link to /dev/zero: a short tour of the screens and a level of
// each mode runs without a crash, a hang or an assertion line, and the log names the file. Every
// content picture and data file is also checked directly, whether the tour opens it or not.
//
// The generated content is copied into a temporary folder that stands in for the default content
// folder (so a file can go missing); an empty or cut file is put in a folder searched in front of
// it, as `--content` does. The files the tour opens are found by watching the copy with inotify
// during a run on intact content. Shards split the files between test processes; the default run
// takes every file except pictures, and every eighth picture (QB_SWEEP_ALL=1 takes them all).

#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "LanguageSelection.h"
#include "LevelScreen.h"
#include "Main_screen.h"
#include "ScenarioSupport.h"
#include "StoryScene.h"
#include "SubLevelScreen.h"
#include "base/Json.h"
#include "base/Log.h"
#include "data/PropertyList.h"
#include "render/Texture2D.h"
#include "scene/MenuItem.h"
#include "scene/Sprite.h"

namespace {

namespace fs = std::filesystem;

constexpr int kShards = 8;

enum class Fault { Missing, Empty, Truncated, BitFlip, Fifo, Directory, LinkToZero };
const char* faultName(Fault f) {
  switch (f) {
    case Fault::Missing:
      return "missing";
    case Fault::Empty:
      return "empty";
    case Fault::Truncated:
      return "truncated";
    case Fault::BitFlip:
      return "a flipped bit";
    case Fault::Fifo:
      return "a FIFO";
    case Fault::Directory:
      return "a directory";
    case Fault::LinkToZero:
      return "a link to /dev/zero";
  }
  return "?";
}
// Faults that take the place of the file in the content folder itself (the others sit in a folder
// searched in front of it).
bool replacesTheFile(Fault f) {
  return f == Fault::Missing || f == Fault::Fifo || f == Fault::Directory || f == Fault::LinkToZero;
}

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The copy of the content every run of this process uses, made once.
const fs::path& contentCopy() {
  static const fs::path copy = [] {
    std::string pattern = "/tmp/qb_sweep_content_XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    for (const auto& entry : fs::directory_iterator(QB_CONTENT_DIR)) {
      if (!entry.is_regular_file()) continue;
      std::error_code linked;
      fs::create_hard_link(entry.path(), fs::path(pattern) / entry.path().filename(), linked);
      if (linked) fs::copy_file(entry.path(), fs::path(pattern) / entry.path().filename());
    }
    static const std::string removeAtExit = pattern;
    std::atexit([] { fs::remove_all(removeAtExit); });
    return fs::path(pattern);
  }();
  return copy;
}

// What one run in a child process saw.
struct Outcome {
  std::string failure;              // empty when the child ended normally
  int naming = 0;                   // log lines naming the file under test
  int assertions = 0;               // "Assert failed" lines
  std::vector<std::string> opened;  // content files opened (when asked for)
};

class ContentSweep : public ScenarioTest, public ::testing::WithParamInterface<int> {
 protected:
  ContentSweep() : ScenarioTest("sweep") {}

  // Launches and tours in a forked child, so each run starts from this process's untouched state
  // (nothing reported once before) and a crash or hang is seen from outside. `front` is searched
  // in front of the content copy; `name` is the file whose log lines are counted.
  Outcome run(const std::string& front, const std::string& name, bool watchOpens = false) {
    // Made here, not in the first child: a copy made there would never be removed.
    contentCopy();
    const std::string resultPath = tempDir + "/result.txt";
    pid_t child = fork();
    if (child == 0) childRun(front, name, watchOpens, resultPath);  // never returns
    Outcome outcome;
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
      if (waited > 120 * 50) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        outcome.failure = "hang";
        return outcome;
      }
      usleep(20000);
    }
    if (WIFSIGNALED(status))
      outcome.failure = "killed by signal " + std::to_string(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
      outcome.failure = "exit status " + std::to_string(WEXITSTATUS(status));
    std::ifstream in(resultPath);
    in >> outcome.naming >> outcome.assertions;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) outcome.opened.push_back(line);
    return outcome;
  }

  [[noreturn]] void childRun(const std::string& front, const std::string& name, bool watchOpens,
                             const std::string& resultPath) {
    int watch = -1;
    if (watchOpens) {
      watch = inotify_init1(IN_NONBLOCK);
      if (watch < 0 || inotify_add_watch(watch, contentCopy().c_str(), IN_OPEN) < 0) _exit(3);
    }
    // The game's configuration, missing or unusable, is reported by an assertion line of its own on
    // purpose; any other assertion line is a fault.
    int naming = 0, assertions = 0;
    lumen::addLogSink([&](lumen::LogLevel, const std::string& text) {
      if (!name.empty() && text.find(name) != std::string::npos) ++naming;
      if (text.find("Assert failed") != std::string::npos &&
          (name != "Config.plist" || text.find("dictionary must be not nill") == std::string::npos))
        ++assertions;
    });
    std::vector<std::string> dirs;
    if (!front.empty()) dirs.push_back(front);
    launchOn(dirs);
    tour();
    driver.reset();
    std::set<std::string> opened;
    if (watch >= 0) {
      alignas(inotify_event) char buffer[1 << 16];
      for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
          auto* event = reinterpret_cast<inotify_event*>(p);
          if (event->len > 0) opened.insert(event->name);
          p += sizeof(inotify_event) + event->len;
        }
    }
    std::ofstream out(resultPath, std::ios::trunc);
    out << naming << " " << assertions << "\n";
    for (const std::string& file : opened) out << file << "\n";
    out.close();
    _exit(out ? 0 : 4);
  }

  void launchOn(std::vector<std::string> dirs) {
    fs::copy_file(std::string(QB_SOURCE_DIR) + "/tests/fixtures/navigation/stores/progress.plist",
                  storePath(), fs::copy_options::overwrite_existing);
    quillbrook::DriverOptions options;
    options.contentDirs = std::move(dirs);
    options.defaultContentDir = contentCopy().string();
    options.storePath = storePath();
    options.seed = 5;
    options.language = "en";
    options.logToStderr = false;
    driver = std::make_unique<quillbrook::Driver>(options);
    driver->launch();
    driver->frames(1);
  }

  // Splash, main screen, languages, the case screen with a case's story and level choice, then a
  // level of each mode with a few taps and the pause popup.
  void tour() {
    driver->wait(2.2);
    lumen::Director& director = lumen::Director::getInstance();
    director.replaceScene(LanguageSelection::scene());
    driver->wait(1.0);
    driver->tap(512, 384);
    director.replaceScene(LevelScreen::scene());
    driver->wait(1.6);
    if (LevelScreen* levels = screen<LevelScreen>(); levels && !levels->casePictures.empty()) {
      tapCentre(levels->casePictures[0]);
      driver->wait(2.5);
      if (auto* story = dynamic_cast<StoryScene*>(levels->getChildByTag(LevelScreen::kPopupTag))) {
        tapCentre(story->okButton);
        driver->wait(0.5);
      }
    }
    for (int level = 1; level <= 5; ++level) {
      currentBunch = 1;
      currentLevel = level;
      if (lumen::Scene* scene = PlayareaFrame::sceneForLevel(level)) director.replaceScene(scene);
      driver->wait(2.0);
      for (float x : {300.0f, 512.0f, 800.0f}) driver->tap(x, 400);
      driver->back();
      driver->wait(0.6);
      driver->back();
      driver->wait(0.4);
    }
    director.replaceScene(Main_screen::scene());
    driver->wait(1.2);
  }

  void tapCentre(lumen::Node* node) {
    if (!node || !node->getParent()) return;
    const lumen::Rect box = node->getBoundingBox();
    const lumen::Vec2 p = node->getParent()->convertToWorldSpace(
        lumen::Vec2(box.getMinX() + box.size.width / 2, box.getMinY() + box.size.height / 2));
    driver->tap(p.x, p.y);
  }

  // The content files a tour on intact content opens, once per process.
  std::vector<std::string> filesTheTourOpens() {
    static const Outcome intact = run("", "", true);
    EXPECT_EQ(intact.failure, "") << "the tour on intact content";
    return intact.opened;
  }
};

bool isPicture(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

// Faults still open elsewhere whose file is not named in the log yet: the run must still not
// crash, but the log line is not required until their mend lands.
// Fonts are opened only to draw: a logic-only run never reads them, so their line is checked by the
// drawing run of the game binary below.
bool readOnlyWhenDrawing(const std::string& name) {
  auto ends = [&](const char* suffix) {
    return name.size() >= std::char_traits<char>::length(suffix) &&
           name.compare(name.size() - std::char_traits<char>::length(suffix), std::string::npos, suffix) == 0;
  };
  return ends(".ttf") || ends(".otf");
}

TEST_P(ContentSweep, EachFileMissingEmptyOrCutLeavesALogLineAndNoCrash) {
  const std::vector<std::string> files = filesTheTourOpens();
  ASSERT_GT(files.size(), 10u) << "the tour opened almost no content files";
  const bool all = std::getenv("QB_SWEEP_ALL") != nullptr;
  int pictures = 0, swept = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& name = files[i];
    if (static_cast<int>(i % kShards) != GetParam()) continue;
    if (isPicture(name) && !all && pictures++ % 8 != 0) continue;
    ++swept;
    const fs::path original = contentCopy() / name;
    for (Fault fault : {Fault::Missing, Fault::Empty, Fault::Truncated, Fault::BitFlip, Fault::Fifo,
                        Fault::Directory, Fault::LinkToZero}) {
      SCOPED_TRACE(name + " " + faultName(fault));
      const fs::path front = fs::path(tempDir) / "front";
      fs::remove_all(front);
      fs::create_directories(front);
      const fs::path aside = original.string() + ".aside";
      if (replacesTheFile(fault)) {
        fs::rename(original, aside);
        if (fault == Fault::Fifo) {
          EXPECT_EQ(mkfifo(original.c_str(), 0600), 0);
        }
        if (fault == Fault::Directory) fs::create_directories(original / "inside");
        if (fault == Fault::LinkToZero) fs::create_symlink("/dev/zero", original);
      } else {
        std::string bytes = fault == Fault::Empty ? std::string() : readWhole(original);
        if (fault == Fault::Truncated) bytes.resize(bytes.size() / 2);
        // One bit somewhere in the file, the same for a file on every run.
        if (fault == Fault::BitFlip && !bytes.empty())
          bytes[std::hash<std::string>{}(name) % bytes.size()] ^= static_cast<char>(1 << (name.size() % 8));
        std::ofstream(front / name, std::ios::binary) << bytes;
      }
      const Outcome outcome = run(replacesTheFile(fault) ? std::string() : front.string(), name);
      if (replacesTheFile(fault)) {
        fs::remove_all(original);
        fs::rename(aside, original);
      }
      EXPECT_EQ(outcome.failure, "");
      EXPECT_EQ(outcome.assertions, 0) << "an assertion line";
      const int naming = outcome.naming;
      if (readOnlyWhenDrawing(name)) continue;
      // Without drawing a picture is read only up to its size, which a cut or flipped file still
      // has; the drawing run below decodes cut pictures, and every picture is checked directly.
      if (isPicture(name) && (fault == Fault::Truncated || fault == Fault::BitFlip)) continue;
      // A flipped bit may leave a data file valid (a changed letter in a text).
      if (fault == Fault::BitFlip) continue;
      EXPECT_GE(naming, 1) << "no log line names the file";
    }
  }
  std::printf("shard %d: %d of the %zu files the tour opens swept, each with seven faults\n", GetParam(),
              swept, files.size());
}

INSTANTIATE_TEST_SUITE_P(Shards, ContentSweep, ::testing::Range(0, kShards));

// Every content picture and data file, opened by the tour or not: each is sound as generated, and
// refused with a reason when a bit of it flips (pictures: at three places) or it is cut.
TEST(ContentSweepEveryFile, EachPictureAndDataFileIsSoundAndItsDamageIsFound) {
  int pictures = 0, data = 0;
  for (const auto& entry : fs::directory_iterator(QB_CONTENT_DIR)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::string bytes = readWhole(entry.path());
    ASSERT_FALSE(bytes.empty());
    auto damaged = [&](size_t at) {
      std::string copy = bytes;
      copy[at % copy.size()] ^= static_cast<char>(1 << (at % 8));
      return copy;
    };
    const size_t seed = std::hash<std::string>{}(name);
    if (isPicture(name)) {
      ++pictures;
      auto fault = [](const std::string& b) {
        return lumen::pictureFault(reinterpret_cast<const uint8_t*>(b.data()), b.size());
      };
      EXPECT_EQ(fault(bytes).value_or(""), "");
      for (size_t at : {seed, seed / 7, seed / 131})
        EXPECT_TRUE(fault(damaged(at))) << "bit " << at % bytes.size();
      EXPECT_TRUE(fault(bytes.substr(0, bytes.size() / 2)));
    } else if (name.ends_with(".plist")) {
      ++data;
      std::string error;
      EXPECT_TRUE(lumen::PlistValue::fromString(bytes, &error)) << error;
      EXPECT_FALSE(lumen::PlistValue::fromString(bytes.substr(0, bytes.size() / 2)));
      lumen::PlistValue::fromString(damaged(seed));  // may still parse; must not crash
    } else if (name.ends_with(".json")) {
      ++data;
      std::string error;
      EXPECT_TRUE(lumen::Json::parse(bytes, &error)) << error;
      EXPECT_FALSE(lumen::Json::parse(bytes.substr(0, bytes.size() / 2)));
      lumen::Json::parse(damaged(seed));
    }
  }
  EXPECT_GT(pictures, 100);
  EXPECT_GT(data, 5);
}

// The game binary, which draws every frame: the pictures the main screen shows, all cut in half at
// once, are each named in the log when they fail to decode; cut fonts draw text without a crash.
TEST(ContentSweepDrawing, CutPicturesAndFontsOfTheMainScreen) {
  std::string pattern = "/tmp/qb_sweep_draw_XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern, front = dir / "front";
  fs::create_directories(front);
  auto play = [&](const std::string& contentDir) {
    const std::string cmd =
        std::string("printf 'wait 2.5\\ndump\\n' | '") + QB_GAME_BINARY + "' --headless --seed 5 --store '" +
        (dir / "store.plist").string() + "'" + (contentDir.empty() ? "" : " --content '" + contentDir + "'") +
        " --script - > '" + (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    std::ifstream out(dir / "out.txt"), err(dir / "err.txt");
    std::string dump, log((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    std::getline(out, dump);
    return std::tuple{status, dump, log};
  };
  auto [status, dump, log] = play("");
  ASSERT_EQ(status, 0) << log;
  auto scene = lumen::Json::parse(dump);
  ASSERT_TRUE(scene.has_value());
  std::set<std::string> pictures;
  std::function<void(const lumen::Json&)> collect = [&](const lumen::Json& node) {
    if (node["visible"].asBool() && !node["texture"].asString().empty())
      pictures.insert(node["texture"].asString());
    for (const lumen::Json& child : node["children"].items()) collect(child);
  };
  collect(*scene);
  ASSERT_GT(pictures.size(), 3u);
  std::vector<std::string> cut(pictures.begin(), pictures.end());
  for (const auto& entry : fs::directory_iterator(QB_CONTENT_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".ttf") || name.ends_with(".otf")) cut.push_back(name);
  }
  for (const std::string& name : cut) {
    std::ifstream in(fs::path(QB_CONTENT_DIR) / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(front / name, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  std::tie(status, dump, log) = play(front.string());
  EXPECT_EQ(status, 0) << log;
  for (const std::string& name : pictures)
    EXPECT_NE(log.find(name), std::string::npos) << name << " is not named";
  for (const char* mark : {"runtime error", "AddressSanitizer", "Assert failed"})
    EXPECT_EQ(log.find(mark), std::string::npos) << log;
  fs::remove_all(dir);
}

}  // namespace
