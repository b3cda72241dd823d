#pragma once
// Easing: wraps an interval action and reshapes its progress curve.

#include "action/Action.h"

namespace lumen {

class ActionEase : public ActionInterval {
 public:
  bool initWithAction(ActionInterval* action);
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  ActionInterval* getInnerAction() const { return inner_.get(); }
  // The curve: progress in, eased progress out.
  virtual float ease(float t) const = 0;

 protected:
  RefPtr<ActionInterval> inner_;
};

// Curves with a rate (t to the power rate).
class EaseRateAction : public ActionEase {
 public:
  float getRate() const { return rate_; }
  void setRateValue(float rate) { rate_ = rate; }

 protected:
  float rate_ = 2;
};

class EaseIn : public EaseRateAction {
 public:
  static EaseIn* create(ActionInterval* action, float rate);
  float ease(float t) const override;
  EaseIn* clone() const override;
};

class EaseOut : public EaseRateAction {
 public:
  static EaseOut* create(ActionInterval* action, float rate);
  float ease(float t) const override;
  EaseOut* clone() const override;
};

class EaseInOut : public EaseRateAction {
 public:
  static EaseInOut* create(ActionInterval* action, float rate);
  float ease(float t) const override;
  EaseInOut* clone() const override;
};

class EaseSineIn : public ActionEase {
 public:
  static EaseSineIn* create(ActionInterval* action);
  float ease(float t) const override;
  EaseSineIn* clone() const override;
};

class EaseSineOut : public ActionEase {
 public:
  static EaseSineOut* create(ActionInterval* action);
  float ease(float t) const override;
  EaseSineOut* clone() const override;
};

class EaseSineInOut : public ActionEase {
 public:
  static EaseSineInOut* create(ActionInterval* action);
  float ease(float t) const override;
  EaseSineInOut* clone() const override;
};

// Overshoots the end a little, then settles on it.
class EaseBackOut : public ActionEase {
 public:
  static EaseBackOut* create(ActionInterval* action);
  float ease(float t) const override;
  EaseBackOut* clone() const override;
};

// Pulls back a little before it starts.
class EaseBackIn : public ActionEase {
 public:
  static EaseBackIn* create(ActionInterval* action);
  float ease(float t) const override;
  EaseBackIn* clone() const override;
};

}  // namespace lumen
