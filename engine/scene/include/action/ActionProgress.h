#pragma once
// Progress actions for nodes that show a percentage (progress timers).

#include "action/Action.h"

namespace lumen {

// Implemented by nodes that ProgressTo / ProgressFromTo can drive.
class PercentageTarget {
 public:
  virtual ~PercentageTarget() = default;
  virtual void setPercentage(float percentage) = 0;
  virtual float getPercentage() const = 0;
};

class ProgressFromTo : public ActionInterval {
 public:
  static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  ProgressFromTo* clone() const override;

 protected:
  float from_ = 0, to_ = 100;
  bool fromCurrent_ = false;
  PercentageTarget* progress_ = nullptr;
};

// From the target's current percentage.
class ProgressTo : public ProgressFromTo {
 public:
  static ProgressTo* create(float duration, float percentage);
  ProgressTo* clone() const override;
};

}  // namespace lumen
