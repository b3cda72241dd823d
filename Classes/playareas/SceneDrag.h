#pragma once
// The touches of a play area and the drag of its scene, a part the frame owns: where the current
// touch is (on the screen and in the play area), where it began, whether it is a tap, and the
// vertical drag of the object layer within its range when the view is scrollable.

#include "base/Geometry.h"

class PlayareaFrame;

class SceneDrag {
 public:
  explicit SceneDrag(PlayareaFrame& frame) : frame_(frame) {}

  // A touch phase at design location `location`.
  void began(lumen::Vec2 location);
  void moved(lumen::Vec2 location);
  void ended(lumen::Vec2 location);
  // The vertical drag of the scene, held to its range.
  void dragScene();
  // Whether the touch moved less than a tap may since it began.
  bool isTap() const;

  // The design location of the current touch, and the same point in the play area's space.
  const lumen::Vec2& location() const { return location_; }
  const lumen::Vec2& point() const { return point_; }

 private:
  void store(lumen::Vec2 location);

  PlayareaFrame& frame_;
  lumen::Vec2 location_;
  lumen::Vec2 point_;
  lumen::Vec2 previous_;
  lumen::Vec2 start_;
};
