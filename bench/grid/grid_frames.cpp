// Frame time of the grid level against the classic level of the same case, in one run.
//
// Both levels are played on the real game through the headless driver, drawn on the offscreen GL
// context when one can be made (SDL_VIDEODRIVER=offscreen), otherwise logic only. The grid level
// redraws its cover every frame: one extra window-sized pass into its render texture.
//
//   grid_frames [frames=600] [case=1]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "AppDelegate.h"
#include "Driver.h"
#include "Globals.h"
#include "GridPlayarea.h"
#include "MainPlayarea.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "scene/Scene.h"

namespace {

// Seconds per frame over `frames` frames of the level `scene` makes, after a warm-up.
double timeLevel(quillbrook::Driver& driver, lumen::Scene* scene, int frames, lumen::GLRenderer* renderer) {
  lumen::Director::getInstance().replaceScene(scene);
  driver.frames(60);
  if (renderer) renderer->finish();
  const auto begin = std::chrono::steady_clock::now();
  driver.frames(frames);
  if (renderer) renderer->finish();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - begin).count() / frames;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
  const int bunch = argc > 2 ? std::atoi(argv[2]) : 1;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);

  char pattern[] = "/tmp/qb_grid_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  quillbrook::DriverOptions options;
  options.defaultContentDir = QB_CONTENT_DIR;
  options.storePath = dir + "/store.plist";
  options.seed = 7;
  options.logToStderr = false;
  double classic = 0, grid = 0;
  bool drawn = false;
  {
    quillbrook::Driver driver(options);
    driver.launch();
    driver.frames(1);
    std::string reason;
    std::unique_ptr<lumen::OffscreenGraphics> graphics = lumen::OffscreenGraphics::create(1024, 768, &reason);
    drawn = graphics != nullptr;
    if (!drawn) std::fprintf(stderr, "no offscreen GL context (%s): timing logic only\n", reason.c_str());
    lumen::GLRenderer* renderer = graphics ? &graphics->renderer() : nullptr;

    auto& store = lumen::UserDefault::instance();
    store.setBoolForKey(StoreKey::kHelpLayerFirstTime, true);
    store.setBoolForKey(StoreKey::kPlayAreaHelpGrid, false);
    currentBunch = bunch;
    currentLevel = 1;
    classic = timeLevel(driver, MainPlayarea::scene(), frames, renderer);
    currentLevel = 2;
    grid = timeLevel(driver, GridPlayarea::scene(), frames, renderer);
    shutdownApplication();
    lumen::Director::getInstance().reset();
  }
  std::filesystem::remove_all(dir);

  std::printf("case %d, %d frames each, %s\n", bunch, frames,
              drawn ? "drawn on the offscreen GL context" : "logic only");
  std::printf("classic level: %.3f ms/frame\n", classic * 1e3);
  std::printf("grid level:    %.3f ms/frame\n", grid * 1e3);
  std::printf("grid / classic: %.2f\n", classic > 0 ? grid / classic : 0.0);
  return 0;
}
