#pragma once
// One finger on the screen, and the event object handed to touch handlers.

#include "base/Geometry.h"
#include "base/Ref.h"

namespace lumen {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// What made a touch: a mouse's primary button (and the driver's plain presses) or a finger on a
// touch screen. Aids that only make sense for one of them (a long press for fingers) ask.
enum class TouchSource { Mouse, Finger };

class Touch : public Ref {
 public:
  Touch(int id, Vec2 viewPoint, TouchSource source = TouchSource::Mouse);

  int getID() const { return id_; }
  TouchSource getSource() const { return source_; }
  bool isFinger() const { return source_ == TouchSource::Finger; }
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
  TouchSource source_;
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
