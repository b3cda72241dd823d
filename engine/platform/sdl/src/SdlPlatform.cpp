/*
 * Runs the game inside an SDL window, and lets headless runs draw the same frames to an offscreen
 * surface. In the window, each pass of the loop drains SDL's events into a small state object that
 * turns them into touches, keys, zooms and background changes for the Director, then steps and
 * swaps a frame once one is due. The Director, the renderer's context hook and the event state
 * hold bare pointers to the surface and renderer, so both the window and the offscreen path unhook
 * the renderer from the Director, then destroy it, then the surface. The desktop services are
 * process-wide instances that the window path installs before launch and clears on the way out.
 */
#include "platform/sdl/SdlPlatform.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>

#include "audio/AudioEngine.h"
#include "audio/sdl/SdlAudioEngine.h"
#include "base/Log.h"
#include "core/Application.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "platform/Platform.h"
#include "platform/sdl/GLSurface.h"
#include "platform/sdl/TtfTextRasterizer.h"
#include "render/GLRenderer.h"
#include "render/ImageWriter.h"

namespace lumen {

void installTextRasterizer() {
  TextRasterizer::setInstance(std::make_unique<TtfTextRasterizer>());
}

void installSdlAudio() {
  // The SDL engine sits behind the recorder from the start here; runWindow() instead installs a
  // bare recorder and attaches the SDL engine after its first frame.
  AudioEngine::setInstance(std::make_unique<RecordingAudioEngine>(std::make_unique<SdlAudioEngine>()));
}

void installSdlMessageBox() {
  Platform::setMessageBoxHandler([](const std::string& title, const std::string& text) {
    // May be null when no GL window is current; SDL then shows the box without a parent. If SDL
    // cannot show it at all, the text goes to the log.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), window) != 0)
      LUMEN_LOG("Message box: %s: %s", title.c_str(), text.c_str());
  });
}

namespace {
// Stays set until the window loop takes it, so a request made before the loop starts ends it on
// its first pass, before a frame is drawn.
std::atomic<bool> windowCloseRequested{false};
}  // namespace

// Blocks until the box is answered. Only button id 1 counts as yes, so Escape (id 0), a box closed
// without a choice and a failure to show it all come back as false.
bool askYesNo(const std::string& title, const std::string& question) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
  };
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.window = SDL_GL_GetCurrentWindow();
  data.title = title.c_str();
  data.message = question.c_str();
  data.numbuttons = 2;
  data.buttons = buttons;
  int chosen = 0;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) {
    LUMEN_WARN("Question could not be shown (%s): %s", SDL_GetError(), question.c_str());
    return false;
  }
  return chosen == 1;
}

void requestWindowClose() {
  windowCloseRequested = true;
}

// ---------------------------------------------------------------------------------------------
// Offscreen graphics

std::unique_ptr<OffscreenGraphics> OffscreenGraphics::create(int width, int height, std::string* reason) {
  // The surface comes first because its GL context must be current before a renderer is built; on
  // failure it is also what fills in the reason.
  auto surface = GLSurface::createOffscreen(width, height, reason);
  if (!surface) return nullptr;
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<OffscreenGraphics> graphics(new OffscreenGraphics());
  graphics->surface_ = std::move(surface);
  graphics->renderer_ = std::make_unique<GLRenderer>(Director::getInstance().getWinSize());
  // The requested size is only a starting value: renderer and Director are given the size the
  // surface really has.
  int w = width, h = height;
  graphics->surface_->drawableSize(&w, &h);
  graphics->renderer_->setDrawableSize(w, h);
  Director::getInstance().setSurfacePixels(static_cast<float>(w), static_cast<float>(h));
  graphics->renderer_->setFinishEachFrame(true);
  // The surface lives on the heap and is owned next to the renderer, so this pointer stays valid
  // for as long as the renderer can call the hook.
  GLSurface* raw = graphics->surface_.get();
  graphics->renderer_->setContextRecreator([raw] { return raw->recreateContext(); });
  Director::getInstance().setRenderer(graphics->renderer_.get());
  return graphics;
}

OffscreenGraphics::~OffscreenGraphics() {
  // Another renderer may have been installed since; only this object's own is taken out, so the
  // Director neither loses a newer one nor keeps a dangling pointer.
  if (Director::getInstance().getRenderer() == renderer_.get()) Director::getInstance().setRenderer(nullptr);
  // The renderer goes while its GL context still exists; the surface takes the context with it.
  renderer_.reset();
  surface_.reset();
}

