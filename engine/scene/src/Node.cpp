/*
 * Maintains a tree of nodes with their geometry, drawing order and lifecycle, and ties each node
 * to the scheduler and action manager. A parent owns one reference to each child and keeps
 * children_ sorted by z, then by arrival, which drawing depends on; enter, exit and cleanup walk a
 * copy in arrival order instead. Geometry setters only mark the local transform stale, and it is
 * rebuilt when next read. Adding to a running parent enters the child at once, and detaching exits
 * it before the link is cut.
 */
#include "scene/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <typeinfo>

#include "action/Action.h"
#include "action/ActionManager.h"
#include "base/Log.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "core/Touch.h"

namespace lumen {

namespace {

// One counter serves all nodes, so a higher number means added or reordered later, whichever
// parent is involved.
uint64_t nextArrival = 0;

Scheduler& scheduler() {
  return *Director::getInstance().getScheduler();
}
ActionManager& actions() {
  return *Director::getInstance().getActionManager();
}

// 255 stands for full strength and the result rounds down: 128 with 128 gives 16384 / 255 = 64.
// The product is computed as int, so it cannot overflow eight bits.
uint8_t multiplyOpacity(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>(a * b / 255);
}

// Children in the order they were added (entering and exiting go this way), each held alive.
std::vector<RefPtr<Node>> inArrivalOrder(const std::vector<Node*>& children) {
  // Handlers may add or remove children during a walk, which would upset iteration over the live
  // list. Callers test parent_ again for each child, as it may have left in the meantime.
  std::vector<RefPtr<Node>> list(children.begin(), children.end());
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a->getOrderOfArrival() < b->getOrderOfArrival();
  });
  return list;
}

}  // namespace

Node::Node() = default;

Node* Node::create() {
  auto* node = new Node();
  node->autorelease();
  return node;
}

// Actions and timers go first, because the scheduled update captures a bare this pointer. Parent
// links are cut before the release, so a child held elsewhere does not keep pointing at a
// destroyed parent. The children get no exit or cleanup calls here.
Node::~Node() {
  actions().removeAllActionsFromTarget(this);
  scheduler().unscheduleAllForTarget(this);
  std::vector<Node*> children;
  children.swap(children_);
  for (Node* child : children) {
    child->parent_ = nullptr;
    child->release();
  }
}

void Node::setPosition(const Vec2& position) {
  position_ = position;
  transformDirty_ = true;
}

void Node::setAnchorPoint(const Vec2& anchor) {
  anchor_ = anchor;
  transformDirty_ = true;
}

