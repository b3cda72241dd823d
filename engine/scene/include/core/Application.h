#pragma once
// The game's application object derives from this; the platform loops (window, headless driver)
// call the lifecycle hooks.

namespace lumen {

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The one live application object, or null.
  static Application* getInstance();

  // Called once after the platform is ready; builds and runs the first scene.
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}
};

}  // namespace lumen
