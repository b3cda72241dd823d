// Figures of every screen of the real game drawn on the offscreen GL context, in one run:
//
//   screen        draw calls, quads and fill of a settled frame, resident memory after it, and the
//                 wall time of a drawn frame (each frame waited for), along a new player's path: a
//                 fresh store, the case and level choice, the first classic level through its
//                 tutorial, finds until it is won, then the grid level with its help card
//   transition    the level choice's opening (the smoke over it), frame by frame, apart from the
//                 settled popup
//   window        the same path in a window (SDL's offscreen video driver) whose frame includes
//                 the buffer swap, in a process of its own: its frame times and peak memory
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
//   screen_figures --window-path [frames]     (the window's half, started by the run above)

#include <SDL2/SDL.h>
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
#include "HelpLayer.h"
#include "LevelCompleted.h"
#include "LevelScreen.h"
#include "Main_screen.h"
#include "ObjectHuntPlayarea.h"
#include "PlayareaFrame.h"
#include "PlayareaHelp.h"
#include "StoryScene.h"
#include "SubLevelScreen.h"
#include "audio/AudioEngine.h"
#include "audio/sdl/SdlAudioEngine.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "platform/sdl/GLSurface.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "render/TextureCache.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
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

// The first image item under `node` showing picture `file`, or null.
lumen::MenuItemImage* itemShowing(lumen::Node* node, const std::string& file) {
  if (!node) return nullptr;
  if (auto* item = dynamic_cast<lumen::MenuItemImage*>(node); item && item->getNormalFile() == file)
    return item;
  for (lumen::Node* child : node->getChildren())
    if (lumen::MenuItemImage* found = itemShowing(child, file)) return found;
  return nullptr;
}

lumen::MenuItemImage* runningItem(const std::string& file) {
  return itemShowing(lumen::Director::getInstance().getRunningScene(), file);
}

// The first node of class T under `node`, or null.
template <class T>
T* findUnder(lumen::Node* node) {
  if (!node) return nullptr;
  if (auto* typed = dynamic_cast<T*>(node)) return typed;
  for (lumen::Node* child : node->getChildren())
    if (T* found = findUnder<T>(child)) return found;
  return nullptr;
}

template <class T>
T* running() {
  return findUnder<T>(lumen::Director::getInstance().getRunningScene());
}

class Bench {
 public:
  // `window`: draw into a window whose every frame ends with its buffer swap, as the desktop game
  // does, instead of the offscreen context the driver uses.
  Bench(int frames, const std::string& dir, bool window = false)
      : frames_(frames), dir_(dir), window_(window) {}

  // `freshPlayer`: the store starts empty, so the tutorial and the help cards show; otherwise they
  // are marked as seen.
  bool start(bool freshPlayer = false) {
    quillbrook::DriverOptions options;
    options.defaultContentDir = QB_CONTENT_DIR;
    options.storePath = dir_ + "/store.plist";
    std::filesystem::remove(options.storePath);
    options.seed = 7;
    options.logToStderr = false;
    driver_ = std::make_unique<quillbrook::Driver>(options);
    // Labels drawn with the real fonts, as in the driver and the window: their draw calls and
    // fill belong to every screen's figures.
    lumen::installTextRasterizer();
    std::string reason;
    if (window_ ? !openWindow(reason) : !(graphics_ = lumen::OffscreenGraphics::create(1024, 768, &reason))) {
      std::fprintf(stderr, "no %s GL context (%s)\n", window_ ? "window" : "offscreen", reason.c_str());
      return false;
    }
    const auto begin = Clock::now();
    driver_->launch();
    if (window_) windowRenderer_->setDesignSize(lumen::Director::getInstance().getWinSize());
    driver_->frames(1);
    renderer().finish();
    launchSeconds = seconds(begin, Clock::now());
    if (window_) {
      // The window opens the audio device after its first frame.
      if (auto* recorder = dynamic_cast<lumen::RecordingAudioEngine*>(&lumen::AudioEngine::instance()))
        recorder->attachBackend(std::make_unique<lumen::SdlAudioEngine>());
    }
    if (!freshPlayer) markHelpSeen();
    return true;
  }

