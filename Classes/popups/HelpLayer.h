#pragma once
// The guided tour over the first classic level ever played: a dimmed overlay highlights one part of
// the HUD at a time while a speech bubble explains it; each OK moves on to the next part. After the
// eleventh OK the classic play area shows that the scene can be dragged and play begins.

#include "PopupLayer.h"

class HelpLayer : public PopupLayer {
 public:
  static constexpr int kLastStep = 11;

  static HelpLayer* create();
  static lumen::Scene* scene();

  void Ok_Method();
  // The Back key stays off for the whole tour.
  void setKeypad_enable() override {}

  int getTutorialStep() const { return tutorialStep; }

  void touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;

 protected:
  HelpLayer() = default;
  bool init();

 private:
  void remember(const std::vector<lumen::Touch*>& touches);
  void popIn(lumen::Node* node);

  lumen::Sprite* overlay = nullptr;
  lumen::Sprite* bubble = nullptr;
  lumen::Menu* okMenu = nullptr;
  lumen::MenuItem* okButton = nullptr;
  lumen::Label* text = nullptr;
  lumen::Vec2 lastTouch;
  int tutorialStep = 1;
};
