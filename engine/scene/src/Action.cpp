/*
 * Gives actions their life cycle: startWithTarget() binds a node, step() feeds frame time and
 * stop() unbinds it. ActionInterval turns the summed time into a fraction for update(), while
 * ActionInstant does its work in a single step. RepeatForever and Speed forward these calls to an
 * inner action, so the inner one is bound and released together with its wrapper.
 */
#include "action/Action.h"

#include <algorithm>

#include "base/Log.h"

namespace lumen {

void Action::startWithTarget(Node* target) {
  target_ = target;
  originalTarget_ = target;
}

// originalTarget_ is kept, since ActionManager still looks up a stopped action by its original
// target.
void Action::stop() {
  target_ = nullptr;
}

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0;
  started_ = true;
  stepped_ = false;
}

void ActionInterval::step(float dt) {
  stepped_ = true;
  elapsed_ += dt;
  double t = 1;
  // This is the same limit as in isDone(), so the step that finishes the action is also the one
  // that passes exactly 1.
  if (duration_ > 0 && elapsed_ < duration_ - kTimeEpsilon) t = std::max(0.0, elapsed_ / duration_);
  update(static_cast<float>(t));
}

bool ActionInterval::isDone() const {
  // Without stepped_, a zero-length action would count as done before its update() had run once.
  return stepped_ && elapsed_ >= duration_ - kTimeEpsilon;
}

void ActionInstant::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  done_ = false;
}

void ActionInstant::step(float dt) {
  done_ = true;
  update(1);
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
  if (!action) {
    LUMEN_ASSERT(false, "RepeatForever without an action");
    return nullptr;
  }
  auto* a = new RepeatForever();
  a->inner_ = action;
  a->autorelease();
  return a;
}

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  inner_->startWithTarget(target);
}

void RepeatForever::stop() {
  inner_->stop();
  Action::stop();
}

void RepeatForever::step(float dt) {
  inner_->step(dt);
  // Restart the inner action as often as this step covers it; a zero-length one runs once a frame.
  for (int laps = 0; target_ && inner_->isDone() && laps < 1000; ++laps) {
    // Time beyond the end carries into the next lap: a 1 s action at 2.5 s restarts with 1.5 s,
    // then with 0.5 s.
    double over = std::max(0.0, inner_->getElapsed() - inner_->getDuration());
    inner_->stop();
    inner_->startWithTarget(target_);
    if (inner_->getDuration() <= 0) break;
    inner_->step(static_cast<float>(over));
  }
}

RepeatForever* RepeatForever::clone() const {
  return create(inner_->clone());
}

Speed* Speed::create(Action* action, float speed) {
  if (!action) {
    LUMEN_ASSERT(false, "Speed without an action");
    return nullptr;
  }
  auto* a = new Speed();
  a->inner_ = action;
  a->speed_ = speed;
  a->autorelease();
  return a;
}

void Speed::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  inner_->startWithTarget(target);
}

void Speed::stop() {
  inner_->stop();
  Action::stop();
}

void Speed::step(float dt) {
  inner_->step(dt * speed_);
}
bool Speed::isDone() const {
  return inner_->isDone();
}
Speed* Speed::clone() const {
  return create(inner_->clone(), speed_);
}

}  // namespace lumen