// Pixels are four bytes each with alpha last, hence the loop over indexes 3, 7, 11 and so on.
bool OffscreenGraphics::screenshot(const std::string& file, std::string* error) {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels = renderer_->readScreenPixels(&width, &height);
  // A screen shows no alpha: the framebuffer's (what translucent drawing left there) would make a
  // viewer blend the picture with its own background.
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  if (!writePng(file, pixels, width, height)) {
    if (error) *error = "cannot write " + file;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The window

namespace {

// The zoom of one wheel step, and how strongly a trackpad pinch's distance change zooms.
constexpr float kWheelStepZoom = 1.1f;
// Used as an exponent, so opposite pinches cancel out: a distance change of 0.1 zooms by exp(0.3),
// about 1.35, and -0.1 by about 0.74.
constexpr float kPinchZoom = 3;

// Takes two strings in this order: the program's name, then the reason.
constexpr const char* kNoDisplay =
    "%s needs a display to open its window, and none is available (%s).\n"
    "Run it from a desktop session, or under a virtual display:\n"
    "    xvfb-run -a -s \"-screen 0 1024x768x24\" <command>\n"
    "or play it without a window through the headless driver (--headless --script FILE).\n";

// What must be remembered between events. Surface and renderer are borrowed from runWindow() and
// must be set before updateSizes() or handle() is called.
struct WindowLoop {
  GLSurface* surface = nullptr;
  GLRenderer* renderer = nullptr;
  bool inBackground = false;
  bool mouseDown = false;
  bool quit = false;
  // SDL finger to touch id, for fingers now on the screen. Ids start at 1 because 0 is the mouse.
  std::map<SDL_FingerID, int> fingers;

  // Window size and drawable size are kept apart: mouse and finger positions are in window units,
  // drawing is in pixels. At a scale of 2, a 1024x768 window gives a frame size of 1024x768 and a
  // drawable of 2048x1536.
  void updateSizes() {
    int w = 0, h = 0;
    SDL_GetWindowSize(surface->window(), &w, &h);
    Director::getInstance().setFrameSize(static_cast<float>(w), static_cast<float>(h));
    int dw = 0, dh = 0;
    surface->drawableSize(&dw, &dh);
    renderer->setDrawableSize(dw, dh);
    // A HiDPI window's drawable has more pixels than the window: the pictures follow the pixels.
    Director::getInstance().setSurfacePixels(static_cast<float>(dw), static_cast<float>(dh));
  }

  // Minimising can bring several events in a row (minimised, focus lost); the flag lets the
  // application hear of it once until it returns.
  void enterBackground() {
    if (inBackground) return;
    inBackground = true;
    if (auto* app = Application::getInstance()) app->applicationDidEnterBackground();
  }

  void enterForeground() {
    if (!inBackground) return;
    inBackground = false;
    if (auto* app = Application::getInstance()) app->applicationWillEnterForeground();
  }

  // Gives a finger the lowest id not in use: with 1 and 3 down, a new finger becomes 2. Without
  // `create` an unknown finger yields -1, so a motion or release whose press was not seen starts
  // no touch.
  int fingerId(SDL_FingerID finger, bool create) {
    auto it = fingers.find(finger);
    if (it != fingers.end()) return it->second;
    if (!create) return -1;
    int id = 1;
    for (bool taken = true; taken; ++id) {
      taken = false;
      for (const auto& [f, used] : fingers) taken = taken || used == id;
      if (!taken) break;
    }
    fingers[finger] = id;
    return id;
  }

  // The key code passed on for an SDL key, 0 for none: letters and digits (SDL names them by their
  // lower-case ASCII code), and '+' and '-' from the main keys (= is + without shift) and the keypad.
  static int keyCodeOf(SDL_Keycode sym) {
    // Keypad digits have SDL codes outside these ranges and give 0, as does every key not listed
    // here.
    if ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9)) return static_cast<int>(sym);
    if (sym == SDLK_PLUS || sym == SDLK_EQUALS || sym == SDLK_KP_PLUS) return '+';
    if (sym == SDLK_MINUS || sym == SDLK_KP_MINUS) return '-';
    return 0;
  }

  // A trackpad's fingers are not on the screen: they pinch to zoom, they do not touch.
  static bool isTrackpad(SDL_TouchID device) {
    // An unknown device type counts as a touch screen, so its fingers become touches.
    const SDL_TouchDeviceType type = SDL_GetTouchDeviceType(device);
    return type == SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE || type == SDL_TOUCH_DEVICE_INDIRECT_RELATIVE;
  }

  // In window units, like the positions in mouse events, so both can go to the Director
  // unconverted.
  static Vec2 pointerPosition() {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return Vec2(static_cast<float>(x), static_cast<float>(y));
  }

  void handle(const SDL_Event& e) {
    Director& director = Director::getInstance();
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            updateSizes();
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_FOCUS_LOST:
            enterBackground();
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            enterForeground();
            break;
          default:
            break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        enterBackground();
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        enterForeground();
        break;
      case SDL_MOUSEBUTTONDOWN:
        // Mouse events that SDL derives from a touch are skipped throughout: the finger events
        // already report that touch, and it would otherwise arrive twice.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          mouseDown = true;
          director.queueTouch(TouchPhase::Began, 0,
                              Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        } else if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_RIGHT) {
          director.queueSecondaryButton(true,
                                        Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // The pointer is reported whether or not a button is held; touch 0 moves only between its
        // press and release.
        director.queuePointerMoved(Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        if (mouseDown)
          director.queueTouch(TouchPhase::Moved, 0,
                              Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_MOUSEBUTTONUP:
        // A release counts only after a press seen here, so the Director gets no end for a touch
        // that never began.
        if (mouseDown && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          mouseDown = false;
          director.queueTouch(TouchPhase::Ended, 0,
                              Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        } else if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_RIGHT) {
          director.queueSecondaryButton(false,
                                        Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        }
        break;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // Each step up zooms in by a tenth, each step down out; a flipped wheel says so.
        const float steps =
            static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
        // Steps multiply, so up and down cancel: two up give 1.1 * 1.1 = 1.21, one down about
        // 0.91. A purely sideways scroll has 0 steps and is dropped.
        if (steps != 0) director.queueZoom(std::pow(kWheelStepZoom, steps), pointerPosition());
        break;
      }
      case SDL_MULTIGESTURE:
        // Two fingers pinching on a trackpad zoom about the pointer; on a touch screen the fingers
        // themselves are touches, and the game's own pinch reads them.
        if (e.mgesture.numFingers == 2 && isTrackpad(e.mgesture.touchId) && e.mgesture.dDist != 0)
          director.queueZoom(std::exp(e.mgesture.dDist * kPinchZoom), pointerPosition());
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (isTrackpad(e.tfinger.touchId)) break;
        // Finger positions are fractions of the window.
        int w = 0, h = 0;
        SDL_GetWindowSize(surface->window(), &w, &h);
        // Scaled by the window's size, not the drawable's, to match the mouse: 0.5 across a 1024
        // wide window is 512.
        Vec2 point(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
        int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) break;
        TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                           : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                    : TouchPhase::Moved;
        director.queueTouch(phase, id, point, TouchSource::Finger);
        // Frees the id for the next finger, but only after the Ended touch has been queued under
        // it.
        if (e.type == SDL_FINGERUP) fingers.erase(e.tfinger.fingerId);
        break;
      }
      case SDL_KEYUP:
        if (int key = keyCodeOf(e.key.keysym.sym)) director.queueKey(key, false);
        break;
      case SDL_KEYDOWN:
        // A held key counts once; otherwise holding Escape would send a stream of Back keys and
        // holding F11 would flip the window back and forth.
        if (e.key.repeat) break;
        if (int key = keyCodeOf(e.key.keysym.sym)) {
          // Where the pointer is, for aids that follow it from the moment the key goes down.
          director.queuePointerMoved(pointerPosition());
          director.queueKey(key, true);
        }
        // Compared by scancode, the key's physical place, while letters and digits above go by key
        // code and follow the keyboard layout.
        if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
          director.queueBackKey();
        } else if (e.key.keysym.scancode == SDL_SCANCODE_F11) {
          bool full = SDL_GetWindowFlags(surface->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(surface->window(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          updateSizes();
        }
        break;
      default:
        break;
    }
  }
};

}  // namespace

// Must set things up in this order: SDL and the surface, the services, the renderer with its
// sizes, and only then launch(), since the first scene already runs inside it and needs all of
// them.
int runWindow(const std::function<void(int width, int height)>& launch, const WindowOptions& options) {
  const char* name = options.title.empty() ? "The program" : options.title.c_str();
  // Keeps SDL from turning mouse input into finger events and touches into mouse events, so each
  // input arrives in one form.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, kNoDisplay, name, SDL_GetError());
    return 1;
  }
  // Without a display SDL falls back to drivers that show nothing; only run on them when asked to.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // Asking by name makes these drivers acceptable: with SDL_VIDEODRIVER=offscreen the check
  // passes, with the variable unset the same driver is refused.
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    std::string why = std::string("SDL found only its \"") + driver + "\" video driver";
    std::fprintf(stderr, kNoDisplay, name, why.c_str());
    SDL_Quit();
    return 1;
  }
  GLSurface::Options surfaceOptions;
  surfaceOptions.title = options.title;
  surfaceOptions.width = options.width;
  surfaceOptions.height = options.height;
  surfaceOptions.vsync = options.vsync;
  auto surface = GLSurface::create(surfaceOptions);
  if (!surface) {
    std::fprintf(stderr, kNoDisplay, name, SDL_GetError());
    SDL_Quit();
    return 1;
  }
  // Done before updateSizes(), so the first sizes read are those after the switch.
  if (options.fullscreen) SDL_SetWindowFullscreen(surface->window(), SDL_WINDOW_FULLSCREEN_DESKTOP);

  installTextRasterizer();
  // Opening the audio device takes a while: the game's sound calls are recorded until the first
  // frame is on the screen, then the device opens and takes over what they set.
  AudioEngine::setInstance(std::make_unique<RecordingAudioEngine>());
  bool audioOpened = false;
  installSdlMessageBox();

  Director& director = Director::getInstance();
  auto renderer = std::make_unique<GLRenderer>(director.getWinSize());
  GLSurface* rawSurface = surface.get();
  renderer->setContextRecreator([rawSurface] { return rawSurface->recreateContext(); });
  WindowLoop loop;
  loop.surface = surface.get();
  loop.renderer = renderer.get();
  loop.updateSizes();
  director.setRenderer(renderer.get());

  int w = 0, h = 0;
  SDL_GetWindowSize(surface->window(), &w, &h);
  Platform::setLargeBlockSize();
  launch(w, h);
  // The design size is known once the application has launched.
  renderer->setDesignSize(director.getWinSize());

  const Uint64 frequency = SDL_GetPerformanceFrequency();
  // Read after launch(), so loading time does not count towards the first frame.
  Uint64 last = SDL_GetPerformanceCounter();
  while (!loop.quit) {
    SDL_Event event;
    if (!director.isAnimating()) {
      // Nothing to draw in the background: wait for events instead of spinning.
      if (SDL_WaitEventTimeout(&event, 100)) loop.handle(event);
      // Moves the clock along while paused, so the first frame after coming back does not get the
      // time spent away.
      last = SDL_GetPerformanceCounter();
    }
    while (SDL_PollEvent(&event)) loop.handle(event);
    // Reading also clears the request, so it cannot close a window opened later in the same
    // process.
    if (windowCloseRequested.exchange(false)) loop.quit = true;
    if (loop.quit) break;
    // The events just handled may have stopped the animation, so it is checked again before
    // drawing.
    if (!director.isAnimating()) continue;

    Uint64 now = SDL_GetPerformanceCounter();
    double elapsed = static_cast<double>(now - last) / static_cast<double>(frequency);
    const double interval = director.getAnimationInterval();
    if (elapsed < interval) {
      // Sleep most of the wait, then yield until the frame is due.
      double wait = interval - elapsed;
      // Waking a little early leaves room for an imprecise sleep. At 60 frames a second with 4 ms
      // gone, 12.67 ms remain and the sleep is 11 ms; with 2 ms or less left, the loop just goes
      // round again. `last` stays put meanwhile, so the elapsed time keeps growing.
      if (wait > 0.002) SDL_Delay(static_cast<Uint32>((wait - 0.001) * 1000));
      continue;
    }
    last = now;
    // A long stall (a dragged window, a debugger) must not make the game jump ahead.
    float dt = static_cast<float>(std::min(elapsed, 0.25));
    if (renderer->designSize() != director.getWinSize()) renderer->setDesignSize(director.getWinSize());
    // Kept only to compare addresses afterwards; the scene may be gone once the frame has been
    // stepped.
    Scene* before = director.getRunningScene();
    director.stepFrame(dt);
    surface->swapBuffers();
    if (director.getRunningScene() != before)
      Platform::returnFreeMemory();
    else
      Platform::returnFreeMemoryOver();
    if (options.quitAfterFirstFrame) {
      std::fputs("first frame\n", stdout);
      std::fflush(stdout);
      break;
    }
    // Set before the attempt, so it is made once. If something other than the recorder has been
    // installed by then, that engine is left as it is.
    if (!audioOpened) {
      audioOpened = true;
      if (auto* recorder = dynamic_cast<RecordingAudioEngine*>(&AudioEngine::instance()))
        recorder->attachBackend(std::make_unique<SdlAudioEngine>());
    }
  }

  // The store is saved before anything is taken down. The Director is reset while its renderer is
  // still in place, and loses its pointer to it before the renderer is destroyed.
  UserDefault::instance().flushNow();
  director.reset();
  director.setRenderer(nullptr);
  renderer.reset();
  // The services are dropped before SDL_Quit(), because the sound engine and message box handler
  // rest on SDL.
  AudioEngine::setInstance(nullptr);
  Platform::setMessageBoxHandler(nullptr);
  TextRasterizer::setInstance(nullptr);
  surface.reset();
  SDL_Quit();
  return 0;
}

}  // namespace lumen
