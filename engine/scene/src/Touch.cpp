/*
 * Holds one touch's start, previous and current points in view coordinates, converting them
 * through the Director at each read.
 */
#include "core/Touch.h"

#include "core/Director.h"

namespace lumen {

Touch::Touch(int id, Vec2 viewPoint, TouchSource source)
    : id_(id), source_(source), start_(viewPoint), previous_(viewPoint), point_(viewPoint) {}

Vec2 Touch::getLocation() const {
  return Director::getInstance().convertToGL(point_);
}
Vec2 Touch::getPreviousLocation() const {
  return Director::getInstance().convertToGL(previous_);
}
Vec2 Touch::getStartLocation() const {
  return Director::getInstance().convertToGL(start_);
}

// Only one step back is kept; start_ never changes here.
void Touch::moveTo(Vec2 viewPoint) {
  previous_ = point_;
  point_ = viewPoint;
}

}  // namespace lumen
