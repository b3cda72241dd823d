/*
 * Turns the global ScalePixels into an anchor and a vertical scale for a node, either at once or
 * as an animation; both paths clear IsScaleWithAnimation, so one pending change is served once.
 */
#include "ViewSqueeze.h"

#include <cmath>

#include "Globals.h"
#include "action/Actions.h"
#include "scene/Node.h"

using lumen::Vec2;

namespace {

constexpr float kSqueezeSeconds = 0.5f;

// Shrinks towards the top edge, or towards the bottom edge for a negative value.
Vec2 squeezeAnchor(float pixels) {
  return pixels >= 0 ? Vec2(0.5f, 1) : Vec2(0.5f, 0);
}
// The sign picks just the edge: -80 gives 0.8 anchored at the bottom, and 0 flattens the node
// completely.
float squeezeScale(float pixels) {
  return std::fabs(pixels) / 100;
}

}  // namespace

namespace ViewSqueeze {

void apply(lumen::Node* node) {
  const float pixels = ScalePixels.load();
  node->setAnchorPoint(squeezeAnchor(pixels));
  node->setScaleY(squeezeScale(pixels));
  IsScaleWithAnimation = false;
}

void animatePending(lumen::Node* node) {
  if (!IsScaleWithAnimation.load()) return;
  const float pixels = ScalePixels.load();
  node->setAnchorPoint(squeezeAnchor(pixels));
  node->runAction(lumen::ScaleTo::create(kSqueezeSeconds, node->getScaleX(), squeezeScale(pixels)));
  IsScaleWithAnimation = false;
}

}  // namespace ViewSqueeze