  static void markHelpSeen() {
    auto& store = lumen::UserDefault::instance();
    store.setBoolForKey(StoreKey::kHelpLayerFirstTime, true);
    store.setBoolForKey(StoreKey::kPlayAreaHelpGrid, false);
    store.setBoolForKey(StoreKey::kPlayAreaHelpName, false);
    store.setBoolForKey(StoreKey::kPlayAreaHelpNumber, false);
  }

  void stop() {
    shutdownApplication();
    lumen::Director::getInstance().reset();
    lumen::AudioEngine::setInstance(nullptr);
    graphics_.reset();
    if (window_) {
      lumen::Director::getInstance().setRenderer(nullptr);
      windowRenderer_.reset();
      surface_.reset();
    }
    driver_.reset();
  }

  lumen::GLRenderer& renderer() { return window_ ? *windowRenderer_ : graphics_->renderer(); }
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
    std::printf("%-22s %6d %6d %7.2f %8.1f %8.1f %9.3f\n", name, calls, quads, fill, rssMb(), peakMb(),
                perFrame * 1e3);
    screenshot(name);
    std::fflush(stdout);
  }

  // Frames drawn while something plays out, each timed and waited for, for `secs` of virtual time;
  // prints the median frame, the largest fill and the fill `at` seconds in.
  void measureTransition(const char* name, double secs, double at) {
    std::vector<double> times;
    double peakFill = 0, fillAt = 0;
    int peakCalls = 0;
    const int count = static_cast<int>(std::lround(secs * 60));
    const int atFrame = static_cast<int>(std::lround(at * 60));
    for (int i = 1; i <= count; ++i) {
      const auto begin = Clock::now();
      driver_->frames(1);
      renderer().finish();
      times.push_back(seconds(begin, Clock::now()));
      peakFill = std::max(peakFill, renderer().lastFrameFill());
      peakCalls = std::max(peakCalls, renderer().lastFrameDrawCalls());
      if (i == atFrame) {
        fillAt = renderer().lastFrameFill();
        screenshot(name);
      }
    }
    std::printf(
        "%-22s %6d %6s %7.2f %8.1f %8.1f %9.3f   (transition, %d frames: largest fill; fill at %.1f s "
        "%.2f)\n",
        name, peakCalls, "-", peakFill, rssMb(), peakMb(), median(times) * 1e3, count, at, fillAt);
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

  // Finds the asked objects of the running hunt by tapping them, dragging the scene to bring one
  // into view when it is off the screen or under the HUD, until the level is won or no find
  // comes for a while. Returns the finds made by taps.
  int findUntilWon() {
    int finds = 0, idle = 0;
    while (idle < 600) {
      auto* area = dynamic_cast<ObjectHuntPlayarea*>(playarea());
      if (!area || area->getFoundCount() >= area->levelObjectCount()) break;
      const int object = idleAsked(area);
      if (!object || !area->isTouchEnabled()) {
        driver_->frames(6);
        idle += 6;
        continue;
      }
      lumen::Node* hidden = area->objectLayer()->getChildByTag(object);
      if (!hidden) break;
      lumen::Vec2 p = area->objectLayer()->convertToWorldSpace(hidden->getPosition());
      if (!playable(p)) {
        // Drag the scene so the object comes to the middle of the free part of the screen.
        driver_->drag(620, 400, 620 + (620 - p.x), 400 + (400 - p.y), 0.3);
        driver_->frames(30);
        p = area->objectLayer()->convertToWorldSpace(hidden->getPosition());
      }
      const int before = area->getFoundCount();
      driver_->tap(p.x, p.y);
      if (area->getFoundCount() > before) {
        ++finds;
        idle = 0;
      } else {
        driver_->frames(12);
        idle += 12;
      }
    }
    return finds;
  }

  double launchSeconds = 0;
  std::string shots;

 private:
  void screenshot(const char* name) {
    if (shots.empty() || !graphics_) return;
    std::string file = shots + "/" + name + ".png";
    std::replace(file.begin() + static_cast<long>(shots.size()) + 1, file.end(), ' ', '_');
    graphics_->screenshot(file, nullptr);
  }

  // The screen outside the HUD (the customers' column on the left, the powers, the top bar).
  static bool playable(lumen::Vec2 p) { return p.x > 260 && p.x < 1000 && p.y > 60 && p.y < 690; }

  static int idleAsked(ObjectHuntPlayarea* area) {
    for (int i = 1; i < area->nextEntry(); ++i) {
      const int n = area->objectOrder()[i - 1];
      lumen::Node* client = area->getChildByTag(n + 100);
      if (!area->isFound(n) && client && client->getPositionX() > 0 && client->getPositionX() < 1024 &&
          client->numberOfRunningActions() == 0)
        return n;
    }
    return 0;
  }

  bool openWindow(std::string& reason) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      reason = SDL_GetError();
      return false;
    }
    lumen::GLSurface::Options options;
    options.title = "Quillbrook";
    options.vsync = false;  // frames are timed, not paced
    surface_ = lumen::GLSurface::create(options);
    if (!surface_) {
      reason = SDL_GetError();
      return false;
    }
    lumen::Director& director = lumen::Director::getInstance();
    windowRenderer_ = std::make_unique<lumen::GLRenderer>(director.getWinSize());
    int w = 1024, h = 768;
    surface_->drawableSize(&w, &h);
    windowRenderer_->setDrawableSize(w, h);
    director.setRenderer(windowRenderer_.get());
    lumen::GLSurface* surface = surface_.get();
    lumen::GLRenderer* renderer = windowRenderer_.get();
    // The window's loop paces its frames (vsync or its own wait), which gives the rasteriser the
    // time to finish each one; here each is waited for after its swap.
    driver_->setAfterFrame([surface, renderer] {
      surface->swapBuffers();
      renderer->finish();
    });
    return true;
  }

  int frames_;
  std::string dir_;
  bool window_;
  std::unique_ptr<quillbrook::Driver> driver_;
  std::unique_ptr<lumen::OffscreenGraphics> graphics_;
  std::unique_ptr<lumen::GLSurface> surface_;
  std::unique_ptr<lumen::GLRenderer> windowRenderer_;
};

