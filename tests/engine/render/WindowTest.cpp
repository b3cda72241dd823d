// The desktop window's loop on SDL's offscreen driver: input mapping to design points, the Back
// key, the pointer, right button and keys, background/foreground hooks and the store flush on
// close. SDL events are injected.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Application.h"
#include "core/DeviceInputDispatcher.h"
#include "core/Director.h"
#include "core/KeypadDispatcher.h"
#include "core/TouchDispatcher.h"
#include "data/UserDefault.h"
#include "platform/sdl/SdlPlatform.h"
#include "scene/Scene.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// Runs the desktop window loop on injected SDL events and checks what reaches the engine's
// delegates. In the first test a scheduled script counts frames and pushes its events at frames 2,
// 4 and 6; the loop turns them into delegate and application calls, the recorder logs them, and
// the assertions run once runWindow has returned. The second test opens windows of two sizes and
// reads the content scale inside the launch call-back. The recorder is held by raw pointer, so it
// has to outlive the loop.
struct Seen {
  TouchPhase phase;
  int id;
  Vec2 at;
};

struct Recorder : TargetedTouchDelegate, KeypadDelegate, DeviceInputDelegate {
  std::vector<Seen> touches;
  int backs = 0;
  std::vector<std::string> device;
  // True accepts the touch, so the moved and ended calls for it are expected here as well.
  bool touchBegan(Touch* t, Event*) override {
    touches.push_back({TouchPhase::Began, t->getID(), t->getLocation()});
    return true;
  }
  void touchMoved(Touch* t, Event*) override {
    touches.push_back({TouchPhase::Moved, t->getID(), t->getLocation()});
  }
  void touchEnded(Touch* t, Event*) override {
    touches.push_back({TouchPhase::Ended, t->getID(), t->getLocation()});
  }
  void keyBackClicked() override { ++backs; }
  // Pointer, right button and key calls share one list of strings, so a single comparison checks
  // both their content and their order.
  void pointerMoved(Vec2 p) override { device.push_back("move@" + where(p)); }
  void secondaryButton(bool pressed, Vec2 p) override {
    device.push_back(std::string(pressed ? "right-down@" : "right-up@") + where(p));
  }
  // The key code is printed as a character, which reads well for letter keys: Z is expected as
  // "key-z-down".
  void keyChanged(KeyCode k, bool pressed) override {
    device.push_back(std::string("key-") + static_cast<char>(k) + (pressed ? "-down" : "-up"));
  }
  // Rounds to whole design points, so tiny scaling errors do not break the string comparisons.
  static std::string where(Vec2 p) {
    return std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y));
  }
};

// SDL copies the event into its queue, so the local copy may go out of scope straight away.
void push(SDL_Event e) {
  SDL_PushEvent(&e);
}

// SDL_Event is a union: motion and button coordinates live in different members, so the type
// decides which one is filled.
SDL_Event mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// SDL gives finger positions as fractions of the window, not pixels: 0.25 of a 512 pixel width is
// pixel 128.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

SDL_Event key(SDL_Scancode code, Uint32 type = SDL_KEYDOWN) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  return e;
}

// Takes button event types only; in a motion event the same bytes belong to other fields of the
// union.
SDL_Event rightButton(Uint32 type, int x, int y) {
  SDL_Event e = mouse(type, x, y);
  e.button.button = SDL_BUTTON_RIGHT;
  return e;
}

struct TestApp : Application {
  Recorder* recorder = nullptr;
  int background = 0, foreground = 0, frames = 0;

  // Registers the recorder with all three dispatchers, so the pointer must be set before this is
  // called.
  bool applicationDidFinishLaunching() override {
    Director& director = Director::getInstance();
    Scene* scene = Scene::create();
    director.getTouchDispatcher()->addTargetedDelegate(recorder, 0, true);
    director.getKeypadDispatcher()->addDelegate(recorder);
    director.getDeviceInputDispatcher()->addDelegate(recorder);
    scene->schedule(
        [this](float) {
          ++frames;
          // The batches are two frames apart, which gives the loop time to handle one before the
          // next is pushed.
          if (frames == 2) {
            // A 512 x 384 window shows the 1024 x 768 design area at half size.
            push(mouse(SDL_MOUSEBUTTONDOWN, 256, 192));
            // Pixel 300 across is design point 600; the height stays at 384.
            push(mouse(SDL_MOUSEMOTION, 300, 192));
            push(mouse(SDL_MOUSEBUTTONUP, 300, 192));
            // A quarter across and down is pixel (128, 96), or design point (256, 576), as design
            // y grows upwards: 768 - 2 * 96. The touch is expected under id 1, not SDL's 77.
            push(finger(SDL_FINGERDOWN, 77, 0.25f, 0.25f));
            push(finger(SDL_FINGERUP, 77, 0.25f, 0.25f));
            // Escape and the dedicated Back key must both count as Back, which makes two clicks.
            push(key(SDL_SCANCODE_ESCAPE));
            push(key(SDL_SCANCODE_AC_BACK));
            push(rightButton(SDL_MOUSEBUTTONDOWN, 128, 96));
            push(key(SDL_SCANCODE_Z));
            push(key(SDL_SCANCODE_Z, SDL_KEYUP));
            // Released at another spot than it was pressed, to show that the release reports its
            // own position: (2 * 130, 768 - 2 * 100) = (260, 568).
            push(rightButton(SDL_MOUSEBUTTONUP, 130, 100));
          }
          if (frames == 4) {
            push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
            push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));  // already in the background
            push(windowEvent(SDL_WINDOWEVENT_RESTORED));
          }
          // Ends the loop, so runWindow returns and the assertions can run.
          if (frames == 6) push(SDL_Event{SDL_QUIT});
        },
        "script");
    director.runWithScene(scene);
    return true;
  }
  void applicationDidEnterBackground() override { ++background; }
  void applicationWillEnterForeground() override { ++foreground; }
};

