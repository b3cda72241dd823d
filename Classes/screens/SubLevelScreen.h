#pragma once
// The popup over the case screen in which the player picks a level of the chosen case: one
// picture button per level with a lock or up to three stars, and a close button. A level opens
// once the level before it has a star; the level's place in its case fixes its play mode.

#include <vector>

#include "NavigationLayer.h"

namespace lumen {
class Menu;
class MenuItem;
class Scene;
class Sprite;
}  // namespace lumen

class SubLevelScreen : public NavigationLayer {
 public:
  static constexpr int kCloseTag = 500;
  static constexpr int kLevelTagBase = 10;
  static constexpr int kMaxLevels = 15;
  static constexpr int kParticleZ = 50;
  static constexpr float kOpenDelay = 0.8f;

  static SubLevelScreen* create();
  // A scene holding the popup on its own; there the popup follows the view squeeze itself.
  static lumen::Scene* scene();

  // Stars shown for a stored star value (1 to 3; anything else shows none).
  static int StarsShown(int stored) { return stored >= 1 && stored <= 3 ? stored : 0; }

  // Action of the close button (tag 500) and of every level button (tag level + 10).
  void Touch_Method(lumen::Ref* sender);
  // Opens the play area of currentLevel; when this build has none, logs and gives the choice back.
  void OpenFromSubLevel();

  bool isLevelOpen(int level) const;

  void keyBackClicked() override;

  lumen::Sprite* panel = nullptr;
  lumen::MenuItem* backdrop = nullptr;
  lumen::Menu* backdropMenu = nullptr;
  lumen::MenuItem* closeButton = nullptr;
  lumen::Menu* closeMenu = nullptr;
  // Index 0 is level 1.
  std::vector<lumen::MenuItem*> levelButtons;
  std::vector<lumen::Menu*> levelMenus;
  std::vector<std::vector<lumen::Sprite*>> levelStars;
  std::vector<lumen::Sprite*> levelLocks;
  int levelCount = 0;

 protected:
  SubLevelScreen() = default;
  bool init();

 private:
  void buildLevels();
  void applyStars();
  void setMenusEnabled(bool enabled);
};