struct PathFigures {
  double peak = 0;
  std::vector<double> tutorialRss;  // after each step's frame, step 1 first
  int finds = 0;
  MemoryShares shares;
};

// A new player's path: the main screen, the case screen, the first case's story, the level choice
// (its opening apart from the settled popup), the classic level through its tutorial and finds
// until it is won, then the next level, the grid, with its help card. Prints a line per screen.
bool playNewPlayerPath(Bench& bench, PathFigures& figures) {
  quillbrook::Driver& driver = bench.driver();
  driver.wait(2.5);
  bench.measure("main screen");
  auto* main = layerOf<Main_screen>();
  if (!main) {
    std::fprintf(stderr, "no main screen: is the content generated (%s)?\n", QB_CONTENT_DIR);
    return false;
  }
  bench.tapNode(main->playButton);
  driver.wait(1.5);
  LevelScreen* levels = layerOf<LevelScreen>();
  bench.measure("case screen");
  if (!levels || levels->casePictures.empty()) return false;
  bench.tapNode(levels->casePictures[0]);
  driver.wait(2.4);
  auto* story = dynamic_cast<StoryScene*>(levels->getChildByTag(LevelScreen::kPopupTag));
  if (!story) return false;
  bench.measure("story popup");
  bench.tapNode(story->okButton);
  // The level choice opens under a puff of smoke; the benchmark used to take its frame at 1.0 s.
  bench.measureTransition("level choice opening", 1.6, 1.0);
  auto* choice = dynamic_cast<SubLevelScreen*>(levels->getChildByTag(LevelScreen::kPopupTag));
  if (!choice || choice->levelButtons.empty()) return false;
  driver.wait(0.5);
  bench.measure("sub-level popup");
  sampleShares(figures.shares);

  // The first classic level: the tutorial opens 0.5 s after the build.
  bench.tapNode(choice->levelButtons[0]);
  driver.wait(SubLevelScreen::kOpenDelay + 1.0);
  sampleShares(figures.shares);
  if (!running<HelpLayer>()) {
    std::fprintf(stderr, "no tutorial over the first classic level\n");
    return false;
  }
  bench.measure("tutorial");
  for (int step = 1; step <= HelpLayer::kLastStep; ++step) {
    figures.tutorialRss.push_back(rssMb());
    sampleShares(figures.shares);
    bench.tapNode(runningItem("HintPlayarea_ok.png"));
    driver.wait(0.4);
  }
  sampleShares(figures.shares);
  // The scrolling demonstration, then play.
  driver.wait(4.0);
  bench.measure("classic");
  figures.finds = bench.findUntilWon();
  sampleShares(figures.shares);
  if (PlayareaFrame* area = playarea(); area && !running<LevelCompleted>()) {
    // Whatever could not be found by taps: the level is won all the same, so the path goes on.
    area->level_completed_called();
  }
  driver.wait(2.5);
  bench.measure("completed popup");
  sampleShares(figures.shares);

  // The next level, the grid, with its help card.
  bench.tapNode(runningItem("LevelComplete_Resume.png"));
  driver.wait(1.0);
  sampleShares(figures.shares);
  if (!running<PlayareaHelp>()) {
    std::fprintf(stderr, "no help card over the grid level\n");
    return false;
  }
  bench.measure("grid help card");
  sampleShares(figures.shares);
  bench.tapNode(runningItem("EnterName_Ok.png"));
  driver.wait(1.0);
  bench.measure("grid");
  sampleShares(figures.shares);
  figures.peak = peakMb();
  return true;
}

