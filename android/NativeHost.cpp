/*
 * Passes the host's surface, frame, touch, key and pause events on to the shared Director and
 * Application. The first usable surface launches the game and sets gameLaunched; until then
 * frames, touches and keys are dropped, while known host callbacks are queued. renderFrame() turns
 * the host's clock into steps, using lastFrameNanos, where -1 means there is no earlier frame to
 * measure from. pause() and resume() flip one background flag, so repeated calls have no further
 * effect.
 */
#include "NativeHost.h"

#include <EGL/egl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "AppDelegate.h"
#include "base/Log.h"
#include "core/Application.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "data/UserDefault.h"
#include "demoClass.h"
#include "platform/Platform.h"
#include "render/GLRenderer.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace quillbrook::android {

namespace {

using lumen::Director;

// In seconds. After a stall of 3 s the game advances by 0.25 s instead of jumping the whole way.
constexpr double kLongestStep = 0.25;

// Read from the host's other threads (callbacks), written on the engine thread.
std::atomic<bool> gameLaunched{false};
std::atomic<bool> background{false};
// The default id belongs to no running thread, so onEngineThread() is false everywhere until a
// surface is created.
std::atomic<std::thread::id> engineThread{};

// Engine thread only.
int64_t lastFrameNanos = -1;
// These keep a host that renders or sends touches too early from filling the log with the same
// line.
bool warnedRenderBeforeLaunch = false;
bool warnedTouchBeforeLaunch = false;

std::mutex languageMutex;
std::string deviceLanguage;

// Stays empty when the game was launched without a GL ES context, so callers test it before use.
std::unique_ptr<lumen::GLRenderer>& renderer() {
  static std::unique_ptr<lumen::GLRenderer> r;
  return r;
}

bool sizeUsable(int width, int height) {
  return width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

// Draws into the host's GL ES context when one is current on this thread; a host without one
// (the JVM test host) runs the frames logic-only.
void attachRenderer(int width, int height) {
  if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
    LUMEN_LOG("no GL ES context is current on the engine thread; frames run without drawing");
    return;
  }
  // The pointer here owns the renderer and the Director receives a plain one. Whoever replaces
  // this object must hand the Director the new pointer too.
  auto& r = renderer();
  r = std::make_unique<lumen::GLRenderer>(Director::getInstance().getWinSize());
  r->setDrawableSize(width, height);
  Director::getInstance().setRenderer(r.get());
}

}  // namespace

void setContentDirectory(const std::string& dir) {
  if (dir.empty()) {
    LUMEN_WARN("the host gave no content folder; content is looked for in the working folder");
    lumen::FileUtils::instance().setSearchPaths({});
    return;
  }
  lumen::FileUtils::instance().setSearchPaths({dir});
}

void setWritableDirectory(const std::string& dir) {
  if (dir.empty()) {
    LUMEN_WARN("the host gave no writable folder; the store stays where it was");
    return;
  }
  if (gameLaunched) {
    // The running game's progress lives in the store it opened; switching files now would drop it.
    LUMEN_WARN("the writable folder can only be set before the game is launched; ignoring %s", dir.c_str());
    return;
  }
  std::string path = dir;
  // Both "/data/app" and "/data/app/" lead to "/data/app/UserDefault.plist".
  if (path.back() != '/') path += '/';
  lumen::UserDefault::instance().setStorePath(path + "UserDefault.plist");
}

void setDeviceLanguage(const std::string& code) {
  {
    // The lock ends with this block, before the provider is installed: the provider takes the same
    // mutex, which cannot be locked twice by one thread.
    std::lock_guard lock(languageMutex);
    deviceLanguage = code;
  }
  static std::once_flag installed;
  // Installed once, but it reads deviceLanguage at each call, so a later language code takes
  // effect without installing it again. An empty code counts as English.
  std::call_once(installed, [] {
    lumen::Platform::setLanguageProvider([] {
      std::lock_guard lock(languageMutex);
      return lumen::Platform::languageFromLocale(deviceLanguage.empty() ? "en" : deviceLanguage);
    });
  });
}

void surfaceCreated(int width, int height) {
  if (!sizeUsable(width, height)) {
    LUMEN_WARN("surface of %dx%d pixels ignored", width, height);
    return;
  }
  engineThread = std::this_thread::get_id();
  if (!gameLaunched) {
    nativeSurfaceCreated(width, height);
    attachRenderer(width, height);
    lastFrameNanos = -1;
    // Set last, so that a callback arriving during the launch is queued for a frame instead of
    // running in a half-started game.
    gameLaunched = true;
    return;
  }
  // A new surface after the old one was lost: resize to it and rebuild the graphics objects.
  Director::getInstance().setFrameSize(static_cast<float>(width), static_cast<float>(height));
  if (renderer()) renderer()->setDrawableSize(width, height);
  nativeSurfaceCreated(width, height);
}

