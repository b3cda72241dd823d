// Figures of every screen of the real game drawn on the offscreen GL context, in one run:
//
//   screen        draw calls, quads and fill of a settled frame, resident memory after it, and the
//                 wall time of a drawn frame (each frame waited for)
//   peaks         peak resident memory through the five modes of case 1, after the classic level
//                 of every case, and its growth over repeated level loads
//   launch        the desktop window's process start to its first swapped frame (SDL's offscreen
//                 video driver), launch to the first drawn frame, and each mode's build (its scene made,
//                 entered and first drawn, for a case not yet shown in the run), as medians
//
//   memory        where the resident memory goes at the largest sample of each peak: the mappings
//                 of /proc/self/smaps grouped (the GL driver's code and data, other libraries, the
//                 heap with what malloc holds in use and free, other anonymous memory)
//
//   screen_figures [frames=120] [loads=50] [repeats=5] [screenshot folder]

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Driver.h"
#include "Globals.h"
#include "LevelScreen.h"
#include "Main_screen.h"
#include "PlayareaFrame.h"
#include "StoryScene.h"
#include "SubLevelScreen.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "render/TextureCache.h"
#include "scene/Menu.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Resident and peak resident memory of this process, in MB.
double statusMb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size()) / 1024.0;
  return 0;
}
double rssMb() {
  return statusMb("VmRSS");
}
double peakMb() {
  return statusMb("VmHWM");
}
// Starts a new peak from the memory in use now.
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Resident memory by kind of mapping, in MB, from /proc/self/smaps.
struct MemoryShares {
  std::map<std::string, double> groups;
  double total = 0;
  double heapInUse = 0, heapFree = 0;  // what malloc holds (in use, free), mmapped blocks included
};

std::string mappingGroup(const std::string& path) {
  if (path.empty()) return "anonymous";
  if (path == "[heap]") return "heap (brk)";
  if (path[0] == '[') return "other " + path;
  const std::string file = path.substr(path.rfind('/') + 1);
  if (file.find("LLVM") != std::string::npos) return "LLVM library";
  if (file.find("gallium") != std::string::npos || file.find("dri") != std::string::npos ||
      file.find("mesa") != std::string::npos || file.find("libGL") != std::string::npos ||
      file.find("libEGL") != std::string::npos || file.find("glapi") != std::string::npos)
    return "Mesa libraries";
  if (file.find(".so") != std::string::npos) return "other libraries";
  if (path.find("/dev/") == 0 || path.find("/memfd:") == 0) return "shared memory";
  return "other files (" + file + ")";
}

MemoryShares memoryShares() {
  MemoryShares shares;
  std::ifstream in("/proc/self/smaps");
  std::string line, group;
  while (std::getline(in, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find(':') > line.find(' ')) {
      // "start-end perms offset dev inode   path"
      size_t at = 0;
      for (int field = 0; field < 5 && at != std::string::npos; ++field)
        at = line.find_first_not_of(' ', line.find(' ', at));
      group = mappingGroup(at == std::string::npos ? std::string() : line.substr(at));
    } else if (line.rfind("Rss:", 0) == 0) {
      const double mb = std::atof(line.c_str() + 4) / 1024.0;
      shares.groups[group] += mb;
      shares.total += mb;
    }
  }
  const struct mallinfo2 info = mallinfo2();
  shares.heapInUse = static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
  shares.heapFree = static_cast<double>(info.fordblks) / (1024.0 * 1024.0);
  return shares;
}

// Keeps the sample with the most resident memory.
void sampleShares(MemoryShares& largest) {
  MemoryShares now = memoryShares();
  if (now.total > largest.total) largest = std::move(now);
}

