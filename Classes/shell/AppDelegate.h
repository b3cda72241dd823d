#pragma once
// The game's application object and the host's surface-created entry point.

#include "core/Application.h"

namespace lumen {
class Scene;
}

class AppDelegate : public lumen::Application {
 public:
  AppDelegate() = default;
  ~AppDelegate() override = default;

  // Prepares the window, music, configuration and language, tells the host, and runs the first scene.
  bool applicationDidFinishLaunching() override;
  // Silences the game (when its switches are on) and stops the render loop.
  void applicationDidEnterBackground() override;
  // Restores what applicationDidEnterBackground() silenced and restarts the render loop.
  void applicationWillEnterForeground() override;

  // The device language's id (the stored choice is not consulted).
  static int getCurrentLanguageID();
  static int getCurrentLanguage() { return getCurrentLanguageID(); }
  // Asks the engine's host activity for a full-screen advertisement.
  static void ShowFullScreenAd();
};

// The scene the launch opens.
lumen::Scene* createFirstScene();

// The host created its drawing surface (pixels). The first call in a process creates the
// application and launches it; later calls (a lost graphics context) only restore graphics, leaving
// the game state and the running scene as they are.
void nativeSurfaceCreated(int width, int height);

// Destroys the application object so that the next nativeSurfaceCreated() launches again.
// For tests that boot the game several times in one process.
void shutdownApplication();
