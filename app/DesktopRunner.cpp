#include "DesktopRunner.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "AppDelegate.h"
#include "DesktopHostBridge.h"
#include "base/Log.h"
#include "base/Random.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "data/UserDefault.h"
#include "net/HttpClient.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"

namespace quillbrook {

namespace {

std::unique_ptr<lumen::OffscreenGraphics>& offscreen() {
  static std::unique_ptr<lumen::OffscreenGraphics> graphics;
  return graphics;
}

}  // namespace

int runDesktop(const DriverOptions& options) {
  // A player sees what went wrong, not the game's progress lines.
  lumen::setStderrLogLevel(options.verbose ? lumen::LogLevel::Debug : lumen::LogLevel::Warning);
  std::vector<std::string> paths = options.contentDirs;
  if (!options.defaultContentDir.empty()) paths.push_back(options.defaultContentDir);
  lumen::FileUtils::instance().setSearchPaths(paths);
  lumen::FileUtils::instance().setDataFolderName(options.dataFolderName);
  if (!options.storePath.empty()) lumen::UserDefault::instance().setStorePath(options.storePath);
  if (options.seed) lumen::Random::seed(*options.seed);
  if (!options.language.empty()) lumen::Platform::setLanguageOverride(options.language);

  // On the desktop the game is its own host: Back on the main screen asks before quitting.
  HostBridge::setInstance(std::make_unique<DesktopHostBridge>(
      [title = options.title](const std::string& question) { return lumen::askYesNo(title, question); },
      [] { lumen::requestWindowClose(); }));
  lumen::WindowOptions window;
  window.title = options.title;
  window.quitAfterFirstFrame = options.quitAfterFirstFrame;
  window.width = options.surfaceWidth;
  window.height = options.surfaceHeight;
  int status = lumen::runWindow([](int width, int height) { nativeSurfaceCreated(width, height); }, window);
  lumen::UserDefault::instance().flushNow();
  lumen::HttpClient::instance().shutdown();
  return status;
}

void installHeadlessGraphics(bool render, int width, int height) {
  // Labels measure their text with the real fonts even when nothing is drawn.
  lumen::installTextRasterizer();
  if (!render) return;
  // Draw every frame into an offscreen context so screenshots show the current frame and the
  // dump reports real draw calls. Without one, the run goes on logic-only.
  std::string reason;
  offscreen() = lumen::OffscreenGraphics::create(width, height, &reason);
  if (!offscreen()) {
    std::cerr << "quillbrook: no offscreen GL context (" << reason << "); screenshots are off\n";
    return;
  }
  Driver::setScreenshotFunction([](const std::string& file, std::string* error) {
    auto& graphics = offscreen();
    if (!graphics) {
      if (error) *error = "no offscreen GL context";
      return false;
    }
    return graphics->screenshot(file, error);
  });
}

void shutdownHeadless() {
  lumen::UserDefault::instance().flushNow();
  lumen::HttpClient::instance().shutdown();
  Driver::setScreenshotFunction(nullptr);
  lumen::Director::getInstance().setRenderer(nullptr);
  offscreen().reset();
}

}  // namespace quillbrook