void printPath(const char* where, const PathFigures& figures) {
  std::printf("\n%s: peak RSS through a new player's path: %.1f MB (classic finds by tapping: %d)\n", where,
              figures.peak, figures.finds);
  std::printf("%s: RSS at each tutorial step (MB):", where);
  for (double mb : figures.tutorialRss) std::printf(" %.1f", mb);
  std::printf("\n");
}

void printHeader() {
  std::printf("%-22s %6s %6s %7s %8s %8s %9s\n", "screen", "calls", "quads", "fill", "RSS MB", "peak MB",
              "ms/frame");
}

// The window's half: the path in a window whose frames end with the buffer swap.
int windowPath(int frames) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  char pattern[] = "/tmp/qb_window_path_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  Bench bench(frames, dir, true);
  if (!bench.start(true)) return 1;
  std::printf("\nwindow (every frame with its buffer swap):\n");
  printHeader();
  PathFigures figures;
  const bool played = playNewPlayerPath(bench, figures);
  bench.stop();
  std::filesystem::remove_all(dir);
  if (!played) return 1;
  printPath("window", figures);
  printShares("through the window's path", figures.shares);
  return 0;
}

// Runs this program's window half in a process of its own, so its peak memory is its own.
void runWindowPath(int frames) {
  std::fflush(stdout);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string framesArg = std::to_string(frames);
  std::string flag = "--window-path";
  std::string program = self;
  char* argv[] = {program.data(), flag.data(), framesArg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) {
    std::printf("window: could not be started\n");
    return;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("window: the path did not complete\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--window-path")
    return windowPath(argc > 2 ? std::max(1, std::atoi(argv[2])) : 120);
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
  const int loads = argc > 2 ? std::max(6, std::atoi(argv[2])) : 50;
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);

  char pattern[] = "/tmp/qb_screen_figures_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const char* modes[] = {"", "classic", "grid", "name", "number", "single"};

  // A new player's path first, from a fresh store, while the process holds nothing else.
  Bench bench(frames, dir);
  if (argc > 4) bench.shots = argv[4];
  if (!bench.start(true)) return 1;
  printHeader();
  PathFigures path;
  if (!playNewPlayerPath(bench, path)) return 1;
  Bench::markHelpSeen();
  quillbrook::Driver& driver = bench.driver();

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

  // The play areas of case 1 (help seen), and the completed popup over the classic level.
  std::printf("\nthe five modes of case 1, help seen:\n");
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

  printPath("driver", path);
  std::printf("peak RSS through the five modes of case 1: %.1f MB (new player's path / this: %.3f)\n",
              peakModes, peakModes > 0 ? path.peak / peakModes : 0);
  std::printf("peak RSS through the classic level of all ten cases: %.1f MB\n", peakCases);
  std::printf("RSS after 5 level loads %.1f MB, after %d: %.1f MB (growth %+.1f MB)\n", rssAfter5, loads,
              rssAfterLoads, rssAfterLoads - rssAfter5);
  std::printf("textures after the loads: %zu cached, %zu on the GPU\n", cached, uploaded);
  printShares("through a new player's path", path.shares);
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

  // The window's half last, in a process of its own.
  runWindowPath(frames);
  return 0;
}
