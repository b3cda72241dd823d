#pragma once
// The player's magnifying lens over a play area's scene: while the right mouse button or the Z key
// is held, a round 2x lens of 240 points follows the pointer over the scene; releasing hides it.
// The HUD and the panels, which lie above the scene layer, stay as they are, and the lens takes no
// touches: it finds nothing and changes nothing in the game. In a zoomed view the lens keeps its
// size on the screen and magnifies twice what the screen shows.
//
// The lens is a CMagnifier added to the scene layer above everything in it while it shows, and
// taken out of the tree when it hides. Its picture holds two texels per point where the scene's
// pictures at twice the resolution are loaded (the play area asks for them while the lens shows),
// so it shows detail the screen does not; such a picture is let go when the lens hides. Its picture of the
// scene is taken when it opens and again only in a frame in which the scene changed (a node of the scene
// moved, turned, scaled, faded, showed or hid, changed its picture, or came or went: objects found, the scene
// dragged, the grid's window moved). Looping decorations named as quiet nodes do not count as changes; the
// lens shows them as they were at the last picture. Holding the lens still costs its own two draw calls (the
// lens and its rim) and a walk over the scene's nodes per frame, no redraw of the scene.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/Geometry.h"
#include "base/Ref.h"
#include "core/DeviceInputDispatcher.h"

namespace lumen {
class Node;
class Sprite;
}  // namespace lumen

class CMagnifier;

class PlayerLens : public lumen::Ref, public lumen::DeviceInputDelegate {
 public:
  static constexpr float kLensSize = 240;
  static constexpr float kScaleFactor = 2;
  // Above everything the play areas put into their scene layer.
  static constexpr int kLensZ = 100000;
  static constexpr lumen::KeyCode kLensKey = 'z';

  // A lens over `scene` (a play area's scene layer, whose parent fills the window).
  static PlayerLens* create(lumen::Node* scene);
  ~PlayerLens() override;

  // Nodes (with their children) whose own changes do not retake the picture.
  void setQuietNodes(std::vector<lumen::Node*> nodes) { quiet_ = std::move(nodes); }
  // Asked before the lens opens and every frame while it shows: false closes it (a popup is open).
  void setAllowed(std::function<bool()> allowed) { allowed_ = std::move(allowed); }
  // Called when the lens opens (before its first picture is taken) and when it closes.
  void setOnShownChanged(std::function<void()> changed) { shownChanged_ = std::move(changed); }

  // Starts or stops listening to the pointer and the keys; stopping also hides the lens and forgets
  // what was held.
  void attach();
  void detach();

  // Shows the lens centred on a design point of the window (opening it when it is hidden),
  // magnifying what lies under `lookAt` (a finger's lens stands above the finger it magnifies).
  void showAt(lumen::Vec2 location) { showAt(location, location); }
  void showAt(lumen::Vec2 location, lumen::Vec2 lookAt);
  void hide();
  bool isOpen() const;
  CMagnifier* magnifier() const { return magnifier_.get(); }
  // Pictures taken so far (the first on opening).
  int picturesTaken() const { return pictures_; }

  void pointerMoved(lumen::Vec2 location) override;
  void secondaryButton(bool pressed, lumen::Vec2 location) override;
  void keyChanged(lumen::KeyCode key, bool pressed) override;

 private:
  explicit PlayerLens(lumen::Node* scene);
  void followHeldInput();
  void buildMagnifier();
  void takePicture();
  void place();
  void tick();
  // The fingerprint of the scene; *twice tells whether a picture of it holds two texels per point.
  uint64_t sceneSignature(bool* twice = nullptr) const;
  void addToSignature(const lumen::Node* node, uint64_t& hash, bool& twice) const;

  lumen::RefPtr<lumen::Node> scene_;
  lumen::RefPtr<CMagnifier> magnifier_;
  std::vector<lumen::Node*> quiet_;
  std::function<bool()> allowed_;
  std::function<void()> shownChanged_;
  lumen::Vec2 pointer_;
  lumen::Vec2 centre_;
  lumen::Vec2 look_;
  lumen::Sprite* rim_ = nullptr;
  bool buttonHeld_ = false;
  bool keyHeld_ = false;
  bool attached_ = false;
  bool ticking_ = false;
  uint64_t signature_ = 0;
  int pictures_ = 0;
};