TEST(WindowTest, InputLifecycleAndCloseGoThroughTheGame) {
  // SDL reads the driver names when it is initialised, so they are set before the window is
  // opened.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The process id keeps test runs going on at the same time from sharing a store file.
  fs::path store = fs::temp_directory_path() / ("qb_window_store_" + std::to_string(::getpid()) + ".plist");
  UserDefault::instance().setStorePath(store.string());
  // Not flushed here: the check at the end relies on the close to write it.
  UserDefault::instance().setIntegerForKey("Coins", 45);

  Recorder recorder;
  std::unique_ptr<TestApp> app;
  WindowOptions options;
  options.width = 512;
  options.height = 384;
  options.vsync = false;
  int status = runWindow(
      [&](int, int) {
        app = std::make_unique<TestApp>();
        app->recorder = &recorder;
        app->applicationDidFinishLaunching();
      },
      options);
  // Skips only if the launch call-back never ran; a failure after the launch still fails the test
  // below.
  if (status != 0 && !app) GTEST_SKIP() << "no window could be opened on SDL's offscreen driver";
  ASSERT_EQ(status, 0);
  EXPECT_GE(app->frames, 6);

  ASSERT_EQ(recorder.touches.size(), 5u);
  EXPECT_EQ(recorder.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(recorder.touches[0].id, 0);
  EXPECT_TRUE(recorder.touches[0].at.fuzzyEquals(Vec2(512, 384), 0.01f));
  EXPECT_EQ(recorder.touches[1].phase, TouchPhase::Moved);
  EXPECT_TRUE(recorder.touches[2].at.fuzzyEquals(Vec2(600, 384), 0.01f));
  EXPECT_EQ(recorder.touches[3].phase, TouchPhase::Began);
  EXPECT_EQ(recorder.touches[3].id, 1);
  EXPECT_TRUE(recorder.touches[3].at.fuzzyEquals(Vec2(256, 576), 0.01f));
  EXPECT_EQ(recorder.touches[4].phase, TouchPhase::Ended);
  EXPECT_EQ(recorder.backs, 2);
  // The right button is no touch; the pointer moves with or without a button.
  std::vector<std::string> device;
  // Pointer moves are left out, so the exact comparison covers only the right button and key
  // entries.
  for (const std::string& e : recorder.device)
    if (e.rfind("move@", 0) != 0) device.push_back(e);
  EXPECT_EQ(device,
            (std::vector<std::string>{"right-down@256,576", "key-z-down", "key-z-up", "right-up@260,568"}));
  EXPECT_NE(std::find(recorder.device.begin(), recorder.device.end(), "move@600,384"), recorder.device.end());
  EXPECT_EQ(app->background, 1);
  EXPECT_EQ(app->foreground, 1);

  // Closing flushed the store.
  UserDefault::instance().purge();
  // The store is opened again on the same path after the purge, so the 45 has to come from the
  // file.
  UserDefault::instance().setStorePath(store.string());
  EXPECT_EQ(UserDefault::instance().getIntegerForKey("Coins"), 45);
  UserDefault::instance().purge();
  fs::remove(store);
}

TEST(WindowTest, AWindowOfManyPixelsShowsTheTwiceResolutionPictures) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  struct Case {
    int width, height, scale;
  };
  // 1600 pixels across 1024 design points is about 1.56 pixels per point and calls for scale 2;
  // 1024 pixels is exactly 1 and stays at scale 1.
  for (const Case c : {Case{1600, 1200, 2}, Case{1024, 768, 1}}) {
    WindowOptions options;
    options.width = c.width;
    options.height = c.height;
    options.vsync = false;
    // Zero means the call-back never ran, which the skip below tells apart from a wrong scale.
    int scale = 0;
    const int status = runWindow(
        [&](int, int) {
          // What the game's first scene is built with: the window's drawable decides.
          scale = Director::getInstance().getContentScale();
          Director::getInstance().runWithScene(Scene::create());
          requestWindowClose();
        },
        options);
    if (status != 0 && scale == 0) GTEST_SKIP() << "no window could be opened on SDL's offscreen driver";
    EXPECT_EQ(scale, c.scale) << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace lumen
