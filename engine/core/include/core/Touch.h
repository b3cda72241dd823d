#pragma once
// One finger on the screen, and the event object handed to touch handlers.

#include "base/Geometry.h"
#include "base/Ref.h"

namespace lumen {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class Touch : public Ref {
 public:
  Touch(int id, Vec2 viewPoint);

  int getID() const { return id_; }
  // Design coordinates, y up.
  Vec2 getLocation() const;
  Vec2 getPreviousLocation() const;
  Vec2 getStartLocation() const;
  Vec2 getDelta() const { return getLocation() - getPreviousLocation(); }
  // Window pixels, y down, as the platform reported them.
  Vec2 getLocationInView() const { return point_; }
  Vec2 getPreviousLocationInView() const { return previous_; }
  Vec2 getStartLocationInView() const { return start_; }

  // A new position for a moving touch; the old one becomes the previous location.
  void moveTo(Vec2 viewPoint);

 private:
  int id_;
  Vec2 start_, previous_, point_;
};

// Passed along with every touch delivery; carries the phase being delivered.
class Event {
 public:
  explicit Event(TouchPhase phase) : phase_(phase) {}
  TouchPhase getPhase() const { return phase_; }

 private:
  TouchPhase phase_;
};

}  // namespace lumen
