#pragma once
// The popup of the pause button: title, time left, coin total, and replay, resume and case screen
// buttons. Play is already frozen when it opens.

#include "PopupLayer.h"

class LevelPause : public PopupLayer {
 public:
  static LevelPause* create();
  static lumen::Scene* scene();

  void createActor();
  void Resume_Method();
  void Reply_Method();
  void Level_Method();
  // Enables the three button menus again.
  void setButtonEnable();

  void keyBackClicked() override;

 protected:
  LevelPause();
};