void surfaceChanged(int width, int height) {
  if (!sizeUsable(width, height)) {
    LUMEN_WARN("surface size %dx%d pixels ignored", width, height);
    return;
  }
  Director::getInstance().setFrameSize(static_cast<float>(width), static_cast<float>(height));
  if (renderer()) renderer()->setDrawableSize(width, height);
}

void renderFrame(int64_t frameTimeNanos) {
  if (!gameLaunched) {
    if (!warnedRenderBeforeLaunch) LUMEN_WARN("frame before the surface was created; nothing to run");
    warnedRenderBeforeLaunch = true;
    return;
  }
  // Taken again with each frame, so the check in onEngineThread() follows the host if it renders
  // from a new thread.
  engineThread = std::this_thread::get_id();
  Director& director = Director::getInstance();
  if (!director.isAnimating()) return;
  double step = director.getAnimationInterval();
  if (lastFrameNanos >= 0) {
    // A clock that went back advances nothing; the difference is taken where it cannot overflow.
    const double elapsed = frameTimeNanos <= lastFrameNanos
                               ? 0.0
                               : static_cast<double>(static_cast<uint64_t>(frameTimeNanos) -
                                                     static_cast<uint64_t>(lastFrameNanos));
    // Frame times of 1,000,000,000 and 1,016,000,000 ns give a step of 0.016 s.
    step = std::min(elapsed / 1e9, kLongestStep);
  }
  // Stored even when the clock went back, so the next step is measured from the new, lower time
  // instead of staying at 0 until the clock catches up.
  lastFrameNanos = frameTimeNanos;
  director.stepFrame(static_cast<float>(step));
}

void touch(lumen::TouchPhase phase, int id, float x, float y) {
  if (!gameLaunched) {
    if (!warnedTouchBeforeLaunch) LUMEN_WARN("touch before the game was launched ignored");
    warnedTouchBeforeLaunch = true;
    return;
  }
  const auto point = lumen::inputPoint(x, y);
  if (!point) {
    LUMEN_WARN("touch %d at a position that is not a number ignored", id);
    return;
  }
  // Queued for the Director, not handled here. One unusable coordinate drops this phase of the
  // touch.
  Director::getInstance().queueTouch(phase, id, *point, lumen::TouchSource::Finger);
}

void backKey() {
  if (!gameLaunched) {
    LUMEN_WARN("Back key before the game was launched ignored");
    return;
  }
  Director::getInstance().queueBackKey();
}

void pause() {
  lumen::Application* app = lumen::Application::getInstance();
  if (!gameLaunched || !app) return;
  // exchange() returns the old value, so a second pause in a row stops here. The flush comes after
  // the application's own handler so that values stored by that handler are written too.
  if (background.exchange(true)) return;
  app->applicationDidEnterBackground();
  // The process may be ended while in the background: nothing may wait in memory.
  lumen::UserDefault::instance().flush();
}

void resume() {
  lumen::Application* app = lumen::Application::getInstance();
  if (!gameLaunched || !app) return;
  // A resume without a pause before it, as when an activity first starts, does nothing.
  if (!background.exchange(false)) return;
  app->applicationWillEnterForeground();
  // Forgets the last frame time; otherwise the time spent in the background would count as one
  // long step.
  lastFrameNanos = -1;
}

std::string dumpScene() {
  lumen::Json scene = lumen::dumpNode(Director::getInstance().getRunningScene());
  // Without a running scene the dump is still an object, holding just the frame count.
  if (scene.isNull()) scene = lumen::Json::object();
  scene.set("frame", static_cast<double>(Director::getInstance().getTotalFrames()));
  return scene.dump();
}

// True means the callback ran or was accepted for later, not that it has already run. Before
// launch even the engine thread goes through the queue. The name is checked before queueing, so
// that the caller learns of an unknown one at once.
bool receiveHostCallback(const std::string& name, const std::string& arg) {
  if (gameLaunched && onEngineThread()) {
    if (invokeHostCallback(name, arg)) return true;
    LUMEN_WARN("unknown host callback %s ignored", name.c_str());
    return false;
  }
  if (!isHostCallback(name)) {
    LUMEN_WARN("unknown host callback %s ignored", name.c_str());
    return false;
  }
  if (!deliverHostCallback(name, arg)) return false;  // refused, and logged: too many wait

  if (!gameLaunched)
    LUMEN_LOG("host callback %s arrived before the game was launched; it runs with the first frame",
              name.c_str());
  else if (background)
    LUMEN_LOG("host callback %s arrived in the background; it runs when the game comes back", name.c_str());
  return true;
}

bool launched() {
  return gameLaunched;
}

bool inBackground() {
  return background;
}

bool onEngineThread() {
  return engineThread.load() == std::this_thread::get_id();
}

}  // namespace quillbrook::android
