#include "SceneDrag.h"

#include "NodeFactory.h"
#include "gameConfig.h"
#include "scene/Node.h"

namespace {

// The drag range of the scene, design units.
constexpr float kDragLow = -41;
constexpr float kDragHigh = 45;
// A touch that moves less than this is a tap.
constexpr float kTapDistance = 10;

}  // namespace

bool SceneDrag::isTap(lumen::Vec2 start, lumen::Vec2 point) {
  return start.distance(point) < kTapDistance * NodeFactory::scaleX();
}

void SceneDrag::dragScene(lumen::Node* layer, lumen::Vec2 point, lumen::Vec2& previous) {
  if (!gameConfig::isViewScrollable() || !layer) return;
  const float low = kDragLow * NodeFactory::scaleY();
  const float high = kDragHigh * NodeFactory::scaleY();
  float y = layer->getPositionY();
  if (y >= low && y <= high) {
    y += point.y - previous.y;
    layer->setPositionY(y);
    previous = point;
  }
  if (y < low)
    layer->setPositionY(low);
  else if (y >= high)
    layer->setPositionY(high);
}
