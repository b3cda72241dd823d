#pragma once
// Delivers touches to targeted handlers (one touch at a time, with priority and swallowing) and then
// to standard handlers (the remaining touches as a set).
//
// Order: ascending priority; among equal priorities the handler registered most recently comes first.
// A targeted handler that returns true from touchBegan claims the touch and gets its moves and its
// end; if it swallows, later handlers (targeted and standard) do not see that touch.
// Registrations hold a reference to the handler object (when it is a Ref). Each delivery works on a
// snapshot that keeps every handler alive until it ends; registrations and removals made during a
// delivery take effect after it.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/Ref.h"
#include "core/Touch.h"

namespace lumen {

class TargetedTouchDelegate {
 public:
  virtual ~TargetedTouchDelegate() = default;
  // Returns true to claim the touch.
  virtual bool touchBegan(Touch* touch, Event* event) { return false; }
  virtual void touchMoved(Touch* touch, Event* event) {}
  virtual void touchEnded(Touch* touch, Event* event) {}
  virtual void touchCancelled(Touch* touch, Event* event) {}
};

class StandardTouchDelegate {
 public:
  virtual ~StandardTouchDelegate() = default;
  virtual void touchesBegan(const std::vector<Touch*>& touches, Event* event) {}
  virtual void touchesMoved(const std::vector<Touch*>& touches, Event* event) {}
  virtual void touchesEnded(const std::vector<Touch*>& touches, Event* event) {}
  virtual void touchesCancelled(const std::vector<Touch*>& touches, Event* event) {}
};

class TouchDispatcher {
 public:
  TouchDispatcher();
  ~TouchDispatcher();
  TouchDispatcher(const TouchDispatcher&) = delete;
  TouchDispatcher& operator=(const TouchDispatcher&) = delete;

  // Registering a handler that is already registered (of the same kind) changes nothing.
  void addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallowsTouches);
  void addStandardDelegate(StandardTouchDelegate* delegate, int priority);
  void removeDelegate(TargetedTouchDelegate* delegate);
  void removeDelegate(StandardTouchDelegate* delegate);
  void removeAllDelegates();
  // Changes the priority of a registered handler of either kind.
  void setPriority(int priority, const void* delegate);

  bool isRegistered(const TargetedTouchDelegate* delegate) const;
  bool isRegistered(const StandardTouchDelegate* delegate) const;
  size_t targetedCount() const { return targeted_.size(); }
  size_t standardCount() const { return standard_.size(); }

  // While off (a scene transition runs), touches are dropped.
  void setDispatchEvents(bool on) { dispatchEvents_ = on; }
  bool isDispatchEvents() const { return dispatchEvents_; }

  // Delivers one phase of one touch, given in window pixels. A touch that begins with the id of a
  // touch still down cancels the old one first; moves and ends of unknown ids are ignored.
  // `source` matters only when a touch begins; its moves and end keep the source it began with.
  void handleTouch(TouchPhase phase, int id, Vec2 viewPoint, TouchSource source = TouchSource::Mouse);
  // Whether the touch is still down (began and not yet ended or cancelled).
  bool isTouchActive(const Touch* touch) const;
  // Cancels every touch still down (on reset or when the window loses focus).
  void cancelAllTouches();
  // Forgets every touch and handler without calling anyone.
  void clear();

 private:
  struct Handler;
  using HandlerPtr = std::shared_ptr<Handler>;
  struct Change {
    bool add;
    HandlerPtr handler;
  };

  void deliver(TouchPhase phase, Touch* touch);
  void applyChange(const Change& change);
  void insertSorted(std::vector<HandlerPtr>& list, HandlerPtr handler);
  void requestChange(Change change);

  std::vector<HandlerPtr> targeted_;
  std::vector<HandlerPtr> standard_;
  std::vector<Change> pending_;
  std::map<int, RefPtr<Touch>> touches_;
  uint64_t nextOrder_ = 0;
  int delivering_ = 0;
  bool dispatchEvents_ = true;
};

}  // namespace lumen
