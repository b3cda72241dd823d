#pragma once
// The popup laid over a level whose clock ran out: title, time, coin total, three empty star
// shadows, and replay and case screen buttons.

#include "PopupLayer.h"

class LevelFailed : public PopupLayer {
 public:
  static LevelFailed* create();
  static lumen::Scene* scene();

  void createActor();
  void Reply_Method();
  void Level_Method();

  void update(float dt) override;
  void keyBackClicked() override;

 protected:
  LevelFailed();
};
