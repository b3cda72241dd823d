#include "SceneDrag.h"

#include <algorithm>
#include <cmath>

#include "NodeFactory.h"
#include "core/Director.h"
#include "core/TouchDispatcher.h"
#include "gameConfig.h"
#include "scene/Node.h"

namespace {

// The drag range of the scene, design units.
constexpr float kDragLow = -41;
constexpr float kDragHigh = 45;
// A touch that moves less than this is a tap.
constexpr float kTapDistance = 10;
// The eased zoom covers this share of what is left per 1/60 s frame, and is there once this close.
constexpr float kEaseShare = 0.25f;
constexpr float kEaseDone = 0.002f;
// Fingers closer than this give no pinch distance to compare against.
constexpr float kLeastPinch = 8;

lumen::Vec2 midpoint(lumen::Vec2 a, lumen::Vec2 b) {
  return lumen::Vec2((a.x + b.x) / 2, (a.y + b.y) / 2);
}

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

// The zoom ----------------------------------------------------------------------------------------

lumen::Node* SceneDrag::createZoomNode(lumen::Node& playarea, lumen::Size view) {
  zoom_ = lumen::Node::create();
  zoom_->setAnchorPoint(lumen::Vec2(0, 0));
  zoom_->setContentSize(view);
  zoom_->setPosition(0, 0);
  view_ = view;
  playarea.addChild(zoom_);
  return zoom_;
}

float SceneDrag::zoom() const {
  return zoom_ ? zoom_->getScaleX() : 1;
}

bool SceneDrag::isZoomed() const {
  return zoom() > kMinZoom + kEaseDone;
}

lumen::Rect SceneDrag::visibleRect() const {
  if (!zoom_) return lumen::Rect(0, 0, view_.width, view_.height);
  const float z = zoom();
  const lumen::Vec2 p = zoom_->getPosition();
  return lumen::Rect(-p.x / z, -p.y / z, view_.width / z, view_.height / z);
}

lumen::Vec2 SceneDrag::held(lumen::Vec2 position, float zoom) const {
  // The view covers the window: at 1x the node stands at the origin, zoomed it may move by what the
  // enlarged scene overhangs.
  const float lowX = view_.width * (1 - zoom), lowY = view_.height * (1 - zoom);
  return lumen::Vec2(std::clamp(position.x, std::min(lowX, 0.0f), 0.0f),
                     std::clamp(position.y, std::min(lowY, 0.0f), 0.0f));
}

void SceneDrag::show(float zoom, lumen::Vec2 scenePoint, lumen::Vec2 point) {
  if (!zoom_) return;
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  zoom_->setScale(zoom);
  zoom_->setPosition(held(point - scenePoint * zoom, zoom));
}

void SceneDrag::aimZoom(float factor, lumen::Vec2 pivot) {
  if (!zoom_ || !std::isfinite(factor) || factor <= 0) return;
  if (!easing_) aim_ = zoom();
  aim_ = std::clamp(aim_ * factor, kMinZoom, kMaxZoom);
  aimPivot_ = pivot;
  // The pivot is in the play area's space, the zoom node's parent space.
  aimScenePoint_ = (pivot - zoom_->getPosition()) * (1 / zoom());
  easing_ = true;
}

bool SceneDrag::ease(float dt) {
  if (!zoom_ || !easing_) return false;
  const float now = zoom();
  const float share = 1 - std::pow(1 - kEaseShare, std::max(dt, 0.0f) * 60);
  float next = now + (aim_ - now) * share;
  if (std::fabs(aim_ - next) < kEaseDone) {
    next = aim_;
    easing_ = false;
  }
  show(next, aimScenePoint_, aimPivot_);
  return easing_;
}

void SceneDrag::pan(lumen::Vec2 delta) {
  if (!zoom_) return;
  zoom_->setPosition(held(zoom_->getPosition() + delta, zoom()));
}

void SceneDrag::keepInView(lumen::Vec2 point, float margin) {
  if (!zoom_ || !isZoomed()) return;
  lumen::Vec2 shift;
  if (point.x < margin) shift.x = margin - point.x;
  if (point.x > view_.width - margin) shift.x = view_.width - margin - point.x;
  if (point.y < margin) shift.y = margin - point.y;
  if (point.y > view_.height - margin) shift.y = view_.height - margin - point.y;
  pan(shift);
}

// The pinch ---------------------------------------------------------------------------------------

void SceneDrag::fingerDown(lumen::Touch* touch, lumen::Vec2 point) {
  if (!touch) return;
  const lumen::TouchDispatcher* touches = lumen::Director::getInstance().getTouchDispatcher();
  for (auto it = fingers_.begin(); it != fingers_.end();)
    it = touches && !touches->isTouchActive(it->second.touch.get()) ? fingers_.erase(it) : std::next(it);
  if (fingers_.empty()) gesture_ = armed_ = false;
  fingers_[touch->getID()] = Finger{touch, point};
  if (fingers_.size() >= 2 && zoom_) armPinch();
}

void SceneDrag::armPinch() {
  armed_ = true;
  const lumen::Vec2 a = fingers_.begin()->second.point, b = std::next(fingers_.begin())->second.point;
  pinchZoom_ = zoom();
  pinchDistance_ = a.distance(b);
  pinchMiddle_ = midpoint(a, b);
  pinchScenePoint_ = (pinchMiddle_ - zoom_->getPosition()) * (1 / pinchZoom_);
}

bool SceneDrag::fingerMoved(int id, lumen::Vec2 point) {
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return gesture_;
  it->second.point = point;
  if (!armed_ || fingers_.size() < 2 || !zoom_) return gesture_;
  const lumen::Vec2 a = fingers_.begin()->second.point, b = std::next(fingers_.begin())->second.point;
  const float distance = a.distance(b);
  if (!gesture_) {
    // Fingers that stay as they were are two touches, not yet a pinch.
    const float start = kTapDistance * NodeFactory::scaleX();
    if (std::fabs(distance - pinchDistance_) < start && midpoint(a, b).distance(pinchMiddle_) < start)
      return false;
    gesture_ = true;
    easing_ = false;
  }
  const float zoom = pinchDistance_ >= kLeastPinch && distance >= kLeastPinch
                         ? pinchZoom_ * distance / pinchDistance_
                         : zoom_->getScaleX();
  show(zoom, pinchScenePoint_, midpoint(a, b));
  return true;
}

void SceneDrag::fingerUp(int id) {
  fingers_.erase(id);
  if (fingers_.empty()) {
    gesture_ = armed_ = false;
    return;
  }
  // A third finger lifted: the two left pinch on from where they are.
  if (fingers_.size() >= 2 && zoom_)
    armPinch();
  else
    armed_ = false;
}

void SceneDrag::forgetFingers() {
  fingers_.clear();
  gesture_ = armed_ = false;
}
