#pragma once
// The popup laid over a won level: title, time left, coin total, one to three stars landing one
// after the other, and replay, case screen and next level buttons.

#include "PopupLayer.h"

class LevelCompleted : public PopupLayer {
 public:
  static LevelCompleted* create();
  static lumen::Scene* scene();

  void createActor();
  // Shows the three shadows and lands `stars` stars on them (none for a value outside 1..3).
  void displayStar(int stars);
  // The landing of one star: sound and particles on its shadow.
  void playsound();

  void Reply_Method();
  void Level_Method();
  void NextLevel_Method();

  void update(float dt) override;
  void keyBackClicked() override;

  int getStarCounter() const { return starCounter; }

 protected:
  LevelCompleted();

 private:
  int starCounter = 1;
};
