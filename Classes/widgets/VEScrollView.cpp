/*
 * Scrolls a row or column of cells by moving one container node that holds them. reArrange()
 * stacks the cells and measures contentExtent, and from it the scroll range follows: x runs from
 * -(content - view) to 0, y from 0 to content - view, and a short list has no range at all. While
 * dragging is set, the touch handlers move the container; on release they leave a speed and a
 * direction, and update() slides the list, springs it back and moves the bar. The owner must set
 * scrollType before the cells are stacked and before the first update, since checkType() otherwise
 * turns these steps into a logged warning.
 */
#include "VEScrollView.h"

#include <algorithm>
#include <cmath>

#include "ClipRenderer.h"
#include "NineSliceSprite.h"
#include "NodeFactory.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "core/Touch.h"

using lumen::Rect;
using lumen::Size;
using lumen::Vec2;

bool VEScrollView::barAtStart = true;

namespace {

constexpr int kBarZ = 2;
// The stretchable centre is a single pixel, so lengthening the bar repeats that pixel's row or
// column and leaves the rounded or drawn ends at their own size.
const Rect kBarInsets(5, 5, 1, 1);
// The bar's distance from the view's edge.
constexpr float kBarMargin = 6;

// Rounds toward zero, so 30.9 gives 30 and -30.9 gives -30. The vertical extent is measured
// downward as a negative number and comes out the same size as a horizontal one.
float truncated(float v) {
  return std::trunc(v);
}

Rect localViewRect(const Size& view) {
  return Rect(-view.width / 2, -view.height / 2, view.width, view.height);
}

}  // namespace

VEScrollView* VEScrollView::create() {
  auto* view = new VEScrollView();
  if (!view->init()) {
    view->release();
    return nullptr;
  }
  view->autorelease();
  return view;
}

VEScrollView::~VEScrollView() = default;

// The container has to exist before the owner calls setViewSize() or adds cells, as both use it
// without a check.
bool VEScrollView::init() {
  scrollType = 0;
  dragging = false;
  overscroll = 0;
  barRatio = 0;
  contentExtent = Size();
  // The pivot is the view's centre, which is also the widget's origin.
  setAnchorPoint(Vec2(0, 0));
  container = lumen::Node::create();
  addChild(container);
  // The container is drawn by draw(), through the clip; the ordinary traversal passes it by.
  container->setVisible(false);
  scheduleUpdate();
  touchOn = true;
  // Calls the base version on purpose: this class's own setTouchEnabled() also runs reArrange(),
  // which would log a wrong type here because scrollType is still 0.
  Layer::setTouchEnabled(true);
  return true;
}

bool VEScrollView::checkType() const {
  if (scrollType == kHorizontal || scrollType == kVertical) return true;
  LUMEN_WARN("wrong scroll type");
  return false;
}

// Moves the list back to its start vertically but does not stack the cells again. Cells already
// added keep positions worked out from the old size until the next reArrange().
void VEScrollView::setViewSize(Size size) {
  viewSize = size;
  setContentSize(size);
  container->setPositionY(0);
}

void VEScrollView::addCell(lumen::Node* cell) {
  if (!cell) return;
  container->addChild(cell);
  reArrange();
}

void VEScrollView::removeCell(lumen::Node* cell) {
  if (!cell || cell->getParent() != container) return;
  container->removeChild(cell, true);
  reArrange();
}

void VEScrollView::removeAllCells() {
  container->removeAllChildren();
}

const std::vector<lumen::Node*>& VEScrollView::getAllCells() const {
  return container->getChildren();
}

Vec2 VEScrollView::getContentOffset() const {
  return container->getPosition();
}

void VEScrollView::setContentOffset(Vec2 offset) {
  container->setPosition(offset);
  reArrange();
}

void VEScrollView::setTouchEnabled(bool on) {
  touchOn = on;
  Layer::setTouchEnabled(on);
  reArrange();
}

