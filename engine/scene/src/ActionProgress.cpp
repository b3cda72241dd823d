/*
 * Moves the percentage of a node that implements PercentageTarget from one value to another.
 * ProgressTo differs only in setting fromCurrent_, which makes the start value be read from the
 * node on each start.
 */
#include "action/ActionProgress.h"

#include "base/Log.h"
#include "scene/Node.h"

namespace lumen {

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
  auto* a = new ProgressFromTo();
  a->initWithDuration(duration);
  a->from_ = fromPercentage;
  a->to_ = toPercentage;
  a->autorelease();
  return a;
}

void ProgressFromTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  progress_ = dynamic_cast<PercentageTarget*>(target);
  LUMEN_ASSERT(progress_ != nullptr, "progress action on a node without a percentage");
  if (progress_ && fromCurrent_) from_ = progress_->getPercentage();
}

void ProgressFromTo::update(float t) {
  // progress_ is not cleared by stop(), so target_ has to be tested as well. From 20 to 80, t 0.5
  // gives 50.
  if (progress_ && target_) progress_->setPercentage(from_ + (to_ - from_) * t);
}

ProgressFromTo* ProgressFromTo::clone() const {
  return create(duration_, from_, to_);
}

ProgressTo* ProgressTo::create(float duration, float percentage) {
  auto* a = new ProgressTo();
  a->initWithDuration(duration);
  a->to_ = percentage;
  a->fromCurrent_ = true;
  a->autorelease();
  return a;
}

ProgressTo* ProgressTo::clone() const {
  return create(duration_, to_);
}

}  // namespace lumen
