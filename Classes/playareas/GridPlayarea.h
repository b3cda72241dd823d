#pragma once
// The grid play area (level 2 of every case): the classic level seen through a spotlight. A copy of
// the background covers the scene except for a window cut out of it by a mask picture; the player
// drags the window about and finds an object only by tapping it inside the window.

#include <cstdint>

#include "MainPlayarea.h"
#include "base/Ref.h"

namespace lumen {
class Scene;
class Sprite;
}  // namespace lumen

class CCMask;

class GridPlayarea : public MainPlayarea {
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

  void ResumeAllActionsAndScheduler() override;
  void PowerParticleOfObject(lumen::Vec2 point, int type) override;

  void update(float dt) override;
  void touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;

  // Drawn only by the mask node, never part of the scene; kept alive here.
  lumen::RefPtr<lumen::Sprite> coverSource;
  lumen::RefPtr<lumen::Sprite> maskSprite;
  lumen::Sprite* gridOverlay = nullptr;
  lumen::Sprite* grabArea = nullptr;
  lumen::Sprite* findArea = nullptr;
  // The cover; null when its pictures are missing (the level is then played without one).
  lumen::RefPtr<CCMask> maskNode;
  bool grabbing = false;

 protected:
  GridPlayarea() = default;
  bool init();

  bool continueShuffle(int pass, uint32_t r) const override { return pass < static_cast<int>(r % 30) + 1; }
  void createSpotlight();
  void openHelpCardIfDue();

  // The window drag replaces the vertical drag of the scene.
  void dragScene() override;
  void findAt(lumen::Vec2 scenePoint) override;
  // Unlike the classic level, the object's own actions (a highlight pulse) run on while it fades
  // after a tap, and the timings are longer.
  FindTimings findTimings() const override {
    return {.stopObjectOnFind = false,
            .stopObjectOnServe = true,
            .touchPauseAfterFind = 1.2f,
            .clientExitAfterFind = 1.5f,
            .objectFadeOnServe = 1.2f};
  }
  // The window jumps to the object the automatic find serves.
  void markServedObject(lumen::Node* hidden) override;
  void sendServedClientAway(Customer* client) override;
  int highlightTag(lumen::Vec2 point) const override;
  void openPausePopup() override;
  int pausePopupTag() const override { return kPausePopupTag; }
  int helpCardTag() const override { return kHelpCardTag; }
  void leavePlayarea() override;
};