// Cells are placed from the view's leading edge as if the container stood at 0, and the
// container's own position is left alone. With a view 300 wide, a scale of 1 and three cells of
// 100, the cursor starts at -150, the centres land at -100, 0 and 100, and the extent is 300. Only
// the coordinate along the scroll direction is set; the other one stays as the owner chose it.
void VEScrollView::reArrange() {
  if (!checkType()) return;
  const float sx = NodeFactory::scaleX(), sy = NodeFactory::scaleY();
  if (scrollType == kHorizontal) {
    float cursor = -viewSize.width / 2;
    for (lumen::Node* cell : container->getChildren()) {
      const float width = cell->getContentSize().width * sx;
      cell->setAnchorPoint(Vec2(0.5f, 0.5f));
      cell->setPositionX(cursor + width / 2);
      cursor += width;
    }
    contentExtent = Size(std::fabs(truncated(cursor + viewSize.width / 2)), viewSize.height);
  } else {
    float cursor = viewSize.height / 2;
    for (lumen::Node* cell : container->getChildren()) {
      const float height = cell->getContentSize().height * sy;
      cell->setAnchorPoint(Vec2(0.5f, 0.5f));
      cell->setPositionY(cursor - height / 2);
      cursor -= height;
    }
    contentExtent = Size(viewSize.width, std::fabs(truncated(cursor - viewSize.height / 2)));
  }
}

void VEScrollView::makeScrollBar() {
  if (!checkType()) return;
  const bool vertical = scrollType == kVertical;
  const float view = vertical ? viewSize.height : viewSize.width;
  const float content = vertical ? contentExtent.height : contentExtent.width;
  // An empty list has no extent to divide by; it counts as fitting, and the bar is hidden.
  const float r = content > 0 ? view / content : 1;
  if (r >= 1) {
    // Everything fits: no bar.
    if (scrollBar) scrollBar->setVisible(false);
    return;
  }
  const float length = truncated(std::max(view * r, kMinBarLength));
  // A bar held at the minimum length is longer than its true share, so its travel per point of
  // scrolling is reduced. A view of 200 over a content of 800 gives r 0.25, length 50 and ratio
  // 0.25. Over 2000, r is 0.1 and the length rises from 20 to 30, so the ratio becomes 0.1 - 10 /
  // 2000 = 0.095.
  barRatio = r - (length - truncated(view * r)) / content;

  if (!scrollBar) {
    scrollBar =
        NineSliceSprite::create(vertical ? "scrollbar_vertical.png" : "scrollbar_horizontal.png", kBarInsets);
    if (!scrollBar) return;
    addChild(scrollBar, kBarZ);
    if (vertical)
      scrollBar->setPosition(viewSize.width / 2 - kBarMargin, viewSize.height / 2);
    else
      scrollBar->setPosition(-viewSize.width / 2, -viewSize.height / 2 + kBarMargin);
  }
  const Size picture = scrollBar->getContentSize();
  scrollBar->setContentSize(vertical ? Size(picture.width, length) : Size(length, picture.height));
  barSize = scrollBar->getContentSize();
  scrollBar->setVisible(true);
  // A fade from the previous drag may still be running and would go on hiding the bar. Full
  // opacity must also be back before moveBar(), which does nothing for a bar at opacity 0.
  if (scrollBar->isRunning()) {
    scrollBar->stopAllActions();
    scrollBar->setOpacity(255);
  }
  moveBar();
}

void VEScrollView::fadeScrollBar() {
  if (scrollBar) scrollBar->runAction(lumen::FadeOut::create(1.0f));
}

// Meant to be called once per frame. From 10 toward 0 the position goes 8, 6.4, 5.12 and so on;
// after 21 calls about 0.09 is left, and the next call lands. Without that last jump the position
// would creep toward the target and the spring would take far longer to come to rest.
bool VEScrollView::easing(float target) {
  if (!checkType()) return false;
  const bool vertical = scrollType == kVertical;
  const float current = vertical ? container->getPositionY() : container->getPositionX();
  const float distance = target - current;
  float next = current + 0.2f * distance;
  const bool landed = std::fabs(distance) < 0.1f;
  if (landed) next = target;
  if (vertical)
    container->setPositionY(next);
  else
    container->setPositionX(next);
  return landed;
}

lumen::Node* VEScrollView::touchCheck(Vec2 worldPoint) {
  // What the clip hides cannot be tapped.
  if (!viewBoundingBox().containsPoint(worldPoint)) return nullptr;
  const Vec2 local = container->convertToNodeSpace(worldPoint);
  const std::vector<lumen::Node*>& cells = container->getChildren();
  for (size_t i = 0; i < cells.size(); ++i) {
    lumen::Node* cell = cells[i];
    if (!cell->getBoundingBox().containsPoint(local)) continue;
    LUMEN_LOG("click node %d %p", static_cast<int>(i), static_cast<void*>(cell));
    if (tapTarget && tapCallback) {
      // Both stay alive while the receiver works, even if it takes the list down.
      lumen::RefPtr<lumen::Ref> target(tapTarget);
      lumen::RefPtr<lumen::Node> held(cell);
      // The callable is stored in this widget. The local copy keeps it alive if the receiver frees
      // the widget or sets another handler while it runs.
      auto callback = tapCallback;
      callback(cell);
    }
    return cell;
  }
  return nullptr;
}

