/*
 * Interval actions that change a node's properties over time, and the containers that combine
 * them. A property action reads its starting value in startWithTarget(), not at creation, and
 * update() computes the value for a fraction from there, so a late or skipped frame does not add
 * up errors. Sequence, Spawn and Repeat turn their own fraction back into seconds and start,
 * update and stop their children by it. Any child call may stop the whole container, which is why
 * target_ is tested again inside the loops.
 */
#include "action/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "scene/Node.h"

namespace lumen {

namespace {

uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
  // Back easing passes fractions outside 0 to 1. From 0 to 255 at 1.088 this gives about 277,
  // which without the clamp would wrap to 21 in a byte.
  float v = a + (static_cast<float>(b) - a) * t;
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// Drops null entries after reporting them, so the containers can use their children without
// checking.
std::vector<FiniteTimeAction*> nonNull(const std::vector<FiniteTimeAction*>& actions, const char* what) {
  std::vector<FiniteTimeAction*> out;
  for (FiniteTimeAction* a : actions) {
    if (a)
      out.push_back(a);
    else
      LUMEN_ASSERT(false, what);
  }
  return out;
}

}  // namespace

MoveTo* MoveTo::create(float duration, const Vec2& position) {
  auto* a = new MoveTo();
  a->initWithDuration(duration);
  a->end_ = position;
  return autoreleased(a);
}

void MoveTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Read on every start, so in a sequence the move begins where the previous action left the node.
  start_ = target->getPosition();
}

void MoveTo::update(float t) {
  if (target_) target_->setPosition(start_ + (end_ - start_) * t);
}

MoveTo* MoveTo::clone() const {
  return create(duration_, end_);
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
  auto* a = new MoveBy();
  a->initWithDuration(duration);
  a->delta_ = delta;
  return autoreleased(a);
}

void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = previous_ = target->getPosition();
}

void MoveBy::update(float t) {
  if (!target_) return;
  // Movement made by others since the last step (another MoveBy, a setPosition) is kept.
  start_ += target_->getPosition() - previous_;
  // With delta 100 and t 0.5 the node is at 50. If something else moves it to 60, start_ becomes
  // 10 and t 0.6 gives 70. This is what lets several MoveBy actions run on one node.
  Vec2 p = start_ + delta_ * t;
  target_->setPosition(p);
  previous_ = p;
}

MoveBy* MoveBy::clone() const {
  return create(duration_, delta_);
}

ScaleTo* ScaleTo::create(float duration, float scale) {
  return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
  auto* a = new ScaleTo();
  a->initWithDuration(duration);
  a->endX_ = scaleX;
  a->endY_ = scaleY;
  return autoreleased(a);
}

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
  deltaX_ = endX_ - startX_;
  deltaY_ = endY_ - startY_;
}

void ScaleTo::update(float t) {
  if (!target_) return;
  // The end is set as given: start + delta rounds away from it when the start is huge.
  if (t >= 1)
    target_->setScale(endX_, endY_);
  else
    target_->setScale(startX_ + deltaX_ * t, startY_ + deltaY_ * t);
}

ScaleTo* ScaleTo::clone() const {
  return create(duration_, endX_, endY_);
}

ScaleBy* ScaleBy::create(float duration, float scale) {
  return create(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
  auto* a = new ScaleBy();
  a->initWithDuration(duration);
  a->endX_ = scaleX;
  a->endY_ = scaleY;
  return autoreleased(a);
}

void ScaleBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
  deltaX_ = startX_ * endX_ - startX_;
  deltaY_ = startY_ * endY_ - startY_;
}

ScaleBy* ScaleBy::clone() const {
  return create(duration_, endX_, endY_);
}

RotateTo* RotateTo::create(float duration, float degrees) {
  auto* a = new RotateTo();
  a->initWithDuration(duration);
  a->end_ = degrees;
  return autoreleased(a);
}

void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = std::fmod(target->getRotation(), 360.0f);
  // The turn is corrected by one full circle when it exceeds half of one: from 350 to 10 degrees
  // the difference is -340, which becomes 20, and the node ends at 370.
  diff_ = std::fmod(end_, 360.0f) - start_;
  if (diff_ > 180) diff_ -= 360;
  if (diff_ < -180) diff_ += 360;
}

void RotateTo::update(float t) {
  if (target_) target_->setRotation(start_ + diff_ * t);
}

RotateTo* RotateTo::clone() const {
  return create(duration_, end_);
}

RotateBy* RotateBy::create(float duration, float degrees) {
  auto* a = new RotateBy();
  a->initWithDuration(duration);
  a->delta_ = degrees;
  return autoreleased(a);
}

