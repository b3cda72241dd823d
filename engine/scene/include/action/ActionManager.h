#pragma once
// Steps every running action once per frame. Actions of a paused node wait; a target is retained
// while its actions step, so a call-back may remove its own node. Actions added during the update
// first step in the next frame.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "action/Action.h"

namespace lumen {

class ActionManager : public Ref {
 public:
  ActionManager() = default;
  ~ActionManager() override;

  // Starts the action on the target. An action already running somewhere is refused (asserted).
  void addAction(Action* action, Node* target);
  void removeAction(Action* action);
  void removeActionByTag(int tag, Node* target);
  void removeAllActionsFromTarget(Node* target);
  void removeAllActions();
  Action* getActionByTag(int tag, const Node* target) const;
  // Actions on the target not yet done, paused ones included.
  size_t numberOfRunningActionsInTarget(const Node* target) const;
  size_t totalActionCount() const;

  void update(float dt);

  struct Slot {
    RefPtr<Action> action;
    bool fresh = false;  // added during this update: first steps in the next frame
    bool removed = false;
  };

 private:
  struct Entry {
    std::vector<Slot> slots;
  };
  void removeSlot(Slot& slot);
  void compact();

  std::unordered_map<const Node*, Entry> entries_;
  std::vector<Node*> order_;  // targets in the order their first action arrived
  std::unordered_set<const Action*> running_;
  bool updating_ = false;
};

}  // namespace lumen
