#pragma once
// The heads-up display laid over every play area: six power buttons with their counts, the coin
// total, the pause button, the level clock, the clients counter and the frame around the scene.
//
// The HUD shows state and runs the one-second clock; the play area works on its members directly
// (hit tests on the buttons, coin flights to the coin panel, the clock for the time powers).

#include <array>
#include <string>

#include "scene/Layer.h"

namespace lumen {
class Label;
class ParticleSystem;
class Scene;
class Sprite;
}  // namespace lumen

class HUDLayer : public lumen::Layer {
 public:
  static constexpr int kPowerCount = 6;

  static HUDLayer* create();
  // A scene holding one HUD; the game flow does not use it.
  static lumen::Scene* scene();

  // Seconds to the clock text: two-digit minutes of the hour, " : ", two-digit seconds.
  static std::string FormatClockTime(int seconds);

  void createActor();
  // The clock tick, every second.
  void Change_Clock_Time();
  // The clients counter shows `served` of the global ObjectToFind.
  void ChangeClientStatus(int served);
  // Rewrites the clock label from secondsLeft.
  void showClock();
  // Whether design location `location` lies on the HUD's panels, boxes or buttons (the frame
  // around the scene does not count).
  bool covers(lumen::Vec2 location) const;

  void update(float dt) override;

  lumen::Sprite* bottomPanel = nullptr;
  lumen::Sprite* bottomPanel2 = nullptr;
  // Entry i - 1 belongs to power i.
  std::array<lumen::Sprite*, kPowerCount> powerButtons{};
  std::array<lumen::Label*, kPowerCount> powerCountLabels{};
  lumen::Sprite* coinPanel = nullptr;
  lumen::Sprite* pauseButton = nullptr;
  lumen::Label* coinLabel = nullptr;
  lumen::Sprite* timerBox = nullptr;
  int secondsLeft = 0;
  lumen::Label* timerLabel = nullptr;
  // Visible only while a time power holds the clock.
  lumen::ParticleSystem* timerParticle = nullptr;
  lumen::Sprite* clientsBox = nullptr;
  lumen::Label* clientsLabel = nullptr;
  lumen::Sprite* playareaFrame = nullptr;

 protected:
  HUDLayer();

 private:
  bool timerParticleVisible() const;
};