void printShares(const char* what, const MemoryShares& shares) {
  std::printf("\nresident memory at the largest sample %s: %.1f MB\n", what, shares.total);
  std::vector<std::pair<double, std::string>> sorted;
  for (const auto& [group, mb] : shares.groups) sorted.emplace_back(mb, group);
  std::sort(sorted.rbegin(), sorted.rend());
  for (const auto& [mb, group] : sorted)
    if (mb >= 0.05) std::printf("  %-34s %7.1f MB\n", group.c_str(), mb);
  std::printf("  malloc: %.1f MB in use, %.1f MB free\n", shares.heapInUse, shares.heapFree);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

extern "C" char** environ;

// Starts the desktop game (`--first-frame`) and returns the seconds from the spawn until it says
// its first frame is swapped, or -1.
double windowStartSeconds(const std::string& dir) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string store = dir + "/window-store.plist";
  std::vector<std::string> args{QB_APP_PATH, "--first-frame", "--store", store, "--seed", "7"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto begin = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, QB_APP_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  double result = -1;
  if (spawned == 0) {
    std::string said;
    char buffer[256];
    ssize_t n = 0;
    while (said.find("first frame") == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0)
      said.append(buffer, static_cast<size_t>(n));
    if (said.find("first frame") != std::string::npos) result = seconds(begin, Clock::now());
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(out[0]);
  return result;
}

template <class T>
T* layerOf() {
  lumen::Scene* scene = lumen::Director::getInstance().getRunningScene();
  if (!scene) return nullptr;
  for (lumen::Node* node : scene->getChildren())
    if (auto* typed = dynamic_cast<T*>(node)) return typed;
  return nullptr;
}

PlayareaFrame* playarea() {
  lumen::Scene* scene = lumen::Director::getInstance().getRunningScene();
  return scene ? dynamic_cast<PlayareaFrame*>(scene->getChildByTag(PlayareaFrame::kSceneTag)) : nullptr;
}

class Bench {
 public:
  Bench(int frames, const std::string& dir) : frames_(frames), dir_(dir) {}

  bool start() {
    quillbrook::DriverOptions options;
    options.defaultContentDir = QB_CONTENT_DIR;
    options.storePath = dir_ + "/store.plist";
    options.seed = 7;
    options.logToStderr = false;
    driver_ = std::make_unique<quillbrook::Driver>(options);
    // Labels drawn with the real fonts, as in the driver and the window: their draw calls and
    // fill belong to every screen's figures.
    lumen::installTextRasterizer();
    std::string reason;
    graphics_ = lumen::OffscreenGraphics::create(1024, 768, &reason);
    if (!graphics_) {
      std::fprintf(stderr, "no offscreen GL context (%s)\n", reason.c_str());
      return false;
    }
    const auto begin = Clock::now();
    driver_->launch();
    driver_->frames(1);
    renderer().finish();
    launchSeconds = seconds(begin, Clock::now());
    auto& store = lumen::UserDefault::instance();
    store.setBoolForKey(StoreKey::kHelpLayerFirstTime, true);
    store.setBoolForKey(StoreKey::kPlayAreaHelpGrid, false);
    store.setBoolForKey(StoreKey::kPlayAreaHelpName, false);
    store.setBoolForKey(StoreKey::kPlayAreaHelpNumber, false);
    return true;
  }

  void stop() {
    shutdownApplication();
    lumen::Director::getInstance().reset();
    graphics_.reset();
    driver_.reset();
  }

  lumen::GLRenderer& renderer() { return graphics_->renderer(); }
  quillbrook::Driver& driver() { return *driver_; }

  void tapNode(const lumen::Node* node) {
    if (!node || !node->getParent()) return;
    const lumen::Rect box = node->getBoundingBox();
    const lumen::Vec2 p = node->getParent()->convertToWorldSpace(
        lumen::Vec2(box.getMinX() + box.size.width / 2, box.getMinY() + box.size.height / 2));
    driver_->tap(p.x, p.y);
  }

  // Draws the settled screen for the timed frames and prints its line.
  void measure(const char* name) {
    driver_->frames(2);
    renderer().finish();
    const int calls = renderer().lastFrameDrawCalls();
    const int quads = renderer().lastFrameQuads();
    const double fill = renderer().lastFrameFill();
    // Each frame is waited for: a software rasteriser left to queue frames may drop work that a
    // later full-screen clear hides, which no window would do.
    const auto begin = Clock::now();
    for (int i = 0; i < frames_; ++i) {
      driver_->frames(1);
      renderer().finish();
    }
    const double perFrame = seconds(begin, Clock::now()) / frames_;
    std::printf("%-22s %6d %6d %7.2f %8.1f %9.3f\n", name, calls, quads, fill, rssMb(), perFrame * 1e3);
    if (!shots.empty()) {
      std::string file = shots + "/" + name + ".png";
      std::replace(file.begin() + static_cast<long>(shots.size()) + 1, file.end(), ' ', '_');
      graphics_->screenshot(file, nullptr);
    }
    std::fflush(stdout);
  }

  // Builds level `level` of case `bunch` and returns the seconds until its first frame is drawn.
  double openLevel(int bunch, int level) {
    currentBunch = bunch;
    currentLevel = level;
    const auto begin = Clock::now();
    lumen::Scene* scene = PlayareaFrame::sceneForLevel(level);
    if (!scene) return -1;
    lumen::Director::getInstance().replaceScene(scene);
    driver_->frames(1);
    renderer().finish();
    return seconds(begin, Clock::now());
  }

  // As openLevel, after the level choice's wait with the level's pictures preloaded, as a tap on
  // the level choice does.
  double openLevelAfterChoice(int bunch, int level) {
    lumen::TextureCache::getInstance().preload(PlayareaFrame::picturesForLevel(level, bunch));
    driver_->wait(SubLevelScreen::kOpenDelay);
    return openLevel(bunch, level);
  }

  double launchSeconds = 0;
  std::string shots;

 private:
  int frames_;
  std::string dir_;
  std::unique_ptr<quillbrook::Driver> driver_;
  std::unique_ptr<lumen::OffscreenGraphics> graphics_;
};

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
  const int loads = argc > 2 ? std::max(6, std::atoi(argv[2])) : 50;
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);

  char pattern[] = "/tmp/qb_screen_figures_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const char* modes[] = {"", "classic", "grid", "name", "number", "single"};

  Bench bench(frames, dir);
  if (argc > 4) bench.shots = argv[4];
  if (!bench.start()) return 1;
  std::printf("%-22s %6s %6s %7s %8s %9s\n", "screen", "calls", "quads", "fill", "RSS MB", "ms/frame");

  // The navigation screens, reached the way a player does.
  quillbrook::Driver& driver = bench.driver();
  driver.wait(2.5);
  bench.measure("main screen");
  auto* main = layerOf<Main_screen>();
  if (!main) {
    std::fprintf(stderr, "no main screen: is the content generated (%s)?\n", QB_CONTENT_DIR);
    return 1;
  }
  bench.tapNode(main->playButton);
  driver.wait(1.5);
  LevelScreen* levels = layerOf<LevelScreen>();
  bench.measure("case screen");
  if (levels && !levels->casePictures.empty()) {
    bench.tapNode(levels->casePictures[0]);
    driver.wait(2.4);
    if (auto* story = dynamic_cast<StoryScene*>(levels->getChildByTag(LevelScreen::kPopupTag))) {
      bench.measure("story popup");
      bench.tapNode(story->okButton);
      driver.wait(1.0);
    }
    if (dynamic_cast<SubLevelScreen*>(levels->getChildByTag(LevelScreen::kPopupTag)))
      bench.measure("sub-level popup");
  }

  // Level builds, each of a case and mode not shown before in this run (so nothing of it is
  // cached), from the case screen as in play.
  // Each is built twice: at once, and after the level choice's delay with its pictures preloaded
  // (a different case, so the first build left nothing of it behind).
  std::vector<std::vector<double>> builds(6), preloaded(6);
  for (int r = 0; r < repeats; ++r) {
    for (int level = 1; level <= 5; ++level) {
      lumen::Director::getInstance().replaceScene(PlayareaFrame::caseScreen());
      driver.frames(2);
      double s = bench.openLevel(2 + r % 9, level);
      if (s >= 0) builds[level].push_back(s);
      lumen::Director::getInstance().replaceScene(PlayareaFrame::caseScreen());
      driver.frames(2);
      s = bench.openLevelAfterChoice(2 + (r + 4) % 9, level);
      if (s >= 0) preloaded[level].push_back(s);
    }
  }

  // The play areas of case 1, and the completed popup over the classic level.
  resetPeak();
  MemoryShares modeShares, caseShares;
  for (int level = 1; level <= 5; ++level) {
    if (bench.openLevel(1, level) < 0) continue;
    sampleShares(modeShares);
    driver.wait(2.0);
    bench.measure(modes[level]);
    sampleShares(modeShares);
    if (level == 1) {
      if (PlayareaFrame* area = playarea()) area->level_completed_called();
      driver.wait(2.5);
      bench.measure("completed popup");
      sampleShares(modeShares);
    }
  }
  const double peakModes = peakMb();

  // Every case's classic level, then repeated loads.
  resetPeak();
  for (int bunch = 1; bunch <= 10; ++bunch) {
    bench.openLevel(bunch, 1);
    sampleShares(caseShares);
    driver.wait(0.5);
    sampleShares(caseShares);
  }
  const double peakCases = peakMb();
  double rssAfter5 = 0;
  for (int load = 1; load <= loads; ++load) {
    bench.openLevel(1 + (load - 1) % 10, 1 + (load - 1) % 5);
    driver.wait(0.25);
    if (load == 5) rssAfter5 = rssMb();
  }
  const double rssAfterLoads = rssMb();
  const size_t cached = lumen::TextureCache::getInstance().count();
  const size_t uploaded = bench.renderer().uploadedTextureCount();

  bench.stop();

  // Launch: a fresh start each time (the first in this process also pays the file cache).
  std::vector<double> launches{bench.launchSeconds};
  for (int r = 1; r < repeats; ++r) {
    Bench again(frames, dir);
    if (!again.start()) break;
    launches.push_back(again.launchSeconds);
    again.stop();
  }
  std::vector<double> windowStarts;
  for (int r = 0; r < repeats; ++r) {
    const double s = windowStartSeconds(dir);
    if (s >= 0) windowStarts.push_back(s);
  }
  std::filesystem::remove_all(dir);

  std::printf("\npeak RSS through the five modes of case 1: %.1f MB\n", peakModes);
  std::printf("peak RSS through the classic level of all ten cases: %.1f MB\n", peakCases);
  std::printf("RSS after 5 level loads %.1f MB, after %d: %.1f MB (growth %+.1f MB)\n", rssAfter5, loads,
              rssAfterLoads, rssAfterLoads - rssAfter5);
  std::printf("textures after the loads: %zu cached, %zu on the GPU\n", cached, uploaded);
  printShares("through the five modes of case 1", modeShares);
  printShares("through the classic level of all ten cases", caseShares);
  if (windowStarts.empty())
    std::printf("window: process start to the first swapped frame: no window could be opened\n");
  else
    std::printf("window: process start to the first swapped frame, median of %zu: %.1f ms\n",
                windowStarts.size(), median(windowStarts) * 1e3);
  std::printf("launch to the first drawn frame, median of %zu: %.1f ms\n", launches.size(),
              median(launches) * 1e3);
  for (int level = 1; level <= 5; ++level)
    if (!builds[level].empty())
      std::printf("build of the %s level to its first frame, median of %zu: %.1f ms\n", modes[level],
                  builds[level].size(), median(builds[level]) * 1e3);
  for (int level = 1; level <= 5; ++level)
    if (!preloaded[level].empty())
      std::printf("build of the %s level after the level choice's preload, median of %zu: %.1f ms\n",
                  modes[level], preloaded[level].size(), median(preloaded[level]) * 1e3);
  return 0;
}
