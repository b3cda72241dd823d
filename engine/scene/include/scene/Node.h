#pragma once
// The scene-graph node: transform, visibility, opacity, children, actions and scheduling.
//
// A node's position is where its anchor point lies in its parent. Children are kept in draw order:
// sorted by z, equal z in order of arrival. Drawing visits children with z < 0, then the node, then
// the rest. A node starts paused; entering the running scene resumes its own actions and selectors,
// exiting pauses them, and removal with cleanup stops and unschedules them.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/Color.h"
#include "base/Geometry.h"
#include "base/Json.h"
#include "base/Ref.h"
#include "core/Scheduler.h"

namespace lumen {

class Action;
class Renderer;
class ShaderProgram;
class Touch;

constexpr int kNodeTagInvalid = -1;

class Node : public Ref {
 public:
  static Node* create();
  ~Node() override;

  // Transform.
  virtual void setPosition(const Vec2& position);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return position_; }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
  virtual void setAnchorPoint(const Vec2& anchor);
  const Vec2& getAnchorPoint() const { return anchor_; }
  Vec2 getAnchorPointInPoints() const;
  virtual void setScale(float scale);
  virtual void setScale(float scaleX, float scaleY);
  virtual void setScaleX(float scaleX);
  virtual void setScaleY(float scaleY);
  // The uniform scale; when x and y differ this is the x factor.
  float getScale() const;
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  // Degrees, clockwise.
  virtual void setRotation(float degrees);
  float getRotation() const { return rotation_; }
  virtual void setContentSize(const Size& size);
  const Size& getContentSize() const { return contentSize_; }
  // When set, the position names the lower-left corner and the anchor is only the pivot of scale and
  // rotation (layers and scenes work this way).
  void ignoreAnchorPointForPosition(bool ignore);
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

  // Appearance.
  virtual void setVisible(bool visible) { visible_ = visible; }
  bool isVisible() const { return visible_; }
  virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
  uint8_t getOpacity() const { return opacity_; }
  // Own opacity times the displayed opacity of the parent.
  uint8_t getDisplayedOpacity() const;
  virtual void setColor(const Color3B& color) { color_ = color; }
  const Color3B& getColor() const { return color_; }
  // The program nodes that draw use; null means the renderer's default. Not owned.
  void setShaderProgram(ShaderProgram* program) { shaderProgram_ = program; }
  ShaderProgram* getShaderProgram() const { return shaderProgram_; }

  // Identity and order.
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }
  // Moves the node within its parent's draw order (it goes last among its new z).
  void setZOrder(int z);
  int getZOrder() const { return zOrder_; }
  uint64_t getOrderOfArrival() const { return orderOfArrival_; }
  void setUserData(void* data) { userData_ = data; }
  void* getUserData() const { return userData_; }
  void setUserObject(Ref* object) { userObject_ = object; }
  Ref* getUserObject() const { return userObject_.get(); }

  // Children. A child that already has a parent is refused with an assertion.
  virtual void addChild(Node* child);
  virtual void addChild(Node* child, int z);
  virtual void addChild(Node* child, int z, int tag);
  Node* getChildByTag(int tag) const;
  const std::vector<Node*>& getChildren() const { return children_; }
  size_t getChildrenCount() const { return children_.size(); }
  Node* getParent() const { return parent_; }
  void removeFromParent() { removeFromParentAndCleanup(true); }
  void removeFromParentAndCleanup(bool cleanup);
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  // Re-sorts one child under a new z (same as child->setZOrder(z)).
  void reorderChild(Node* child, int z);

  // Geometry in other spaces.
  Rect getBoundingBox() const;
  // Content rectangle in world (design) coordinates: the box of its transformed corners.
  Rect getWorldBoundingBox() const;
  const AffineTransform& nodeToParentTransform() const;
  AffineTransform parentToNodeTransform() const { return nodeToParentTransform().invert(); }
  AffineTransform nodeToWorldTransform() const;
  AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().invert(); }
  Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
  // Relative to the anchor point instead of the lower-left corner.
  Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
  Vec2 convertTouchToNodeSpace(const Touch* touch) const;

  // Life cycle. Overrides must call the base version.
  bool isRunning() const { return running_; }
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExitTransitionDidStart();
  virtual void onExit();
  // Stops all actions and unschedules everything, on this node and its descendants.
  virtual void cleanup();

  // Actions.
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  // Actions not yet done, paused ones included.
  size_t numberOfRunningActions() const;

  // Scheduling. A selector scheduled again replaces the old timer.
  void scheduleUpdate() { scheduleUpdateWithPriority(0); }
  void scheduleUpdateWithPriority(int priority);
  void unscheduleUpdate();
  virtual void update(float dt) {}
  void schedule(std::function<void(float)> fn, const std::string& key, float interval = 0,
                unsigned repeat = kRepeatForever, float delay = 0);
  void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key);
  void unschedule(const std::string& key);
  bool isScheduled(const std::string& key) const;
  // Every timer and the per-frame update of this node.
  void unscheduleAllSelectors();

  // Member-function forms, keyed by the member pointer.
  template <class T>
  void schedule(void (T::*selector)(float), float interval = 0, unsigned repeat = kRepeatForever,
                float delay = 0) {
    static_assert(std::is_base_of_v<Node, T>, "selectors belong to nodes");
    schedule([this, selector](float dt) { (static_cast<T*>(this)->*selector)(dt); }, selectorKey(selector),
             interval, repeat, delay);
  }
  template <class T>
  void scheduleOnce(void (T::*selector)(float), float delay) {
    schedule(selector, 0, 0, delay);
  }
  template <class T>
  void unschedule(void (T::*selector)(float)) {
    unschedule(selectorKey(selector));
  }
  template <class T>
  bool isScheduled(void (T::*selector)(float)) const {
    return isScheduled(selectorKey(selector));
  }

  // Pause is a state of the node: its actions and selectors, present and future, wait while paused.
  void pauseSchedulerAndActions();
  void resumeSchedulerAndActions();
  bool isPaused() const { return paused_; }

  // Drawing.
  void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity);
  virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {}

  // Adds class-specific members to the node's JSON dump.
  virtual void describe(Json& out) const {}

 protected:
  Node();
  void markTransformDirty() { transformDirty_ = true; }

  template <class F>
  static std::string selectorKey(F selector) {
    std::string key = "\x01sel:";
    char bytes[sizeof(F)];
    std::memcpy(bytes, &selector, sizeof(F));
    key.append(bytes, sizeof(F));
    return key;
  }

 private:
  void insertChild(Node* child);
  void detachChild(Node* child, bool cleanup);

  Vec2 position_;
  Vec2 anchor_;
  float scaleX_ = 1, scaleY_ = 1;
  float rotation_ = 0;
  Size contentSize_;
  bool ignoreAnchor_ = false;
  bool visible_ = true;
  uint8_t opacity_ = 255;
  Color3B color_;
  ShaderProgram* shaderProgram_ = nullptr;
  int tag_ = kNodeTagInvalid;
  int zOrder_ = 0;
  uint64_t orderOfArrival_ = 0;
  void* userData_ = nullptr;
  RefPtr<Ref> userObject_;

  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  bool running_ = false;
  bool paused_ = true;

  mutable AffineTransform transform_;
  mutable bool transformDirty_ = true;
};

// The driver's JSON for a node and its subtree.
Json dumpNode(const Node* node);
// The C++ class name of an object without namespaces ("Sprite", "MainPlayarea").
std::string className(const Ref& object);

}  // namespace lumen
