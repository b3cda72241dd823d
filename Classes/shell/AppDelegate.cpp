/*
 * Connects the host's surface and lifecycle calls to the engine, and holds the one application
 * object behind a function-local pointer. The first surface call creates that object and launches
 * the game; while it exists, further calls only restore graphics. Going to the background and
 * coming back are mirror images that both read the sound switches in Globals.h, so a channel that
 * is switched off is left alone both ways.
 */
#include "AppDelegate.h"

#include <memory>

#include "Globals.h"
#include "OrlMultiLanguageString.h"
#include "SplashScreen.h"
#include "audio/AudioEngine.h"
#include "base/Log.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "demoClass.h"
#include "gameConfig.h"
#include "render/Graphics.h"
#include "scene/Scene.h"

using lumen::AudioEngine;
using lumen::Director;

namespace {

// Null until the first nativeSurfaceCreated() and again after shutdownApplication(); that null is
// what tells a launch from a restored surface.
std::unique_ptr<AppDelegate>& application() {
  static std::unique_ptr<AppDelegate> app;
  return app;
}

void restoreGraphics() {
  if (lumen::restoreGraphics()) {
    LUMEN_LOG("graphics restored after the surface was created again");
    return;
  }
  // Logic-only runs have no renderer.
  LUMEN_LOG("surface created again; nothing to restore without a renderer");
}

}  // namespace

lumen::Scene* createFirstScene() {
  return SplashScreen::scene();
}

bool AppDelegate::applicationDidFinishLaunching() {
  Director& director = Director::getInstance();
  // The platform layer has already attached its drawing surface to the Director.
  isIphone5 = true;
  // English stands in while the configuration is initialized; ChosenLanguageID() replaces it
  // below, before the host is told the language and the first scene is built.
  LanguageID = kEnglishLanguageID;

  director.setDesignResolutionSize(1024, 768, lumen::ResolutionPolicy::ExactFit);
  AudioEngine::instance().playBackgroundMusic("BackgroundMusic.mp3", true);
  gameConfig::Initialize();

  LanguageID = ChosenLanguageID();
  demoClass::My_LanguageCodeIs(LanguageID);
  demoClass::Initialize_AdmobBanner();
  demoClass::LoadORLPromotion();

  director.setDisplayStats(false);
  director.setAnimationInterval(1.0 / 60);
  director.runWithScene(createFirstScene());
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  AudioEngine& audio = AudioEngine::instance();
  if (Sound_Effect == 1) audio.setEffectsVolume(0);
  if (Sound_Music == 1) {
    audio.pauseBackgroundMusic();
    audio.setBackgroundMusicVolume(0);
  }
  Director& director = Director::getInstance();
  director.stopAnimation();
  // The director is stopped before the wait below, so no further frames run while the pending
  // writes finish.
  director.pause();
  // The process may be ended while in the background: the writes asked for reach the disk now.
  lumen::UserDefault::instance().waitForWrites();
}

void AppDelegate::applicationWillEnterForeground() {
  AudioEngine& audio = AudioEngine::instance();
  if (Sound_Effect == 1) audio.setEffectsVolume(1);
  if (Sound_Music == 1) {
    audio.resumeBackgroundMusic();
    audio.setBackgroundMusicVolume(1);
  }
  Director& director = Director::getInstance();
  director.startAnimation();
  director.resume();
}

int AppDelegate::getCurrentLanguageID() {
  return DeviceLanguageID();
}

void AppDelegate::ShowFullScreenAd() {
  // "()V" is the JNI signature of a method without arguments that returns nothing.
  HostBridge::instance().callStatic(HostClass::kEngineActivity, "showInterstitialAd", "()V", std::nullopt);
}

void nativeSurfaceCreated(int width, int height) {
  std::unique_ptr<AppDelegate>& app = application();
  if (app) {
    restoreGraphics();
    return;
  }
  Director::getInstance().setFrameSize(static_cast<float>(width), static_cast<float>(height));
  // Stored before launching, so the pointer is already set while the first scene is being built.
  app = std::make_unique<AppDelegate>();
  app->applicationDidFinishLaunching();
}

void shutdownApplication() {
  application().reset();
}
