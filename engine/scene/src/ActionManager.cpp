/*
 * Runs the actions of all nodes, stepping them once per update() and dropping those that are done.
 * Each target has an entry with a list of slots, order_ keeps the targets in order of arrival, and
 * running_ holds the actions that are in a live slot. Actions may add or remove others while being
 * stepped, so removal only marks a slot, and compact() erases marked slots once no update is in
 * progress.
 */
#include "action/ActionManager.h"

#include <algorithm>

#include "base/Log.h"
#include "scene/Node.h"

namespace lumen {

namespace {

bool hasLiveSlot(const std::vector<ActionManager::Slot>& slots) {
  return std::any_of(slots.begin(), slots.end(), [](const auto& s) { return !s.removed; });
}

}  // namespace

ActionManager::~ActionManager() = default;

void ActionManager::addAction(Action* action, Node* target) {
  if (!action || !target) {
    LUMEN_ASSERT(false, "addAction needs an action and a target");
    return;
  }
  // An action has room for one target and one progress, so it may occupy only one live slot at a
  // time.
  if (running_.count(action)) {
    LUMEN_ASSERT(false, "action is already running");
    return;
  }
  auto [it, inserted] = entries_.try_emplace(target);
  if (inserted) order_.push_back(target);
  Slot slot;
  slot.action = action;
  // Actions added during an update wait for the next one, so they do not get a frame time that
  // passed before they started.
  slot.fresh = updating_;
  it->second.slots.push_back(std::move(slot));
  running_.insert(action);
  // Started last, when the slot is already registered and calls back into the manager find it.
  action->startWithTarget(target);
}

void ActionManager::removeSlot(Slot& slot) {
  if (slot.removed) return;
  // Marked before stop(), so a nested removal of the same action returns at once. The slot must
  // not be used after stop(), which may change the list.
  slot.removed = true;
  running_.erase(slot.action.get());
  // An action that was already stopped has no target and is not stopped again.
  if (slot.action->getTarget()) slot.action->stop();
}

void ActionManager::removeAction(Action* action) {
  if (!action || !running_.count(action)) return;
  auto it = entries_.find(action->getOriginalTarget());
  if (it == entries_.end()) return;
  for (auto& slot : it->second.slots) {
    if (slot.action.get() == action && !slot.removed) {
      // Keeps the action alive through its own stop(), even if a nested call erases the slot.
      RefPtr<Action> hold(action);
      removeSlot(slot);
      break;
    }
  }
  compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  auto it = entries_.find(target);
  if (it == entries_.end()) return;
  for (size_t i = 0; i < it->second.slots.size(); ++i) {
    auto& slot = it->second.slots[i];
    if (!slot.removed && slot.action->getTag() == tag) {
      RefPtr<Action> hold(slot.action);
      removeSlot(it->second.slots[i]);
      break;
    }
  }
  compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  auto it = entries_.find(target);
  if (it == entries_.end()) return;
  // stop() of one action may not add or remove others here, but take no chances: index, not iterator.
  for (size_t i = 0; i < it->second.slots.size(); ++i) {
    RefPtr<Action> hold(it->second.slots[i].action);
    removeSlot(it->second.slots[i]);
  }
  compact();
}

void ActionManager::removeAllActions() {
  // A copy, because each removal can shrink order_.
  std::vector<Node*> targets = order_;
  for (Node* target : targets) removeAllActionsFromTarget(target);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  auto it = entries_.find(target);
  if (it == entries_.end()) return nullptr;
  for (const auto& slot : it->second.slots)
    if (!slot.removed && slot.action->getTag() == tag) return slot.action.get();
  return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
  auto it = entries_.find(target);
  if (it == entries_.end()) return 0;
  // An action that is done but not yet removed is not counted here, while totalActionCount() still
  // includes it.
  return std::count_if(it->second.slots.begin(), it->second.slots.end(),
                       [](const auto& s) { return !s.removed && !s.action->isDone(); });
}

size_t ActionManager::totalActionCount() const {
  return running_.size();
}

void ActionManager::compact() {
  // update() holds indices and a reference into these containers, so erasing waits until it calls
  // this at its end.
  if (updating_) return;
  // Releasing an action may release a node whose destructor comes back here, so the actions are
  // let go only after the bookkeeping is consistent again.
  std::vector<RefPtr<Action>> released;
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto& slots = it->second.slots;
    for (auto& slot : slots)
      if (slot.removed) released.push_back(std::move(slot.action));
    std::erase_if(slots, [](const auto& s) { return s.removed; });
    it = slots.empty() ? entries_.erase(it) : std::next(it);
  }
  std::erase_if(order_, [this](Node* n) { return !entries_.count(n); });
}

void ActionManager::update(float dt) {
  updating_ = true;
  // Targets added from now on go to the end of order_ and are first visited in the next update.
  const size_t targets = order_.size();
  for (size_t i = 0; i < targets; ++i) {
    Node* target = order_[i];
    auto found = entries_.find(target);
    // A target whose actions are all gone may already be destroyed: do not touch it.
    if (found == entries_.end() || !hasLiveSlot(found->second.slots)) continue;
    if (target->isPaused()) continue;
    // An action may remove the node from the scene and drop its last other reference.
    RefPtr<Node> hold(target);
    // Elements of the map stay where they are while nothing is erased (erasing waits for the end).
    Entry& entry = found->second;
    for (size_t k = 0; k < entry.slots.size(); ++k) {
      if (entry.slots[k].removed || entry.slots[k].fresh) continue;
      // Checked before each action, since the previous one may have paused the node; the rest then
      // wait too.
      if (target->isPaused()) break;
      RefPtr<Action> action = entry.slots[k].action;
      action->step(dt);
      Slot& slot = entry.slots[k];  // the vector may have grown during the step
      if (!slot.removed && action->isDone()) removeSlot(slot);
    }
  }
  // Has to be reset before compact(), which does nothing while it is set.
  updating_ = false;
  for (auto& [target, entry] : entries_)
    for (auto& slot : entry.slots) slot.fresh = false;
  compact();
}

}  // namespace lumen
