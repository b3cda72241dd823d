#include "platform/web/WebPlatform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "WebTextRasterizer.h"
#include "audio/AudioEngine.h"
#include "audio/web/WebAudioEngine.h"
#include "base/Log.h"
#include "core/Application.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "data/UserDefault.h"
#include "platform/Platform.h"
#include "render/GLRenderer.h"
#include "render/Graphics.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "scene/Scene.h"

// The browser side is WebPlatform.js.
extern "C" {
void qb_page_message(const char* title, const char* text);
void qb_page_language(char* out, int size);
void qb_page_open(const char* url);
void qb_canvas_metrics(double* out);
void qb_no_webgl();
int qb_picture_size(const char* path, int* width, int* height);
int qb_picture_take(const char* path, uint8_t* rgba);
void qb_log(int level, const char* text);
int qb_store_write(const char* text, int size);
int qb_escape_is_for_fullscreen();
void qb_variant_missing(const char* name);
int qb_picture_renewed(const char* path);
}

namespace lumen {

namespace {

struct BrowserLoop {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  std::unique_ptr<GLRenderer> renderer;
  std::function<void(int, int)> surfaceCreated;
  double last = 0;
  bool inBackground = false;
  bool pageHidden = false, turned = false;  // the two reasons the game is in the background
  bool contextLost = false;
  bool mouseDown = false;
  bool rightDown = false;
  Vec2 pointer;                 // where the mouse was last, in canvas CSS pixels
  std::map<long, int> fingers;  // browser touch identifier -> game touch id
  int cssW = 0, cssH = 0, pixelW = 0, pixelH = 0;
  std::array<double, 120> costs{};
  size_t costCount = 0;

  // True when the canvas changed its size (which clears what it showed).
  bool updateSizes() {
    double m[3];
    qb_canvas_metrics(m);
    int w = std::max(1, static_cast<int>(m[0] + 0.5)), h = std::max(1, static_cast<int>(m[1] + 0.5));
    int pw = std::max(1, static_cast<int>(m[0] * m[2] + 0.5)),
        ph = std::max(1, static_cast<int>(m[1] * m[2] + 0.5));
    if (w == cssW && h == cssH && pw == pixelW && ph == pixelH) return false;
    cssW = w, cssH = h, pixelW = pw, pixelH = ph;
    emscripten_set_canvas_element_size("#canvas", pw, ph);
    Director::getInstance().setFrameSize(static_cast<float>(w), static_cast<float>(h));
    // The canvas's device pixels decide the pictures' resolution, not its CSS size.
    Director::getInstance().setSurfacePixels(static_cast<float>(pw), static_cast<float>(ph));
    if (renderer) renderer->setDrawableSize(pw, ph);
    return true;
  }

  void enterBackground() {
    // The flag makes repeated notifications harmless: the application hears one background call
    // before a matching foreground call.
    if (inBackground) return;
    inBackground = true;
    if (auto* app = Application::getInstance()) app->applicationDidEnterBackground();
    // The tab may never come back: keep what the player has.
    UserDefault::instance().flush();
  }

  void enterForeground() {
    if (!inBackground) return;
    inBackground = false;
    // Restarts the clock so that the first frame after the return does not count the hidden time.
    last = emscripten_get_now();
    if (auto* app = Application::getInstance()) app->applicationWillEnterForeground();
  }

  int fingerId(long identifier, bool create) {
    auto it = fingers.find(identifier);
    if (it != fingers.end()) return it->second;
    if (!create) return -1;
    // Takes the lowest free id. With ids 1, 2 and 3 down, lifting 2 makes the next new finger 2
    // again, whatever identifier the browser gives it.
    int id = 1;
    while (std::any_of(fingers.begin(), fingers.end(), [id](const auto& f) { return f.second == id; })) ++id;
    fingers[identifier] = id;
    return id;
  }

