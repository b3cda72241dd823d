#pragma once
// What the navigation screens and their popups share: the delayed Back key, the host's vertical
// view squeeze, touch positions in the layer's own space, the press animation of the buttons that
// are plain sprites, picture swaps and the screen-view report.

#include <string>
#include <vector>

#include "base/Geometry.h"
#include "scene/Layer.h"

namespace lumen {
class Menu;
class MenuItem;
class Sprite;
class Touch;
}  // namespace lumen

class NavigationLayer : public lumen::Layer {
 public:
  // Turns the Back key on; scheduled once, a second after building.
  void setKeypad_enable();
  // Anchors the layer at its top (or, for a negative squeeze, bottom) centre and scales it
  // vertically to |ScalePixels| / 100. Clears the pending-squeeze flag.
  void ScaleMyView_Init();
  // Every frame: animates to a squeeze the host asked for since the last check (0.5 s).
  void ScaleMyView();

  // Every phase stores the first touch in touchPoint; a touch that began then calls touchBegan(), one
  // that ended touchEnded(). A screen overrides those two.
  void touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  // The one-touch handlers keep their names beside the screen hooks below.
  using lumen::Layer::touchBegan;
  using lumen::Layer::touchEnded;

  // The last touch position in the layer's coordinates.
  lumen::Vec2 touchPoint;

 protected:
  NavigationLayer() = default;

  virtual void touchBegan() {}
  // The default writes the touch point to the debug log.
  virtual void touchEnded(const std::vector<lumen::Touch*>& touches) { logTouchPoint(); }

  void scheduleKeypadEnable();
  // ScaleMyView_Init now and ScaleMyView every frame.
  void startViewSqueeze();
  // The first touch of a set in this layer's coordinates.
  lumen::Vec2 locationOf(const std::vector<lumen::Touch*>& touches) const;
  // Stores the first touch in touchPoint; false for an empty set.
  bool storeTouch(const std::vector<lumen::Touch*>& touches);
  // Writes touchPoint to the debug log.
  void logTouchPoint() const;
  // Adds an analytics child and reports the screen view `name`.
  void reportScreenView(const char* name);
  // The full-window backdrop that takes every touch, so nothing reaches the screen below: widened
  // for the narrow-screen layout and added in a menu of its own, which `menu` is set to.
  lumen::MenuItem* addModalBackdrop(lumen::Menu*& menu);

  // Stops the node's actions, returns it to standard scale and runs the 0.3 s press: 0.9 of the
  // standard scale and back.
  static void pressAnimation(lumen::Node* node);
  // Shows another picture on a sprite; a missing picture leaves the sprite as it was (logged by
  // the texture cache).
  static void swapPicture(lumen::Sprite* sprite, const std::string& file);
  // Widens a full-window picture the way the screens widen their backgrounds on the narrow-screen
  // layout, so a backdrop inside a squeezed screen still covers the window.
  static void widenForNarrowScreen(lumen::Node* node);
  // The row of a case or level card: three hidden stars across `card` at 1 / `rowHeight` of its
  // height, then the lock at its centre. Returns the lock; the stars are appended to `stars`.
  static lumen::Sprite* addStarsAndLock(lumen::Node* card, float rowHeight,
                                        std::vector<lumen::Sprite*>& stars);
  // The uniform scale (W/Dx + H/Dy) / 2 of the case pictures, dots and the language popup's close.
  static float uniformScale();
};