Vec2 Node::getAnchorPointInPoints() const {
  return Vec2(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
}

void Node::setScale(float scale) {
  setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY) {
  scaleX_ = scaleX;
  scaleY_ = scaleY;
  transformDirty_ = true;
}

void Node::setScaleX(float scaleX) {
  setScale(scaleX, scaleY_);
}
void Node::setScaleY(float scaleY) {
  setScale(scaleX_, scaleY);
}

// Only the x factor is reported, even when the two factors differ.
float Node::getScale() const {
  return scaleX_;
}

void Node::setRotation(float degrees) {
  rotation_ = degrees;
  transformDirty_ = true;
}

void Node::setContentSize(const Size& size) {
  contentSize_ = size;
  transformDirty_ = true;
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
  ignoreAnchor_ = ignore;
  transformDirty_ = true;
}

// Climbs to the root and gives the value visit would pass to draw when the traversal starts at the
// root with full opacity.
uint8_t Node::getDisplayedOpacity() const {
  return parent_ ? multiplyOpacity(opacity_, parent_->getDisplayedOpacity()) : opacity_;
}

void Node::setZOrder(int z) {
  if (!parent_) {
    zOrder_ = z;
    return;
  }
  Node* parent = parent_;
  auto& siblings = parent->children_;
  auto it = std::find(siblings.begin(), siblings.end(), this);
  // The node is taken out before its z changes, because insertChild searches a list that must be
  // sorted. The fresh arrival number puts it last among siblings of equal z, even when z is set to
  // the value it already had.
  if (it != siblings.end()) siblings.erase(it);
  zOrder_ = z;
  orderOfArrival_ = ++nextArrival;
  parent->insertChild(this);
}

void Node::reorderChild(Node* child, int z) {
  if (child && child->parent_ == this) child->setZOrder(z);
}

void Node::addChild(Node* child) {
  if (child) addChild(child, child->zOrder_, child->tag_);
}

void Node::addChild(Node* child, int z) {
  if (child) addChild(child, z, child->tag_);
}

// The child must be without a parent, and may be neither this node nor one of its ancestors. Each
// refusal returns after the assertion, leaving the tree as it was.
void Node::addChild(Node* child, int z, int tag) {
  if (!child) {
    LUMEN_ASSERT(false, "addChild without a child");
    return;
  }
  if (child->parent_ || child == this) {
    LUMEN_ASSERT(false, "child already added to a parent");
    return;
  }
  // Only an ancestor of this node could close a loop, so climbing the parents is enough. A loop
  // would make walks such as nodeToWorldTransform endless.
  for (Node* p = parent_; p; p = p->parent_) {
    if (p == child) {
      LUMEN_ASSERT(false, "a node cannot become a child of its own descendant");
      return;
    }
  }
  child->retain();
  child->tag_ = tag;
  child->zOrder_ = z;
  child->parent_ = this;
  child->orderOfArrival_ = ++nextArrival;
  child->transformDirty_ = true;
  // zOrder_ has to be set by now, since the insertion compares it.
  insertChild(child);
  if (running_) {
    // The enter handlers may remove the child again, which drops the parent's reference; this one
    // keeps it alive for the second call.
    RefPtr<Node> hold(child);
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

void Node::insertChild(Node* child) {
  // Finds the first sibling with a greater z, so equals stay in arrival order: a new z of 0 among
  // -1, 0, 0, 2 goes in at index 3.
  auto pos = std::upper_bound(children_.begin(), children_.end(), child,
                              [](const Node* a, const Node* b) { return a->zOrder_ < b->zOrder_; });
  children_.insert(pos, child);
}

Node* Node::getChildByTag(int tag) const {
  for (Node* child : children_)
    if (child->tag_ == tag) return child;
  return nullptr;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child || child->parent_ != this) return;
  detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
  for (const RefPtr<Node>& child : inArrivalOrder(children_))
    if (child->parent_ == this) detachChild(child.get(), cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
  // Keeps the child alive through its handlers and past the release at the end. Exit and cleanup
  // run while the parent link still stands, so they can reach the parent.
  RefPtr<Node> hold(child);
  if (child->running_) {
    child->onExitTransitionDidStart();
    child->onExit();
  }
  // Without cleanup, the actions and timers of a node that was running stay registered but paused,
  // and go on when it enters again.
  if (cleanup) child->cleanup();
  // The exit handlers may already have moved it elsewhere.
  if (child->parent_ != this) return;
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
  child->parent_ = nullptr;
  child->transformDirty_ = true;
  child->release();
}

const AffineTransform& Node::nodeToParentTransform() const {
  if (!transformDirty_) return transform_;
  float x = position_.x, y = position_.y;
  Vec2 anchor = getAnchorPointInPoints();
  if (ignoreAnchor_) {
    // The anchor is added here and taken off again below, so at scale 1 without rotation the
    // position is that of the bottom-left corner.
    x += anchor.x;
    y += anchor.y;
  }
  float c = 1, s = 0;
  if (rotation_ != 0) {
    // Positive degrees turn clockwise while cos and sin count anticlockwise, hence the minus: 90
    // degrees gives s = -1 and swings the x axis downwards.
    double radians = -rotation_ * std::numbers::pi / 180.0;
    c = static_cast<float>(std::cos(radians));
    s = static_cast<float>(std::sin(radians));
  }
  // Scale and rotate about the anchor, then place the anchor at the position.
  if (anchor.x != 0 || anchor.y != 0) {
    // Takes off the scaled and rotated anchor offset. Size 100 by 50, anchor (0.5, 0.5), scale 2
    // and position (200, 100) without rotation give x = 200 - 50 * 2 = 100 and y = 100 - 25 * 2 =
    // 50.
    x += c * -anchor.x * scaleX_ + -s * -anchor.y * scaleY_;
    y += s * -anchor.x * scaleX_ + c * -anchor.y * scaleY_;
  }
  transform_ = AffineTransform::make(c * scaleX_, s * scaleX_, -s * scaleY_, c * scaleY_, x, y);
  transformDirty_ = false;
  return transform_;
}

AffineTransform Node::nodeToWorldTransform() const {
  AffineTransform t = nodeToParentTransform();
  // The local transform applies first and each parent's after it; swapping the arguments would
  // misplace nodes under a scaled or rotated parent.
  for (const Node* p = parent_; p; p = p->parent_) t = AffineTransform::concat(t, p->nodeToParentTransform());
  return t;
}

Rect Node::getBoundingBox() const {
  return nodeToParentTransform().apply(Rect(Vec2(), contentSize_));
}

Rect Node::getWorldBoundingBox() const {
  return nodeToWorldTransform().apply(Rect(Vec2(), contentSize_));
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
  return worldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
  return nodeToWorldTransform().apply(nodePoint);
}

// The AR variants measure from the anchor point instead of the bottom-left corner.
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
  return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
  return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
  return touch ? convertToNodeSpace(touch->getLocation()) : Vec2();
}

void Node::onEnter() {
  // Set before the children are walked, so a child added by a handler is entered by addChild. The
  // running_ test below then keeps a child from being entered twice.
  running_ = true;
  resumeSchedulerAndActions();
  for (const RefPtr<Node>& child : inArrivalOrder(children_))
    if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onEnterTransitionDidFinish() {
  for (const RefPtr<Node>& child : inArrivalOrder(children_))
    if (child->parent_ == this) child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
  for (const RefPtr<Node>& child : inArrivalOrder(children_))
    if (child->parent_ == this) child->onExitTransitionDidStart();
}

void Node::onExit() {
  pauseSchedulerAndActions();
  // Cleared before the walk, so a child added by an exit handler is not entered. Children that
  // have already exited are skipped.
  running_ = false;
  for (const RefPtr<Node>& child : inArrivalOrder(children_))
    if (child->parent_ == this && child->running_) child->onExit();
}

void Node::cleanup() {
  stopAllActions();
  unscheduleAllSelectors();
  for (const RefPtr<Node>& child : inArrivalOrder(children_))
    if (child->parent_ == this) child->cleanup();
}

Action* Node::runAction(Action* action) {
  if (!action) {
    LUMEN_ASSERT(false, "runAction without an action");
    return nullptr;
  }
  actions().addAction(action, this);
  return action;
}

void Node::stopAllActions() {
  actions().removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
  // An action that belongs to another node is left alone.
  if (action && action->getOriginalTarget() == this) actions().removeAction(action);
}
void Node::stopActionByTag(int tag) {
  actions().removeActionByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
  return actions().getActionByTag(tag, this);
}
size_t Node::numberOfRunningActions() const {
  return actions().numberOfRunningActionsInTarget(this);
}

// Passing paused_ makes an update scheduled on a paused node start paused;
// resumeSchedulerAndActions wakes it. The timers in schedule work the same way.
void Node::scheduleUpdateWithPriority(int priority) {
  scheduler().scheduleUpdate(
      this, priority, [this](float dt) { update(dt); }, paused_);
}

void Node::unscheduleUpdate() {
  scheduler().unscheduleUpdate(this);
}

void Node::schedule(std::function<void(float)> fn, const std::string& key, float interval, unsigned repeat,
                    float delay) {
  if (!fn) {
    LUMEN_ASSERT(false, "schedule without a function");
    return;
  }
  scheduler().schedule(this, key, std::move(fn), interval, repeat, delay, paused_);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
  schedule(std::move(fn), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) {
  scheduler().unschedule(this, key);
}

bool Node::isScheduled(const std::string& key) const {
  return scheduler().isScheduled(const_cast<Node*>(this), key);
}

void Node::unscheduleAllSelectors() {
  scheduler().unscheduleAllForTarget(this);
}

void Node::pauseSchedulerAndActions() {
  paused_ = true;
  scheduler().pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
  paused_ = false;
  scheduler().resumeTarget(this);
}

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
  if (!visible_) return;
  AffineTransform world = AffineTransform::concat(nodeToParentTransform(), parentToWorld);
  uint8_t displayed = multiplyOpacity(opacity_, parentOpacity);
  // The sorted list lets one index split the children: those with negative z are drawn beneath the
  // node, the rest over it. The count is read once, so drawing must not add or remove children.
  size_t i = 0, n = children_.size();
  for (; i < n && children_[i]->zOrder_ < 0; ++i) children_[i]->visit(renderer, world, displayed);
  draw(renderer, world, displayed);
  for (; i < n; ++i) children_[i]->visit(renderer, world, displayed);
}

std::string className(const Ref& object) {
  const char* mangled = typeid(object).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free. If it fails, the raw type
  // name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  // Drop namespaces (outside template arguments).
  int depth = 0;
  size_t cut = 0;
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    // Remembers the position after the last :: outside angle brackets, so lumen::Foo<a::B> becomes
    // Foo<a::B>.
    if (depth == 0 && name[i] == ':' && name[i + 1] == ':') cut = i + 2;
  }
  return name.substr(cut);
}

namespace {
double tidy(float v) {
  // Four decimals hide float noise, so 0.30000001 comes out as 0.3. Negative zero compares equal
  // to 0 and is replaced by plain 0.0.
  double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
  return r == 0 ? 0.0 : r;
}
Json pair(float a, float b) {
  return Json(Json::Array{Json(tidy(a)), Json(tidy(b))});
}
}  // namespace

Json dumpNode(const Node* node) {
  if (!node) return Json();
  Json j = Json::object();
  j.set("class", className(*node));
  j.set("tag", node->getTag());
  j.set("z", node->getZOrder());
  j.set("visible", node->isVisible());
  j.set("opacity", static_cast<int>(node->getOpacity()));
  j.set("position", pair(node->getPositionX(), node->getPositionY()));
  j.set("anchor", pair(node->getAnchorPoint().x, node->getAnchorPoint().y));
  j.set("scale", pair(node->getScaleX(), node->getScaleY()));
  j.set("rotation", tidy(node->getRotation()));
  j.set("size", pair(node->getContentSize().width, node->getContentSize().height));
  Rect box = node->getWorldBoundingBox();
  j.set("box", Json(Json::Array{Json(tidy(box.origin.x)), Json(tidy(box.origin.y)),
                                Json(tidy(box.size.width)), Json(tidy(box.size.height))}));
  j.set("actions", static_cast<int>(node->numberOfRunningActions()));
  j.set("paused", node->isPaused());
  // Runs after the common fields, on the same object, so a key that a subclass sets again here
  // would replace the common one.
  node->describe(j);
  Json children = Json::array();
  // Children are listed in drawing order, by z and then arrival.
  for (const Node* child : node->getChildren()) children.push(dumpNode(child));
  j.set("children", std::move(children));
  return j;
}

}  // namespace lumen