  void frame() {
    const double start = emscripten_get_now();
    double elapsed = (start - last) / 1000.0;
    last = start;
    const bool resized = updateSizes();
    Director& director = Director::getInstance();
    if (contextLost) return;
    if (!director.isAnimating()) {
      // In the background the game stands still, but a resized canvas (a phone turned upright,
      // where the page dims the game behind its notice) shows the same frame again.
      if (resized && director.getRunningScene()) {
        director.getRunningScene()->visit(*renderer, AffineTransform::identity(), 255);
        renderer->flush();
      }
      return;
    }
    if (renderer->designSize() != director.getWinSize()) renderer->setDesignSize(director.getWinSize());
    director.stepFrame(static_cast<float>(std::clamp(elapsed, 0.0, 0.25)));
    costs[costCount++ % costs.size()] = emscripten_get_now() - start;
  }
};

// The callbacks are registered with null user data and reach their state through this single
// instance.
BrowserLoop& loop() {
  static BrowserLoop instance;
  return instance;
}

// The canvas's top-left corner in the page's CSS pixels. Moves and releases are heard on the whole
// document (a drag may leave the canvas), where the event's own target offsets are the document's,
// so every mouse point is taken from the client coordinates against the canvas's place.
EM_JS(void, qb_canvas_origin, (double* left, double* top), {
  var r = (Module.canvas || document.getElementById("canvas")).getBoundingClientRect();
  HEAPF64[left >> 3] = r.left;
  HEAPF64[top >> 3] = r.top;
});

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
  auto& l = loop();
  Director& director = Director::getInstance();
  double left = 0, top = 0;
  qb_canvas_origin(&left, &top);
  Vec2 point(static_cast<float>(e->clientX - left), static_cast<float>(e->clientY - top));
  // The left button presses and drags as a touch, the right one is the secondary button, and every
  // move (pressed or not) is a hover move, as on the desktop.
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0) {
    l.mouseDown = true;
    director.queueTouch(TouchPhase::Began, 0, point);
  } else if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 2) {
    l.rightDown = true;
    director.queueSecondaryButton(true, point);
  } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    l.pointer = point;
    director.queuePointerMoved(point);
    if (l.mouseDown) director.queueTouch(TouchPhase::Moved, 0, point);
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && l.mouseDown && e->button == 0) {
    l.mouseDown = false;
    director.queueTouch(TouchPhase::Ended, 0, point);
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && l.rightDown && e->button == 2) {
    l.rightDown = false;
    director.queueSecondaryButton(false, point);
  } else {
    return EM_FALSE;
  }
  return EM_TRUE;
}

// Safari sends a trackpad's pinch as gesture events (scale since the gesture began) instead of the
// wheel; on a touch screen the fingers' own touches carry the pinch, so the gestures are left out
// while a finger is down.
EM_JS(void, qb_listen_gestures, (), {
  var canvas = Module.canvas || document.getElementById("canvas");
  var last = 1;
  canvas.addEventListener(
      "gesturestart", function(e) {
        e.preventDefault();
        last = 1;
      });
  canvas.addEventListener(
      "gesturechange", function(e) {
        e.preventDefault();
        var r = canvas.getBoundingClientRect();
        if (e.scale > 0 && last > 0) _qb_zoom(e.scale / last, e.clientX - r.left, e.clientY - r.top);
        last = e.scale;
      });
});

// The wheel zooms about the pointer: a mouse's notch (about 100 pixels) by a fifth; a trackpad's
// pinch, which browsers send as the wheel with ctrl held and small steps, by its own amount.
EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void*) {
  double left = 0, top = 0;
  qb_canvas_origin(&left, &top);
  double dy = e->deltaY;
  if (e->deltaMode == DOM_DELTA_LINE) dy *= 33;
  if (e->deltaMode == DOM_DELTA_PAGE) dy *= 400;
  double perPixel = e->mouse.ctrlKey ? 0.01 : 0.0018;
  auto factor = static_cast<float>(std::exp(std::clamp(-dy * perPixel, -0.7, 0.7)));
  if (factor == 1.0f) return EM_TRUE;
  Director::getInstance().queueZoom(
      factor, Vec2(static_cast<float>(e->mouse.clientX - left), static_cast<float>(e->mouse.clientY - top)));
  return EM_TRUE;  // no page scroll or browser zoom
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
  auto& l = loop();
  Director& director = Director::getInstance();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    int id = l.fingerId(t.identifier, type == EMSCRIPTEN_EVENT_TOUCHSTART);
    if (id < 0) continue;
    TouchPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? TouchPhase::Began
                       : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? TouchPhase::Moved
                       : type == EMSCRIPTEN_EVENT_TOUCHEND  ? TouchPhase::Ended
                                                            : TouchPhase::Cancelled;
    director.queueTouch(phase, id, Vec2(static_cast<float>(t.targetX), static_cast<float>(t.targetY)),
                        TouchSource::Finger);
    if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL)
      l.fingers.erase(t.identifier);
  }
  // Handled here: no scrolling, zooming or emulated mouse events under the fingers.
  return EM_TRUE;
}

