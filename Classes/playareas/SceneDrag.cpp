/*
 * Turns touch phases into a tap test and a vertical drag of the object layer; began must come
 * first, as both measure from its point.
 */
#include "SceneDrag.h"

#include "NodeFactory.h"
#include "PlayareaFrame.h"
#include "gameConfig.h"

namespace {

// The drag range of the scene, design units.
constexpr float kDragLow = -41;
constexpr float kDragHigh = 45;
// A touch that moves less than this is a tap.
constexpr float kTapDistance = 10;

}  // namespace

void SceneDrag::store(lumen::Vec2 location) {
  location_ = location;
  point_ = frame_.convertToNodeSpace(location_);
}

void SceneDrag::began(lumen::Vec2 location) {
  store(location);
  start_ = point_;
  previous_ = point_;
}

void SceneDrag::moved(lumen::Vec2 location) {
  store(location);
}

void SceneDrag::ended(lumen::Vec2 location) {
  store(location);
}

void SceneDrag::dragScene() {
  lumen::Layer* layer = frame_.objectLayer();
  if (!gameConfig::isViewScrollable() || !layer) return;
  const float low = kDragLow * NodeFactory::scaleY();
  const float high = kDragHigh * NodeFactory::scaleY();
  float y = layer->getPositionY();
  if (y >= low && y <= high) {
    // Only the movement since the last step is added. At scale 1, a layer at 40 dragged up by 10
    // reaches 50 and is set back to 45.
    y += point_.y - previous_.y;
    layer->setPositionY(y);
    previous_ = point_;
  }
  if (y < low)
    layer->setPositionY(low);
  else if (y >= high)
    layer->setPositionY(high);
}

bool SceneDrag::isTap() const {
  // The straight distance from the start counts, so a finger that wanders and returns is still a
  // tap.
  return start_.distance(point_) < kTapDistance * NodeFactory::scaleX();
}