bool VEScrollView::inSqueezedScreen() const {
  const lumen::Node* parent = getParent();
  const lumen::Node* grandparent = parent ? parent->getParent() : nullptr;
  return grandparent && grandparent->getScaleY() != 1;
}

// Raising the origin moves the whole band up without changing its height, whereas clipRect() keeps
// the bottom and lowers the top. With a view height of 400 and a scale of 1, touches count from
// -140 to 260 and cells are drawn from -200 to 140.
Rect VEScrollView::viewBoundingBox() const {
  Rect box = localViewRect(viewSize);
  // In a squeezed screen the view takes touches from a band raised by the squeeze margin.
  if (inSqueezedScreen()) box.origin.y += kSqueezeMargin * NodeFactory::scaleY();
  return nodeToWorldTransform().apply(box);
}

Rect VEScrollView::clipRect(const lumen::AffineTransform& nodeToWorld) const {
  Rect clip = localViewRect(viewSize);
  // In a squeezed screen the clip is cut short at the top by the squeeze margin.
  if (inSqueezedScreen())
    clip.size.height = std::max(0.0f, clip.size.height - kSqueezeMargin * NodeFactory::scaleY());
  return nodeToWorld.apply(clip);
}

// Drag distances are taken in the widget's space, not the container's: the container moves with
// the drag, so a point measured in it would shift under the finger.
Vec2 VEScrollView::inWidget(Vec2 worldPoint) const {
  return convertToNodeSpace(worldPoint);
}

// The frame time is not used, so sliding and springing are counted in frames. A wrong type
// unschedules the updates, and setting scrollType later does not start them again.
void VEScrollView::update(float) {
  if (!touchOn) return;
  if (!checkType()) {
    unscheduleUpdate();
    return;
  }
  if (!dragging) {
    const Vec2 p = container->getPosition();
    const Size m(std::max(contentExtent.width - viewSize.width, 0.0f),
                 std::max(contentExtent.height - viewSize.height, 0.0f));
    if (scrollType == kHorizontal) {
      // The position was read before this frame's slide, so a slide may carry the list past its
      // end. The next frame sees that, drops the speed and starts easing back.
      if (p.x > 0) {
        easing(0);
        velocity = 0;
      }
      if (p.x < -m.width) {
        easing(-m.width);
        velocity = 0;
      }
      if (velocity != 0) {
        // The speed is reduced before it is applied: a release at 5 moves the list 4, 3, 2 and 1,
        // ten points in all, then stops. Here velocity is a size without sign; direction carries
        // the sign.
        velocity = std::max(velocity - 1, 0.0f);
        container->setPositionX(container->getPositionX() + static_cast<float>(direction) * velocity);
      }
    } else {
      if (p.y < 0) {
        easing(0);
        velocity = 0;
      }
      if (p.y > m.height) {
        easing(m.height);
        velocity = 0;
      }
      if (velocity != 0) {
        velocity = std::max(velocity - 1, 0.0f);
        container->setPositionY(container->getPositionY() + static_cast<float>(direction) * velocity);
      }
    }
  }
  moveBar();
}

// The bar follows the position clamped to the range, and a pull beyond the range shrinks it
// instead. A pull of 50 in a view of 200 scales it to 0.75. Scaling works from the anchor, so the
// anchor switches to the trailing edge in the second half of the list, and the bar shrinks against
// the end being pulled.
void VEScrollView::moveBar() {
  if (!scrollBar || !scrollBar->isVisible() || scrollBar->getOpacity() == 0) return;
  const Vec2 p = container->getPosition();
  const Size m(std::max(contentExtent.width - viewSize.width, 0.0f),
               std::max(contentExtent.height - viewSize.height, 0.0f));
  if (scrollType == kHorizontal) {
    const float x = std::clamp(p.x, -m.width, 0.0f);
    if (x < -m.width / 2 && barAtStart)
      barAtStart = false;
    else if (x > -m.width / 2 && !barAtStart)
      barAtStart = true;
    // The anchor always follows the flag, which other scroll views may have changed.
    scrollBar->setAnchorPoint(barAtStart ? Vec2(0, 0.5f) : Vec2(1, 0.5f));
    // With the trailing anchor the bar's full length is added, so switching anchors does not make
    // the bar jump.
    scrollBar->setPositionX(-viewSize.width / 2 - x * barRatio + (barAtStart ? 0 : barSize.width));
    const float pull = p.x > 0 ? p.x : (p.x < -m.width ? std::fabs(p.x + m.width) : 0);
    scrollBar->setScaleX(std::max(0.0f, 1 - pull / viewSize.width));
  } else {
    const float y = std::clamp(p.y, 0.0f, m.height);
    if (y > m.height / 2 && barAtStart)
      barAtStart = false;
    else if (y < m.height / 2 && !barAtStart)
      barAtStart = true;
    scrollBar->setAnchorPoint(barAtStart ? Vec2(0.5f, 1) : Vec2(0.5f, 0));
    scrollBar->setPositionY(viewSize.height / 2 - y * barRatio - (barAtStart ? 0 : barSize.height));
    const float pull = p.y < 0 ? std::fabs(p.y) : (p.y > m.height ? p.y - m.height : 0);
    scrollBar->setScaleY(std::max(0.0f, 1 - pull / viewSize.height));
  }
}