// A key the game takes: a letter or digit by its lower-case ASCII character, '+' and '-' (with or
// without shift, and on the keypad); 0 for any other.
int gameKey(const EmscriptenKeyboardEvent* e) {
  std::string_view key(e->key), code(e->code);
  if (code == "NumpadAdd" || key == "+" || key == "=") return '+';
  if (code == "NumpadSubtract" || key == "-" || key == "_") return '-';
  if (key.size() != 1) return 0;
  char c = key[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : 0;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  Director& director = Director::getInstance();
  // Shortcuts of the browser (ctrl, alt or meta held) stay the browser's.
  if (e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_KEYUP) {
    int key = gameKey(e);
    if (key) director.queueKey(key, false);
    return key ? EM_TRUE : EM_FALSE;
  }
  if (e->repeat) return EM_FALSE;
  if (std::string_view(e->key) == "Escape") {
    // The Escape that leaves full screen is the browser's, not the game's Back.
    if (!qb_escape_is_for_fullscreen()) director.queueBackKey();
    return EM_TRUE;
  }
  int key = gameKey(e);
  if (!key) return EM_FALSE;
  // Where the pointer is, for aids that follow it from the moment the key goes down.
  director.queuePointerMoved(loop().pointer);
  director.queueKey(key, true);
  return EM_TRUE;
}

void updateBackground() {
  auto& l = loop();
  if (l.pageHidden || l.turned)
    l.enterBackground();
  else
    l.enterForeground();
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  loop().pageHidden = e->hidden;
  updateBackground();
  return EM_FALSE;
}

EM_BOOL onContextLost(int, const void*, void*) {
  LUMEN_WARN("WebGL context lost: drawing waits until the browser restores it");
  // frame() checks this flag and stops stepping the Director, so game time stands still along with
  // the drawing.
  loop().contextLost = true;
  return EM_TRUE;  // lets the browser restore the context
}

EM_BOOL onContextRestored(int, const void*, void*) {
  auto& l = loop();
  LUMEN_LOG("WebGL context restored: rebuilding the graphics");
  // GL calls go to the current context, so this comes before surfaceCreated rebuilds anything.
  emscripten_webgl_make_context_current(l.context);
  l.contextLost = false;
  l.surfaceCreated(l.pixelW, l.pixelH);
  return EM_TRUE;
}

}  // namespace

// A zoom by `factor` about the canvas point (x, y) in CSS pixels, from the page's gesture events.
extern "C" EMSCRIPTEN_KEEPALIVE void qb_zoom(float factor, float x, float y) {
  if (!loop().fingers.empty()) return;
  Director::getInstance().queueZoom(factor, Vec2(x, y));
}

// The page says the phone is held upright (its notice to turn the phone covers the game): the game
// waits in the background meanwhile, as when the page is hidden.
extern "C" EMSCRIPTEN_KEEPALIVE void qb_set_turned(int turned) {
  loop().turned = turned != 0;
  updateBackground();
}

// The page installed a package of 2x pictures: the cached pictures that have a 2x file now are
// read again from it, in place.
extern "C" EMSCRIPTEN_KEEPALIVE void qb_refresh_variants() {
  TextureCache::getInstance().refreshVariants();
}

// The page decoded again pictures the game had drawn from their small copies (their case had been
// left): those textures read their whole pixels again, in place.
extern "C" EMSCRIPTEN_KEEPALIVE void qb_reload_pictures() {
  TextureCache& cache = TextureCache::getInstance();
  for (const std::string& name : cache.cachedFiles()) {
    Texture2D* texture = cache.textureForKey(name);
    if (!texture || texture->getFullPath().empty() || !qb_picture_renewed(texture->getFullPath().c_str()))
      continue;
    const std::string path = texture->getFullPath();
    if (GraphicsBackend* backend = graphicsBackend()) backend->forgetTexture(*texture);
    std::string error;
    if (!texture->reloadFrom(path, texture->getTexelsPerPoint(), &error))
      LUMEN_ERROR("Cannot load picture %s again: %s", path.c_str(), error.c_str());
  }
}

bool saveStoreText(const std::string& text) {
  return qb_store_write(text.data(), static_cast<int>(text.size())) != 0;
}

