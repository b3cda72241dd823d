/*
 * Follows active touches by id and passes each phase to the registered delegates. Targeted
 * handlers are asked first, in priority order, and get later phases only for touches they claimed;
 * standard handlers get whatever was not swallowed. handleTouch owns the touch's life in touches_,
 * and deliver does the calling. While a delivery runs, changes to the handlers wait in pending_
 * and are applied when the outermost delivery ends.
 */
#include "core/TouchDispatcher.h"

#include <algorithm>

namespace lumen {

struct TouchDispatcher::Handler {
  TargetedTouchDelegate* targeted = nullptr;
  StandardTouchDelegate* standard = nullptr;
  // Keeps the delegate alive while registered, if it is a Ref. For others this is null, and their
  // owner must remove them before destroying them.
  RefPtr<Ref> holder;
  int priority = 0;
  bool swallows = false;
  uint64_t order = 0;
  // Compared by address only, so a finished touch has to be taken out before its address can be
  // reused.
  std::vector<Touch*> claimed;

  const void* id() const { return targeted ? static_cast<const void*>(targeted) : standard; }
  // With multiple inheritance the delegate and Ref parts of one object can have different
  // addresses, so either is accepted. The null test keeps a null argument from matching an empty
  // holder.
  bool matches(const void* p) const { return p && (p == id() || p == holder.get()); }
};

TouchDispatcher::TouchDispatcher() = default;
TouchDispatcher::~TouchDispatcher() {
  clear();
}

void TouchDispatcher::addTargetedDelegate(TargetedTouchDelegate* delegate, int priority,
                                          bool swallowsTouches) {
  if (!delegate) return;
  auto h = std::make_shared<Handler>();
  h->targeted = delegate;
  h->holder = dynamic_cast<Ref*>(delegate);
  h->priority = priority;
  h->swallows = swallowsTouches;
  requestChange({true, std::move(h)});
}

void TouchDispatcher::addStandardDelegate(StandardTouchDelegate* delegate, int priority) {
  if (!delegate) return;
  auto h = std::make_shared<Handler>();
  h->standard = delegate;
  h->holder = dynamic_cast<Ref*>(delegate);
  h->priority = priority;
  requestChange({true, std::move(h)});
}

void TouchDispatcher::removeDelegate(TargetedTouchDelegate* delegate) {
  if (!delegate) return;
  auto h = std::make_shared<Handler>();
  // Only the pointer is filled in, as applyChange finds the registered handler by id.
  h->targeted = delegate;
  requestChange({false, std::move(h)});
}

void TouchDispatcher::removeDelegate(StandardTouchDelegate* delegate) {
  if (!delegate) return;
  auto h = std::make_shared<Handler>();
  h->standard = delegate;
  requestChange({false, std::move(h)});
}

void TouchDispatcher::removeAllDelegates() {
  if (delivering_ > 0) {
    for (auto* list : {&targeted_, &standard_})
      for (const auto& h : *list) pending_.push_back({false, h});
    return;
  }
  std::vector<HandlerPtr> oldTargeted, oldStandard;
  // Swapped out first, so a delegate destroyed with these locals finds the lists already empty if
  // it calls back to unregister.
  oldTargeted.swap(targeted_);
  oldStandard.swap(standard_);
}

void TouchDispatcher::setPriority(int priority, const void* delegate) {
  // Both lists are searched because one object may be registered in each.
  for (auto* list : {&targeted_, &standard_}) {
    auto it =
        std::find_if(list->begin(), list->end(), [&](const HandlerPtr& h) { return h->matches(delegate); });
    if (it == list->end()) continue;
    HandlerPtr h = *it;
    if (delivering_ > 0) {
      // The running delivery may still be using the original, so a copy carries the new priority.
      // Removal is queued first, since applyChange ignores an add whose delegate is still listed.
      auto copy = std::make_shared<Handler>(*h);
      copy->priority = priority;
      pending_.push_back({false, h});
      pending_.push_back({true, copy});
    } else {
      list->erase(it);
      h->priority = priority;
      insertSorted(*list, h);
    }
  }
}

bool TouchDispatcher::isRegistered(const TargetedTouchDelegate* delegate) const {
  return std::any_of(targeted_.begin(), targeted_.end(),
                     [&](const HandlerPtr& h) { return h->targeted == delegate; });
}

bool TouchDispatcher::isRegistered(const StandardTouchDelegate* delegate) const {
  return std::any_of(standard_.begin(), standard_.end(),
                     [&](const HandlerPtr& h) { return h->standard == delegate; });
}

void TouchDispatcher::requestChange(Change change) {
  if (delivering_ > 0)
    pending_.push_back(std::move(change));
  else
    applyChange(change);
}

void TouchDispatcher::applyChange(const Change& change) {
  const HandlerPtr& h = change.handler;
  auto& list = h->targeted ? targeted_ : standard_;
  auto it = std::find_if(list.begin(), list.end(), [&](const HandlerPtr& e) { return e->id() == h->id(); });
  if (change.add) {
    // Adding a delegate twice keeps the first registration and its priority.
    if (it != list.end()) return;
    h->order = nextOrder_++;
    insertSorted(list, h);
  } else if (it != list.end()) {
    HandlerPtr keep = *it;  // released after it has left the list
    list.erase(it);
  }
}

void TouchDispatcher::insertSorted(std::vector<HandlerPtr>& list, HandlerPtr handler) {
  // Ascending priority; among equals the most recently registered first.
  auto before = [](const HandlerPtr& a, const HandlerPtr& b) {
    return a->priority != b->priority ? a->priority < b->priority : a->order > b->order;
  };
  // With priorities -1, 0, 0 and 5 listed, a new handler of priority 0 goes right after -1, ahead
  // of the older zeros.
  list.insert(std::upper_bound(list.begin(), list.end(), handler, before), std::move(handler));
}

void TouchDispatcher::handleTouch(TouchPhase phase, int id, Vec2 viewPoint, TouchSource source) {
  auto it = touches_.find(id);
  if (phase == TouchPhase::Began) {
    // An id that begins again while active has its old touch cancelled first, so handlers that
    // claimed it see an end.
    if (it != touches_.end()) handleTouch(TouchPhase::Cancelled, id, it->second->getLocationInView());
    // The touch is not recorded, so its later moves and its end are ignored too, even if
    // dispatching is back on by then.
    if (!dispatchEvents_) return;
    RefPtr<Touch> touch = makeRef<Touch>(id, viewPoint, source);
    touches_[id] = touch;
    deliver(phase, touch.get());
    return;
  }
  if (it == touches_.end()) return;
  RefPtr<Touch> touch = it->second;
  // A repeated position leaves the previous point as it was, though the phase is still delivered.
  if (touch->getLocationInView() != viewPoint) touch->moveTo(viewPoint);
  const bool finished = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
  // Erased before delivery, so the callbacks no longer find it active and cannot cancel it again;
  // the local reference keeps it alive until they return.
  if (finished) touches_.erase(id);
  if (dispatchEvents_) {
    deliver(phase, touch.get());
  } else if (finished) {
    // An end that is not delivered (during a transition) must not leave the touch among a
    // handler's claims: a later touch could reuse its address and reach the wrong handler.
    for (const HandlerPtr& h : targeted_) std::erase(h->claimed, touch.get());
  }
}

bool TouchDispatcher::isTouchActive(const Touch* touch) const {
  return std::any_of(touches_.begin(), touches_.end(),
                     [touch](const auto& e) { return e.second.get() == touch; });
}

void TouchDispatcher::cancelAllTouches() {
  // The ids are copied because each cancel erases from touches_, and each is looked up again as a
  // callback may have ended others.
  std::vector<int> ids;
  for (const auto& [id, touch] : touches_) ids.push_back(id);
  for (int id : ids) {
    auto it = touches_.find(id);
    if (it != touches_.end()) handleTouch(TouchPhase::Cancelled, id, it->second->getLocationInView());
  }
}

void TouchDispatcher::clear() {
  // The members are emptied before anything is released, so destructors that call back see an
  // empty dispatcher.
  std::vector<HandlerPtr> oldTargeted, oldStandard;
  std::vector<Change> oldPending;
  std::map<int, RefPtr<Touch>> oldTouches;
  oldTargeted.swap(targeted_);
  oldStandard.swap(standard_);
  oldPending.swap(pending_);
  oldTouches.swap(touches_);
}

void TouchDispatcher::deliver(TouchPhase phase, Touch* touch) {
  // A count, not a flag: a callback may start another delivery, and the inner one must not apply
  // pending changes while the outer still runs.
  ++delivering_;
  Event event(phase);
  bool swallowed = false;

  // Snapshots: every handler stays registered (and alive) for the whole delivery.
  std::vector<HandlerPtr> targeted = targeted_;
  for (const HandlerPtr& h : targeted) {
    if (phase == TouchPhase::Began) {
      // Returning true claims the touch. Without swallowing, further handlers may claim it as
      // well; a swallowing claim ends the search and also keeps the touch from the standard
      // handlers.
      if (h->targeted->touchBegan(touch, &event)) {
        h->claimed.push_back(touch);
        if (h->swallows) {
          swallowed = true;
          break;
        }
      }
      continue;
    }
    auto claim = std::find(h->claimed.begin(), h->claimed.end(), touch);
    if (claim == h->claimed.end()) continue;
    // The claim goes before the callback runs, as the callback may start deliveries that change
    // this vector and invalidate the iterator.
    if (phase != TouchPhase::Moved) h->claimed.erase(claim);
    switch (phase) {
      case TouchPhase::Moved:
        h->targeted->touchMoved(touch, &event);
        break;
      case TouchPhase::Ended:
        h->targeted->touchEnded(touch, &event);
        break;
      default:
        h->targeted->touchCancelled(touch, &event);
        break;
    }
    if (h->swallows) {
      swallowed = true;
      break;
    }
  }

  if (!swallowed) {
    std::vector<HandlerPtr> standard = standard_;
    std::vector<Touch*> set{touch};
    for (const HandlerPtr& h : standard) {
      switch (phase) {
        case TouchPhase::Began:
          h->standard->touchesBegan(set, &event);
          break;
        case TouchPhase::Moved:
          h->standard->touchesMoved(set, &event);
          break;
        case TouchPhase::Ended:
          h->standard->touchesEnded(set, &event);
          break;
        case TouchPhase::Cancelled:
          h->standard->touchesCancelled(set, &event);
          break;
      }
    }
  }

  if (--delivering_ == 0) {
    std::vector<Change> changes;
    // Applied in the order requested, from a local list: releasing a delegate may bring new
    // requests, which now take effect directly.
    changes.swap(pending_);
    for (const Change& c : changes) applyChange(c);
  }
}

}  // namespace lumen
