/*
 * Actions that do their work in one update() call and ignore the fraction passed to it. The target
 * is checked on each call because stop() clears it, and an update after that must leave the node
 * alone. Each clone() builds a fresh, unstarted action from the stored arguments.
 */
#include "action/ActionInstant.h"

#include "scene/Node.h"

namespace lumen {

Show* Show::create() {
  return autoreleased(new Show());
}
void Show::update(float) {
  if (target_) target_->setVisible(true);
}
Show* Show::clone() const {
  return create();
}

Hide* Hide::create() {
  return autoreleased(new Hide());
}
void Hide::update(float) {
  if (target_) target_->setVisible(false);
}
Hide* Hide::clone() const {
  return create();
}

ToggleVisibility* ToggleVisibility::create() {
  return autoreleased(new ToggleVisibility());
}
void ToggleVisibility::update(float) {
  // Every call flips the state again, so the result depends on how often update() runs.
  if (target_) target_->setVisible(!target_->isVisible());
}
ToggleVisibility* ToggleVisibility::clone() const {
  return create();
}

Place* Place::create(const Vec2& position) {
  auto* a = new Place();
  a->position_ = position;
  return autoreleased(a);
}
void Place::update(float) {
  if (target_) target_->setPosition(position_);
}
Place* Place::clone() const {
  return create(position_);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
  auto* a = new RemoveSelf();
  a->cleanup_ = cleanup;
  return autoreleased(a);
}
void RemoveSelf::update(float) {
  // Removing the node can stop this very action and clear target_, so nothing here may use the
  // target afterwards.
  if (target_) target_->removeFromParentAndCleanup(cleanup_);
}
RemoveSelf* RemoveSelf::clone() const {
  return create(cleanup_);
}

CallFunc* CallFunc::create(std::function<void()> fn) {
  auto* a = new CallFunc();
  a->fn_ = std::move(fn);
  return autoreleased(a);
}
void CallFunc::update(float) {
  if (!fn_) return;
  // A copy: the call may stop this action and drop the last reference to the function's owner.
  auto fn = fn_;
  fn();
}
CallFunc* CallFunc::clone() const {
  return create(fn_);
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
  auto* a = new CallFuncN();
  a->fn_ = std::move(fn);
  return autoreleased(a);
}
void CallFuncN::update(float) {
  if (!fn_ || !target_) return;
  // The function may remove the node from its parent or stop this action; the reference keeps the
  // node alive until the call returns.
  RefPtr<Node> hold(target_);
  auto fn = fn_;
  fn(hold.get());
}
CallFuncN* CallFuncN::clone() const {
  return create(fn_);
}

}  // namespace lumen