void installWebServices() {
  // Log lines go to the page (its console shows them only when asked: see WebPlatform.js).
  setStderrLogging(false);
  addLogSink([](LogLevel level, const std::string& text) { qb_log(static_cast<int>(level), text.c_str()); });
  TextRasterizer::setInstance(std::make_unique<WebTextRasterizer>());
  AudioEngine::setInstance(std::make_unique<RecordingAudioEngine>(std::make_unique<WebAudioEngine>()));
  Platform::setMessageBoxHandler([](const std::string& title, const std::string& text) {
    qb_page_message(title.c_str(), text.c_str());
  });
  Platform::setLanguageProvider([] {
    char tag[64] = {};
    qb_page_language(tag, sizeof tag);
    // "pt-BR" -> "pt"
    std::string locale = tag;
    std::replace(locale.begin(), locale.end(), '-', '_');
    return Platform::languageFromLocale(locale);
  });
  Platform::setURLHandler([](const std::string& url) { qb_page_open(url.c_str()); });
  // Each store write reaches the page's storage before flush() returns (a tab may be closed or
  // killed at any moment after), then the in-memory file the game reads back.
  UserDefault::instance().setWriter([](const std::string& path, const std::string& text, std::string* error) {
    if (!saveStoreText(text)) {
      if (error) *error = "the browser's storage refused it (full, or switched off meanwhile)";
      return false;
    }
    return FileUtils::writeFileAtomically(path, text, error);
  });
  // A picture the game draws at the 2x scale without a 2x file: the page fetches the package that
  // holds it (its case's 2x pictures) and calls qb_refresh_variants once it is in.
  TextureCache::getInstance().setMissingVariantHook(
      [](const std::string& name) { qb_variant_missing(name.c_str()); });
  // The first pictures, decoded by the browser while the code downloaded.
  Texture2D::setPixelSource([](const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!qb_picture_size(path.c_str(), &width, &height) || !pictureSizeAllowed(width, height)) return false;
    rgba.resize(static_cast<size_t>(width) * height * 4);
    return qb_picture_take(path.c_str(), rgba.data()) != 0;
  });
}

bool runInBrowser(const std::function<void(int width, int height)>& surfaceCreated) {
  auto& l = loop();
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 1;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_FALSE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;
  attrs.premultipliedAlpha = EM_FALSE;
  l.context = emscripten_webgl_create_context("#canvas", &attrs);
  if (l.context <= 0) {
    LUMEN_ERROR("WebGL is not available in this browser (error %d)", static_cast<int>(l.context));
    qb_no_webgl();
    return false;
  }
  emscripten_webgl_make_context_current(l.context);
  l.surfaceCreated = surfaceCreated;

  Director& director = Director::getInstance();
  l.renderer = std::make_unique<GLRenderer>(director.getWinSize());
  l.updateSizes();
  l.renderer->setDrawableSize(l.pixelW, l.pixelH);
  director.setRenderer(l.renderer.get());

  emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, onMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onMouse);
  emscripten_set_touchstart_callback("#canvas", nullptr, EM_TRUE, onTouch);
  emscripten_set_touchmove_callback("#canvas", nullptr, EM_TRUE, onTouch);
  emscripten_set_touchend_callback("#canvas", nullptr, EM_TRUE, onTouch);
  emscripten_set_touchcancel_callback("#canvas", nullptr, EM_TRUE, onTouch);
  emscripten_set_wheel_callback("#canvas", nullptr, EM_TRUE, onWheel);
  qb_listen_gestures();
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
  emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_TRUE, onContextLost);
  emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_TRUE, onContextRestored);
  emscripten_set_beforeunload_callback(nullptr, [](int, const void*, void*) -> const char* {
    UserDefault::instance().flush();
    return nullptr;
  });

  surfaceCreated(l.cssW, l.cssH);
  l.renderer->setDesignSize(director.getWinSize());
  l.last = emscripten_get_now();
  emscripten_set_main_loop([] { loop().frame(); }, 0, EM_FALSE);
  return true;
}

double meanFrameMilliseconds() {
  auto& l = loop();
  // After 30 frames this averages slots 0 to 29, after 500 all 120. Slot order does not affect the
  // mean.
  size_t n = std::min(l.costCount, l.costs.size());
  if (n == 0) return 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += l.costs[i];
  return sum / static_cast<double>(n);
}

}  // namespace lumen
