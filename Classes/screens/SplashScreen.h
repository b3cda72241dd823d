#pragma once
// The first scene: the maker's picture for one second, with the launch music silenced, then the
// main screen with its own music. It cannot be skipped and ignores the Back key.

#include <vector>

#include "NavigationLayer.h"

namespace lumen {
class Scene;
class Sprite;
}  // namespace lumen

class SplashScreen : public NavigationLayer {
 public:
  static constexpr float kShowSeconds = 1.0f;

  static lumen::Scene* scene();
  static SplashScreen* create();

  // Starts the menu music and replaces the splash with the main screen.
  void RunMyScene();

  lumen::Sprite* splash = nullptr;

 protected:
  void touchEnded(const std::vector<lumen::Touch*>& touches) override;
  SplashScreen() = default;
  bool init();
};
