#pragma once
// The drag of a play area's scene, a part the frame owns: whether a touch is a tap, and the
// vertical drag of the scene layer within its range when the view is scrollable. The frame keeps
// the touch (touchPoint, touchStart, previousTouch) and hands the points over with each call.

#include "base/Geometry.h"

namespace lumen {
class Node;
}  // namespace lumen

class SceneDrag {
 public:
  // Whether a touch that began at `start` and is now at `point` moved less than a tap may.
  static bool isTap(lumen::Vec2 start, lumen::Vec2 point);
  // One step of the vertical drag of `layer` by the move from `previous` to `point` (both in the
  // play area's space), held to its range; `previous` takes `point` when the step applied.
  static void dragScene(lumen::Node* layer, lumen::Vec2 point, lumen::Vec2& previous);
};
