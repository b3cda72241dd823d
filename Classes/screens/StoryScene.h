#pragma once
// The popup that tells a case's story before its levels can be chosen: the story board with the
// case's text, the police officer, the spoken story and an OK button that hands over to the level
// choice in the same place on the case screen.

#include <vector>

#include "NavigationLayer.h"

namespace lumen {
class Label;
class Menu;
class MenuItem;
class Scene;
class SkeletonAnimation;
}  // namespace lumen

class StoryScene : public NavigationLayer {
 public:
  static StoryScene* create();
  // A scene holding one story popup on its own.
  static lumen::Scene* scene();

  // Replaces this popup with the level choice on the same parent.
  void Ok_Method();

  void keyBackClicked() override;

  lumen::MenuItem* backdrop = nullptr;
  lumen::Menu* backdropMenu = nullptr;
  lumen::MenuItem* storyBoard = nullptr;
  lumen::Menu* storyBoardMenu = nullptr;
  lumen::SkeletonAnimation* police = nullptr;
  lumen::Label* storyLabel = nullptr;
  lumen::MenuItem* okButton = nullptr;
  lumen::Menu* okMenu = nullptr;

 protected:
  StoryScene() = default;
  bool init();
};