void VEScrollView::draw(lumen::Renderer& renderer, const lumen::AffineTransform& nodeToWorld,
                        uint8_t displayedOpacity) {
  ClipRenderer clip(renderer, clipRect(nodeToWorld));
  // Visible for this one visit only. Left on, the ordinary traversal would draw the cells again
  // without the clip.
  container->setVisible(true);
  container->visit(clip, nodeToWorld, displayedOpacity);
  container->setVisible(false);
}

// A touch outside the view leaves dragging false, which makes the later phases of that touch do
// nothing. Clearing the speed stops a list that is still sliding.
void VEScrollView::touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  if (touches.empty() || !touches.front() || !touchOn) return;
  const lumen::Touch* touch = touches.front();
  if (!viewBoundingBox().containsPoint(touch->getLocation())) return;
  velocity = 0;
  overscroll = 0;
  dragging = true;
  touchStartInView = touch->getLocationInView();
  previousTouch = inWidget(touch->getLocation());
  makeScrollBar();
}

void VEScrollView::touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  if (!dragging || touches.empty() || !touches.front()) return;
  const Vec2 now = inWidget(touches.front()->getLocation());
  const Vec2 d = now - previousTouch;
  previousTouch = now;
  const Vec2 p = container->getPosition();
  if (scrollType == kHorizontal) {
    // The far end is where the last cell meets the view's edge (the start, for a short list).
    const float far = -std::max(contentExtent.width - viewSize.width, 0.0f);
    // Back inside the range the pull keeps its last value: the drag stays damped for the rest of
    // this touch.
    if (p.x > 0)
      overscroll = p.x;
    else if (p.x < far)
      overscroll = std::fabs(truncated(p.x - far));
    // In a view of 200, a pull of 50 halves the finger's movement, and at 100 the list stops
    // following. The speed keeps the undamped distance of the latest move.
    const float factor = overscroll > 0 ? 1 - 2 * overscroll / viewSize.width : 1;
    velocity = d.x;
    container->setPositionX(p.x + factor * d.x);
  } else if (scrollType == kVertical) {
    const float far = std::max(contentExtent.height - viewSize.height, 0.0f);
    if (p.y < 0)
      overscroll = std::fabs(truncated(p.y));
    else if (p.y > far)
      overscroll = p.y - far;
    const float factor = overscroll > 0 ? 1 - 2 * overscroll / viewSize.height : 1;
    velocity = d.y;
    container->setPositionY(p.y + factor * d.y);
  } else {
    checkType();
  }
}

void VEScrollView::touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  if (!dragging || touches.empty() || !touches.front()) return;
  const lumen::Touch* touch = touches.front();
  fadeScrollBar();
  if (velocity != 0) {
    // During the drag the speed is signed; update() needs its size and direction apart.
    direction = velocity > 0 ? 1 : -1;
    velocity = std::fabs(velocity);
  }
  dragging = false;
  // Comes last because the receiver may take the list down; no member is used after it.
  if (touch->getLocationInView().distance(touchStartInView) < kTapDistance) touchCheck(touch->getLocation());
}

// No slide and no tap follow a cancelled touch, but update() still springs back a list left beyond
// its end.
void VEScrollView::touchesCancelled(const std::vector<lumen::Touch*>&, lumen::Event*) {
  if (!dragging) return;
  fadeScrollBar();
  velocity = 0;
  dragging = false;
}

void VEScrollView::describe(lumen::Json& out) const {
  Layer::describe(out);
  out.set("scrollType", scrollType);
  const Vec2 offset = container->getPosition();
  out.set("contentOffset", lumen::Json(lumen::Json::Array{lumen::Json(offset.x), lumen::Json(offset.y)}));
  out.set("clipsCells", true);
}
