#pragma once
// The rush warning: sits invisibly over a play area and counts quick taps in the scene band; eight in
// a row, each less than 0.3 s after the last, show a "don't rush" warning over a full-screen backdrop
// that swallows every touch for about 2.3 s.

#include <functional>
#include <vector>

#include "scene/Layer.h"

namespace lumen {
class Menu;
class MenuItem;
class Scene;
}  // namespace lumen

class TouchHandlingLayer : public lumen::Layer {
 public:
  static constexpr int kTapsForWarning = 8;

  static TouchHandlingLayer* create();
  // A scene holding one overlay; the game flow does not use it.
  static lumen::Scene* scene();

  void createActor();
  void ResetCount() { tapCount = 0; }
  void HideImage();
  int getTapCount() const { return tapCount; }
  bool isWarningShown() const;
  // Asked for every tap: true while a popup of the play area keeps the taps from the scene, so they
  // are not the player rushing. Unset, every tap in the band counts.
  void setPopupOpen(std::function<bool()> popupOpen) { popupOpen_ = std::move(popupOpen); }

  void touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;

 protected:
  TouchHandlingLayer();

 private:
  lumen::MenuItem* backdropItem = nullptr;
  lumen::Menu* backdropMenu = nullptr;
  int tapCount = 0;
  std::function<bool()> popupOpen_;
};
