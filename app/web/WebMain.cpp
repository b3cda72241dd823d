// The game in a web page. The page's loader (qb-loader.js) has put the first content package into
// /content and the saved store into /store before this runs.

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "AppDelegate.h"
#include "base/Random.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "data/UserDefault.h"
#include "platform/web/WebPlatform.h"
#include "render/Renderer.h"
#include "scene/Node.h"
#include "scene/Scene.h"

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
  lumen::UserDefault::instance().setStorePath("/store/UserDefault.plist");
  lumen::installWebServices();
  if (!lumen::runInBrowser([](int width, int height) { nativeSurfaceCreated(width, height); })) return 1;
  return 0;
}
