#pragma once
// A full-window node that can take touches and the Back key.
//
// A layer's position is its lower-left corner; its anchor (default 0.5, 0.5) is only the pivot of
// scale and rotation. It registers its touch handler when it enters the running scene with touches
// enabled (or when touches are enabled while running) and unregisters on exit or disable; Back-key
// registration follows the same rule.

#include <vector>

#include "core/KeypadDispatcher.h"
#include "core/TouchDispatcher.h"
#include "render/Renderer.h"
#include "scene/Node.h"

namespace lumen {

class Layer : public Node, public TargetedTouchDelegate, public StandardTouchDelegate, public KeypadDelegate {
 public:
  enum class TouchMode { AllAtOnce, OneByOne };

  static Layer* create();

  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return touchEnabled_; }
  void setTouchMode(TouchMode mode);
  TouchMode getTouchMode() const { return touchMode_; }
  void setTouchPriority(int priority);
  int getTouchPriority() const { return touchPriority_; }
  // Only for OneByOne: whether a claimed touch is hidden from later handlers.
  void setSwallowsTouches(bool swallows);
  bool isSwallowsTouches() const { return swallowsTouches_; }

  void setKeypadEnabled(bool enabled);
  bool isKeypadEnabled() const { return keypadEnabled_; }

  // Registers this layer as targeted or standard according to its mode and priority. Override to
  // register differently (say, targeted with a priority of your own); the layer removes whatever
  // kind was registered when it exits or touches are disabled.
  virtual void registerWithTouchDispatcher();

  // Standard (AllAtOnce) handlers.
  void touchesBegan(const std::vector<Touch*>& touches, Event* event) override {}
  void touchesMoved(const std::vector<Touch*>& touches, Event* event) override {}
  void touchesEnded(const std::vector<Touch*>& touches, Event* event) override {}
  void touchesCancelled(const std::vector<Touch*>& touches, Event* event) override {}
  // Targeted (OneByOne) handlers. The default touchBegan claims nothing.
  bool touchBegan(Touch* touch, Event* event) override { return false; }
  void touchMoved(Touch* touch, Event* event) override {}
  void touchEnded(Touch* touch, Event* event) override {}
  void touchCancelled(Touch* touch, Event* event) override {}

  void keyBackClicked() override {}
  void keyMenuClicked() override {}

  void onEnter() override;
  void onExit() override;
  void describe(Json& out) const override;

 protected:
  Layer();

 private:
  void unregisterTouch();
  void reregisterTouch();

  bool touchEnabled_ = false;
  TouchMode touchMode_ = TouchMode::AllAtOnce;
  int touchPriority_ = 0;
  bool swallowsTouches_ = true;
  bool keypadEnabled_ = false;
  bool touchRegistered_ = false;
  bool keypadRegistered_ = false;
};

// A layer drawn as a solid colour rectangle of its content size.
class LayerColor : public Layer {
 public:
  // Fills the window.
  static LayerColor* create(const Color4B& color);
  static LayerColor* create(const Color4B& color, float width, float height);

  void changeWidth(float w) { setContentSize(Size(w, getContentSize().height)); }
  void changeHeight(float h) { setContentSize(Size(getContentSize().width, h)); }
  void setBlendFunc(const BlendFunc& f) { blendFunc_ = f; }
  const BlendFunc& getBlendFunc() const { return blendFunc_; }

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) override;
  void describe(Json& out) const override;

 protected:
  LayerColor() = default;

 private:
  BlendFunc blendFunc_;
};

}  // namespace lumen
