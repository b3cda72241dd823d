#pragma once
// The drag and the zoom of a play area's scene, a part the frame owns: whether a touch is a tap,
// the vertical drag of the scene layer within its range when the view is scrollable, and the
// zoom-and-pan node between the play area and the scene layer: two fingers pinch about the point
// between them, the wheel and the keys zoom by steps that the view eases to, and one finger pans
// the zoomed view within the scene. At 1x the zoom node stands at the origin unscaled, so the scene
// layer's own drag is exactly as it would be without it. The frame keeps the touch (touchPoint,
// touchStart, previousTouch) and hands the points over with each call, all in the play area's
// space.

#include <map>

#include "base/Geometry.h"
#include "base/Ref.h"
#include "core/Touch.h"

namespace lumen {
class Node;
}  // namespace lumen

class SceneDrag {
 public:
  static constexpr float kMinZoom = 1;
  static constexpr float kMaxZoom = 3;

  // Whether a touch that began at `start` and is now at `point` moved less than a tap may.
  static bool isTap(lumen::Vec2 start, lumen::Vec2 point);
  // One step of the vertical drag of `layer` by the move from `previous` to `point`, held to its
  // range; `previous` takes `point` when the step applied.
  static void dragScene(lumen::Node* layer, lumen::Vec2 point, lumen::Vec2& previous);

  // The zoom node, added to `playarea` (of size `view`) at z-order 0; the scene layer goes into it.
  lumen::Node* createZoomNode(lumen::Node& playarea, lumen::Size view);
  lumen::Node* zoomNode() const { return zoom_; }
  // The zoom shown now (1 when there is no zoom node) and whether it is above 1x.
  float zoom() const;
  bool isZoomed() const;
  // The part of the play area's space that the view shows, in 1x coordinates.
  lumen::Rect visibleRect() const;

  // Aims the zoom at `factor` times what it aims at now, held to 1x to kMaxZoom, keeping the scene
  // point under `pivot` there; ease() then moves the view.
  void aimZoom(float factor, lumen::Vec2 pivot);
  // One frame of `dt` seconds of easing towards the aimed zoom; false once the view is there.
  bool ease(float dt);
  // Pans the zoomed view by `delta`, held to the scene.
  void pan(lumen::Vec2 delta);
  // Pans the zoomed view just enough that `point` lies `margin` inside the window.
  void keepInView(lumen::Vec2 point, float margin);

  // Fingers for the pinch, by touch id. Two fingers down that then pinch or move together (by a
  // tap's distance) start a gesture: the touches of a gesture are neither taps nor drags, up to the
  // lift of its last finger; a second finger that only taps while the first rests is a tap. Fingers
  // whose touch is no longer down (its end went elsewhere) are forgotten when a finger comes down.
  void fingerDown(lumen::Touch* touch, lumen::Vec2 point);
  // A finger moved; true when the move belongs to a pinch (it zoomed and panned the view).
  bool fingerMoved(int id, lumen::Vec2 point);
  void fingerUp(int id);
  bool inGesture() const { return gesture_; }
  // Forgets every finger (the play area left the screen or a popup took the touches).
  void forgetFingers();

 private:
  // Shows zoom `zoom` with the scene point `scenePoint` (zoom node space) at `point`.
  void show(float zoom, lumen::Vec2 scenePoint, lumen::Vec2 point);
  // The position of the zoom node held so the view stays inside the scene at `zoom`.
  lumen::Vec2 held(lumen::Vec2 position, float zoom) const;

  lumen::Node* zoom_ = nullptr;
  lumen::Size view_;
  // The aimed zoom and the scene point kept under the aimed pivot.
  float aim_ = 1;
  lumen::Vec2 aimScenePoint_;
  lumen::Vec2 aimPivot_;
  bool easing_ = false;
  // The pinch: fingers down, and the zoom, distance and scene point under the midpoint when the
  // second finger came down.
  struct Finger {
    lumen::RefPtr<lumen::Touch> touch;
    lumen::Vec2 point;
  };
  // Two fingers are down: the pinch measures from here.
  void armPinch();

  std::map<int, Finger> fingers_;
  bool armed_ = false;
  bool gesture_ = false;
  float pinchZoom_ = 1;
  float pinchDistance_ = 0;
  lumen::Vec2 pinchMiddle_;
  lumen::Vec2 pinchScenePoint_;
};