void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getRotation();
}

void RotateBy::update(float t) {
  // The angle is not wrapped, so a delta of 720 makes two full turns.
  if (target_) target_->setRotation(start_ + delta_ * t);
}

RotateBy* RotateBy::clone() const {
  return create(duration_, delta_);
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
  auto* a = new FadeTo();
  a->initWithDuration(duration);
  a->to_ = opacity;
  return autoreleased(a);
}

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // FadeIn and FadeOut set fixedStart_ to begin at 0 or 255 whatever opacity the node has; a plain
  // FadeTo begins at the current one.
  if (!fixedStart_) from_ = target->getOpacity();
}

void FadeTo::update(float t) {
  if (target_) target_->setOpacity(lerpByte(from_, to_, t));
}

FadeTo* FadeTo::clone() const {
  return create(duration_, to_);
}

FadeIn* FadeIn::create(float duration) {
  auto* a = new FadeIn();
  a->initWithDuration(duration);
  a->from_ = 0;
  a->to_ = 255;
  a->fixedStart_ = true;
  return autoreleased(a);
}

FadeIn* FadeIn::clone() const {
  return create(duration_);
}

FadeOut* FadeOut::create(float duration) {
  auto* a = new FadeOut();
  a->initWithDuration(duration);
  a->from_ = 255;
  a->to_ = 0;
  a->fixedStart_ = true;
  return autoreleased(a);
}

FadeOut* FadeOut::clone() const {
  return create(duration_);
}

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
  auto* a = new TintTo();
  a->initWithDuration(duration);
  a->to_ = Color3B(r, g, b);
  return autoreleased(a);
}

void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getColor();
}

void TintTo::update(float t) {
  if (target_)
    target_->setColor(
        Color3B(lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)));
}

TintTo* TintTo::clone() const {
  return create(duration_, to_.r, to_.g, to_.b);
}

Blink* Blink::create(float duration, unsigned blinks) {
  auto* a = new Blink();
  a->initWithDuration(duration);
  // At least one blink, since update() divides by this number.
  a->blinks_ = std::max(1u, blinks);
  return autoreleased(a);
}

void Blink::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  originalVisible_ = target->isVisible();
}

void Blink::update(float t) {
  if (!target_) return;
  if (t >= 1) {
    target_->setVisible(originalVisible_);
    return;
  }
  float slice = 1.0f / blinks_;
  // Each slice starts hidden and ends visible. With two blinks a slice is 0.5: t 0.1 hides the
  // node, 0.3 shows it and 0.6 hides it again.
  target_->setVisible(std::fmod(t, slice) > slice / 2);
}

void Blink::stop() {
  // Stopping halfway could leave the node hidden. This has to come before the base stop(), which
  // clears target_.
  if (target_) target_->setVisible(originalVisible_);
  ActionInterval::stop();
}

Blink* Blink::clone() const {
  return create(duration_, blinks_);
}

DelayTime* DelayTime::create(float duration) {
  auto* a = new DelayTime();
  a->initWithDuration(duration);
  return autoreleased(a);
}

DelayTime* DelayTime::clone() const {
  return create(duration_);
}

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
  return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
  auto* a = new Sequence();
  double total = 0;
  for (FiniteTimeAction* child : nonNull(actions, "null action in a sequence")) {
    // Start times are running sums: children of 1, 0 and 2 seconds start at 0, 1 and 1, with a
    // total of 3.
    a->starts_.push_back(total);
    total += child->getDuration();
    a->actions_.emplace_back(child);
  }
  a->initWithDuration(static_cast<float>(total));
  return autoreleased(a);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
  return create({first, second});
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // No child is started here; the first update() starts the first one, so each child reads the
  // node's state only when its turn comes.
  current_ = -1;
  currentDone_ = false;
}

void Sequence::stop() {
  // Only the current child can be running: earlier ones were stopped as they ended and later ones
  // have not started.
  if (current_ >= 0 && !currentDone_) {
    currentDone_ = true;
    actions_[current_]->stop();
  }
  ActionInterval::stop();
}

