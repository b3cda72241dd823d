#pragma once
// The grid play area (level 2 of every case): the classic level seen through a spotlight. A copy of
// the background covers the scene except for a window cut out of it by a mask picture; the player
// drags the window about and finds an object only by tapping it inside the window.

#include "ObjectHuntPlayarea.h"
#include "base/Ref.h"

namespace lumen {
class Scene;
class Sprite;
}  // namespace lumen

class CCMask;

class GridPlayarea : public ObjectHuntPlayarea {
 public:
  static constexpr int kPausePopupTag = 121212;
  static constexpr int kHelpCardTag = 554466;
  static constexpr int kCoverZ = 5;
  static constexpr int kGridZ = 6;
  static constexpr int kPowerParticleZ = 12;
  // Where the window centre may go, in object-layer units.
  static constexpr float kMinX = 310, kMaxX = 920, kMinY = 75, kMaxY = 676;

  static lumen::Scene* scene();
  static GridPlayarea* create();

  // Moves the window (mask, grid, grab and find areas) so that its centre is `centre`.
  void moveSpotlightTo(lumen::Vec2 centre);

  void PowerParticleOfObject(lumen::Vec2 point, int type) override;

  void update(float dt) override;
  void touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;

  // The copy of the background and the window picture the cover is cut from: drawn only by the mask
  // node, never part of the scene.
  lumen::Sprite* coverSource() const { return coverSource_.get(); }
  lumen::Sprite* maskSprite() const { return maskSprite_.get(); }
  lumen::Sprite* gridOverlay() const { return gridOverlay_; }
  // The hidden areas that follow the window: where a touch grabs it (three times its size), and
  // where a tap can find an object.
  lumen::Sprite* grabArea() const { return grabArea_; }
  lumen::Sprite* findArea() const { return findArea_; }
  // The cover; null when its pictures are missing (the level is then played without one).
  CCMask* maskNode() const { return maskNode_.get(); }
  // Whether the current touch holds the window.
  bool isGrabbing() const { return grabbing_; }

 protected:
  GridPlayarea();
  bool init();

  void createSpotlight();
  void openHelpCardIfDue();

  // A touch begun in the grab area holds the window.
  void touchStarted() override;
  // Not in the grab area: a long press there is the window's drag.
  bool isOnScene(lumen::Vec2 location) const override;
  // The window drag replaces the vertical drag of the scene; a zoomed view follows the window, and
  // a drag begun elsewhere pans it.
  void dragScene() override;
  void findAt(lumen::Vec2 scenePoint) override;
  // The window jumps to the object the automatic find serves.
  void markServedObject(lumen::Node* hidden) override;
  void openPausePopup() override;
  int pausePopupTag() const override { return kPausePopupTag; }
  int helpCardTag() const override { return kHelpCardTag; }
  void leavePlayarea() override;

 private:
  lumen::RefPtr<lumen::Sprite> coverSource_;
  lumen::RefPtr<lumen::Sprite> maskSprite_;
  lumen::Sprite* gridOverlay_ = nullptr;
  lumen::Sprite* grabArea_ = nullptr;
  lumen::Sprite* findArea_ = nullptr;
  lumen::RefPtr<CCMask> maskNode_;
  bool grabbing_ = false;
};
