#pragma once
// Base classes of actions: something that changes a node over time.
//
// An action is stepped by the ActionManager with the frame's time. Interval actions map their
// elapsed time to a progress value t from 0 to 1 and call update(t); time left over when an action
// inside a sequence ends goes to the next one, and a zero-length action completes in the step that
// reaches it.

#include "base/Ref.h"

namespace lumen {

class Node;

constexpr int kActionTagInvalid = -1;
// Tolerance for time comparisons, so that sixty 1/60 s steps complete a one-second action.
constexpr double kTimeEpsilon = 1e-6;

class Action : public Ref {
 public:
  // Binds the action to its target and resets it to its start.
  virtual void startWithTarget(Node* target);
  // Unbinds it; called when the action ends or is stopped.
  virtual void stop();
  virtual void step(float dt) = 0;
  // Progress 0..1 (easing may overshoot).
  virtual void update(float t) {}
  virtual bool isDone() const = 0;
  // A new, not started copy.
  virtual Action* clone() const = 0;

  Node* getTarget() const { return target_; }
  Node* getOriginalTarget() const { return originalTarget_; }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 protected:
  Action() = default;

  Node* target_ = nullptr;
  Node* originalTarget_ = nullptr;
  int tag_ = kActionTagInvalid;
};

class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return duration_; }
  void setDuration(float d) { duration_ = d; }
  FiniteTimeAction* clone() const override = 0;

 protected:
  float duration_ = 0;
};

// An action that lasts `duration` seconds.
class ActionInterval : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override;
  ActionInterval* clone() const override = 0;

  double getElapsed() const { return elapsed_; }

 protected:
  void initWithDuration(float d) { duration_ = d > 0 ? d : 0; }

  double elapsed_ = 0;
  bool started_ = false;
  bool stepped_ = false;
};

// An action that takes no time: it acts once, in the step that reaches it.
class ActionInstant : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return done_; }
  ActionInstant* clone() const override = 0;

 protected:
  bool done_ = false;
};

// Repeats an interval action until stopped. Never done.
class RepeatForever : public Action {
 public:
  static RepeatForever* create(ActionInterval* action);

  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() const override { return false; }
  RepeatForever* clone() const override;
  ActionInterval* getInnerAction() const { return inner_.get(); }

 private:
  RepeatForever() = default;
  RefPtr<ActionInterval> inner_;
};

// Changes the speed of an action by a factor.
class Speed : public Action {
 public:
  static Speed* create(Action* action, float speed);

  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() const override;
  Speed* clone() const override;
  float getSpeed() const { return speed_; }
  void setSpeed(float s) { speed_ = s; }

 private:
  Speed() = default;
  RefPtr<Action> inner_;
  float speed_ = 1;
};

}  // namespace lumen