// Walks through as many children as the time covers. With children of 1, 0 and 2 seconds, t 0.5 is
// 1.5 s: the first gets its final update, the second starts and ends, and the third starts and is
// updated with 0.25. At t 1 all remaining children are run to their end without comparing times,
// so rounding of the total cannot leave one out.
void Sequence::update(float t) {
  const int n = static_cast<int>(actions_.size());
  const bool all = t >= 1;
  const double now = all ? duration_ : static_cast<double>(t) * duration_;
  while (target_) {
    if (current_ >= 0 && !currentDone_) {
      FiniteTimeAction* a = actions_[current_].get();
      double start = starts_[current_], d = a->getDuration();
      if (all || now >= start + d - kTimeEpsilon) {
        // This one ends within the step; the time beyond its end goes to the next.
        currentDone_ = true;
        // currentDone_ is already set, so if this update stops the sequence, stop() skips the
        // child and it is stopped once, on the next line.
        a->update(1);
        a->stop();
      } else {
        // A child may start up to kTimeEpsilon early, which would make its fraction slightly
        // negative.
        a->update(static_cast<float>(std::max(0.0, (now - start) / d)));
        return;
      }
      continue;
    }
    int next = current_ + 1;
    if (next >= n || (!all && now < starts_[next] - kTimeEpsilon)) return;
    current_ = next;
    currentDone_ = false;
    actions_[next]->startWithTarget(target_);
  }
}

Sequence* Sequence::clone() const {
  std::vector<FiniteTimeAction*> copies;
  // Children hold their own target and progress, so the copy needs its own set.
  for (const auto& a : actions_) copies.push_back(a->clone());
  return create(copies);
}

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
  return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
  auto* a = new Spawn();
  float longest = 0;
  for (FiniteTimeAction* child : nonNull(actions, "null action in a spawn")) {
    // The longest child sets the duration; shorter ones are finished and stopped on the way.
    longest = std::max(longest, child->getDuration());
    a->actions_.emplace_back(child);
  }
  a->initWithDuration(longest);
  return autoreleased(a);
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  finished_.assign(actions_.size(), false);
  for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
  for (size_t i = 0; i < actions_.size(); ++i) {
    // finished_ is filled only by startWithTarget(), so the size check makes stop() harmless for
    // children before the first start.
    if (i < finished_.size() && !finished_[i]) {
      finished_[i] = true;
      actions_[i]->stop();
    }
  }
  ActionInterval::stop();
}

void Spawn::update(float t) {
  const bool all = t >= 1;
  const double now = all ? duration_ : static_cast<double>(t) * duration_;
  // A child that stops the spawn clears target_; the loop then ends, as stop() has already stopped
  // the unfinished children.
  for (size_t i = 0; i < actions_.size() && target_; ++i) {
    if (finished_[i]) continue;
    FiniteTimeAction* a = actions_[i].get();
    double d = a->getDuration();
    if (all || now >= d - kTimeEpsilon) {
      // Marked first, so that a stop() from within the child's update does not stop it a second
      // time.
      finished_[i] = true;
      a->update(1);
      a->stop();
    } else {
      a->update(static_cast<float>(now / d));
    }
  }
}

Spawn* Spawn::clone() const {
  std::vector<FiniteTimeAction*> copies;
  for (const auto& a : actions_) copies.push_back(a->clone());
  return create(copies);
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
  if (!action) {
    LUMEN_ASSERT(false, "Repeat without an action");
    return nullptr;
  }
  auto* a = new Repeat();
  a->inner_ = action;
  a->times_ = std::max(1u, times);
  a->initWithDuration(action->getDuration() * a->times_);
  return autoreleased(a);
}

void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  done_ = 0;
  inner_->startWithTarget(target);
  innerRunning_ = true;
}

void Repeat::stop() {
  if (innerRunning_) {
    innerRunning_ = false;
    inner_->stop();
  }
  ActionInterval::stop();
}

// Finishes every lap the time has passed, then updates the running one. Three laps of 0.5 s at t
// 0.5 make 0.75 s: one lap ends, the next starts and gets 0.5. With a zero-length inner action all
// laps run in one call.
void Repeat::update(float t) {
  const bool all = t >= 1;
  const double lap = inner_->getDuration();
  const double now = all ? duration_ : static_cast<double>(t) * duration_;
  while (target_ && done_ < times_ && (all || now >= (done_ + 1) * lap - kTimeEpsilon)) {
    // Cleared before the final update so that stop(), if called from it, leaves the inner action
    // to the line below.
    innerRunning_ = false;
    inner_->update(1);
    inner_->stop();
    ++done_;
    if (done_ < times_ && target_) {
      inner_->startWithTarget(target_);
      innerRunning_ = true;
    }
  }
  // After the last lap innerRunning_ is false, so a finished inner action is not updated again;
  // the lap check avoids dividing by zero.
  if (target_ && innerRunning_ && lap > 0)
    inner_->update(static_cast<float>(std::clamp((now - done_ * lap) / lap, 0.0, 1.0)));
}

Repeat* Repeat::clone() const {
  return create(inner_->clone(), times_);
}

}  // namespace lumen
