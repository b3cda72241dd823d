/*
 * Easing wraps an interval action and bends the fraction it receives. The wrapper keeps the time
 * itself, with the duration taken from the inner action, and the inner action is started, updated
 * and stopped but not stepped. Each class supplies one curve through ease(), and clone() clones
 * the inner action too, so that two wrappers do not share its progress.
 */
#include "action/ActionEase.h"

#include <cmath>
#include <numbers>
#include <type_traits>

#include "base/Log.h"

namespace lumen {

namespace {

constexpr float kBackOvershoot = 1.70158f;
constexpr double kPi = std::numbers::pi;

template <class T>
T* makeEase(ActionInterval* inner, float rate = 2) {
  if (!inner) {
    LUMEN_ASSERT(false, "easing without an action");
    return nullptr;
  }
  auto* a = new T();
  a->initWithAction(inner);
  // Only types derived from EaseRateAction have a rate; for the others the argument is dropped at
  // compile time.
  if constexpr (std::is_base_of_v<EaseRateAction, T>) a->setRateValue(rate);
  a->autorelease();
  return a;
}

}  // namespace

bool ActionEase::initWithAction(ActionInterval* action) {
  inner_ = action;
  initWithDuration(action->getDuration());
  return true;
}

void ActionEase::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void ActionEase::stop() {
  inner_->stop();
  ActionInterval::stop();
}

void ActionEase::update(float t) {
  // The curve is bypassed at the end, so the inner action gets exactly 1 whatever rounding ease()
  // would add.
  inner_->update(t >= 1 ? 1.0f : ease(t));
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
  return makeEase<EaseIn>(action, rate);
}
float EaseIn::ease(float t) const {
  // With rate 2, half the time gives 0.25 of the way, a slow start.
  return std::pow(t, rate_);
}
EaseIn* EaseIn::clone() const {
  return create(inner_->clone(), rate_);
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
  return makeEase<EaseOut>(action, rate);
}
float EaseOut::ease(float t) const {
  // The inverse power of EaseIn: with rate 2, half the time gives about 0.71.
  return std::pow(t, 1 / rate_);
}
EaseOut* EaseOut::clone() const {
  return create(inner_->clone(), rate_);
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
  return makeEase<EaseInOut>(action, rate);
}
float EaseInOut::ease(float t) const {
  // Each half of the time covers half of the way: with rate 2, 0.25 gives 0.125 and 0.75 gives
  // 0.875.
  t *= 2;
  if (t < 1) return 0.5f * std::pow(t, rate_);
  return 1.0f - 0.5f * std::pow(2 - t, rate_);
}
EaseInOut* EaseInOut::clone() const {
  return create(inner_->clone(), rate_);
}

EaseSineIn* EaseSineIn::create(ActionInterval* action) {
  return makeEase<EaseSineIn>(action);
}
float EaseSineIn::ease(float t) const {
  return static_cast<float>(1 - std::cos(t * kPi / 2));
}
EaseSineIn* EaseSineIn::clone() const {
  return create(inner_->clone());
}

EaseSineOut* EaseSineOut::create(ActionInterval* action) {
  return makeEase<EaseSineOut>(action);
}
float EaseSineOut::ease(float t) const {
  return static_cast<float>(std::sin(t * kPi / 2));
}
EaseSineOut* EaseSineOut::clone() const {
  return create(inner_->clone());
}

EaseSineInOut* EaseSineInOut::create(ActionInterval* action) {
  return makeEase<EaseSineInOut>(action);
}
float EaseSineInOut::ease(float t) const {
  return static_cast<float>(-0.5 * (std::cos(kPi * t) - 1));
}
EaseSineInOut* EaseSineInOut::clone() const {
  return create(inner_->clone());
}

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
  return makeEase<EaseBackOut>(action);
}
float EaseBackOut::ease(float t) const {
  // Shifted to run from -1 to 0. The result overshoots: at half time it is about 1.088, so inner
  // actions must cope with fractions above 1.
  t -= 1;
  return t * t * ((kBackOvershoot + 1) * t + kBackOvershoot) + 1;
}
EaseBackOut* EaseBackOut::clone() const {
  return create(inner_->clone());
}

EaseBackIn* EaseBackIn::create(ActionInterval* action) {
  return makeEase<EaseBackIn>(action);
}
float EaseBackIn::ease(float t) const {
  // Pulls back first: at half time the result is about -0.088, so inner actions also receive
  // negative fractions.
  return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot);
}
EaseBackIn* EaseBackIn::clone() const {
  return create(inner_->clone());
}

}  // namespace lumen
