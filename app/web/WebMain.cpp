// The game in a web page. The page's loader (qb-loader.js) has put the first content package into
// /content and the saved store into /store before this runs.

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "AppDelegate.h"
#include "base/Random.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "data/UserDefault.h"
#include "demoClass.h"
#include "platform/web/WebPlatform.h"
#include "render/Renderer.h"
#include "scene/Node.h"
#include "scene/Scene.h"

// The browser side is the page's loader (qb-loader.js).
extern "C" void qb_page_leave();

namespace {

constexpr const char* kStorePath = "/store/UserDefault.plist";

// The main screen's Back asks the host to leave: the page is left when that Back was the browser's
// own (a step back in its history), as any web page is; Escape there leaves nothing.
class WebHostBridge : public RecordingHostBridge {
 public:
  void callStatic(const std::string& classPath, const std::string& method, const std::string& signature,
                  const std::optional<std::string>& arg) override {
    RecordingHostBridge::callStatic(classPath, method, signature, arg);
    if (method == "getInstance" && classPath == HostClass::kActivity) qb_page_leave();
  }
};

}  // namespace

extern "C" {

// The running scene as the headless driver's dump reports it (docs/driver.md), as JSON text. The
// page exposes it as window.quillbrook.dump() when opened with ?test.
EMSCRIPTEN_KEEPALIVE const char* qb_dump() {
  static std::string text;
  auto& director = lumen::Director::getInstance();
  lumen::Json out = lumen::dumpNode(director.getRunningScene());
  if (out.isNull()) out = lumen::Json::object();
  auto* renderer = director.getRenderer();
  out.set("drawCalls", renderer ? renderer->lastFrameDrawCalls() : 0);
  out.set("quads", renderer ? renderer->lastFrameQuads() : 0);
  out.set("frame", static_cast<double>(director.getTotalFrames()));
  out.set("frameMs", lumen::meanFrameMilliseconds());
  text = out.dump();
  return text.c_str();
}

// The browser's Back (a history step back) is the Back key.
EMSCRIPTEN_KEEPALIVE void qb_back() {
  lumen::Director::getInstance().queueBackKey();
}

// A touch the page held while the screen it was made on waited for its content, given now: phase 0
// began, 1 ended, at (x, y) in the canvas's CSS pixels, by a finger or the mouse.
EMSCRIPTEN_KEEPALIVE void qb_touch(int phase, int id, float x, float y, int finger) {
  lumen::Director::getInstance().queueTouch(phase == 0 ? lumen::TouchPhase::Began : lumen::TouchPhase::Ended,
                                            id, lumen::Vec2(x, y),
                                            finger ? lumen::TouchSource::Finger : lumen::TouchSource::Mouse);
}

// Writes the store now (the page calls it before it goes away).
EMSCRIPTEN_KEEPALIVE void qb_flush() {
  lumen::UserDefault::instance().flush();
}
}

// The page passes "--seed N" when opened with ?seed=N (repeatable runs, as the driver's --seed).
int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) != "--seed") continue;
    char* end = nullptr;
    unsigned long value = std::strtoul(argv[i + 1], &end, 10);
    if (end && *end == '\0') lumen::Random::seed(static_cast<uint32_t>(value));
  }
  lumen::FileUtils::instance().setSearchPaths({"/content"});
  lumen::UserDefault::instance().setStorePath(kStorePath);
  lumen::installWebServices();
  HostBridge::setInstance(std::make_unique<WebHostBridge>());
  if (!lumen::runInBrowser([](int width, int height) { nativeSurfaceCreated(width, height); })) return 1;
  return 0;
}
