/*
 * Connects a node to the touch and keypad dispatchers, and adds a variant that fills its box with
 * one colour. The enabled flags hold what the owner asked for and the registered flags what the
 * dispatchers were told; the two can differ while the layer is not running. Entering registers and
 * exiting unregisters. A changed touch mode, priority or swallow setting reaches a registered
 * layer by removing it and adding it again.
 */
#include "scene/Layer.h"

#include "core/Director.h"

namespace lumen {

namespace {
TouchDispatcher& touchDispatcher() {
  return *Director::getInstance().getTouchDispatcher();
}
KeypadDispatcher& keypadDispatcher() {
  return *Director::getInstance().getKeypadDispatcher();
}
}  // namespace

// With the anchor ignored for placement, the position is that of the bottom-left corner, while the
// anchor of one half still makes scaling and rotation work about the middle.
Layer::Layer() {
  ignoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::getInstance().getWinSize());
}

Layer* Layer::create() {
  auto* layer = new Layer();
  layer->autorelease();
  return layer;
}

// Callers set touchRegistered_ themselves, so an override, such as the one in Menu, only has to
// add the delegate.
void Layer::registerWithTouchDispatcher() {
  if (touchMode_ == TouchMode::AllAtOnce)
    touchDispatcher().addStandardDelegate(this, touchPriority_);
  else
    touchDispatcher().addTargetedDelegate(this, touchPriority_, swallowsTouches_);
}

void Layer::unregisterTouch() {
  if (!touchRegistered_) return;
  touchRegistered_ = false;
  // Both delegate kinds are removed because touchMode_ may no longer be the mode used to register:
  // setTouchMode stores the new value before it gets here.
  touchDispatcher().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
  touchDispatcher().removeDelegate(static_cast<StandardTouchDelegate*>(this));
}

void Layer::reregisterTouch() {
  if (!touchRegistered_) return;
  unregisterTouch();
  registerWithTouchDispatcher();
  touchRegistered_ = true;
}

void Layer::setTouchEnabled(bool enabled) {
  if (touchEnabled_ == enabled) return;
  touchEnabled_ = enabled;
  // Off stage only the wish is stored; onEnter acts on it later.
  if (!isRunning()) return;
  if (enabled) {
    registerWithTouchDispatcher();
    touchRegistered_ = true;
  } else {
    unregisterTouch();
  }
}

void Layer::setTouchMode(TouchMode mode) {
  if (touchMode_ == mode) return;
  touchMode_ = mode;
  reregisterTouch();
}

void Layer::setTouchPriority(int priority) {
  if (touchPriority_ == priority) return;
  touchPriority_ = priority;
  reregisterTouch();
}

void Layer::setSwallowsTouches(bool swallows) {
  if (swallowsTouches_ == swallows) return;
  swallowsTouches_ = swallows;
  reregisterTouch();
}

void Layer::setKeypadEnabled(bool enabled) {
  if (keypadEnabled_ == enabled) return;
  keypadEnabled_ = enabled;
  if (!isRunning()) return;
  if (enabled) {
    keypadDispatcher().addDelegate(this);
    keypadRegistered_ = true;
  } else {
    keypadDispatcher().removeDelegate(this);
    keypadRegistered_ = false;
  }
}

void Layer::onEnter() {
  // Registration comes before the children enter, so a popup's own buttons, added after its
  // backdrop, register after it and are served first.
  if (touchEnabled_ && !touchRegistered_) {
    registerWithTouchDispatcher();
    touchRegistered_ = true;
  }
  if (keypadEnabled_ && !keypadRegistered_) {
    keypadDispatcher().addDelegate(this);
    keypadRegistered_ = true;
  }
  Node::onEnter();
}

void Layer::onExit() {
  unregisterTouch();
  if (keypadRegistered_) {
    keypadDispatcher().removeDelegate(this);
    keypadRegistered_ = false;
  }
  Node::onExit();
}

void Layer::describe(Json& out) const {
  out.set("touch", touchEnabled_);
  out.set("keypad", keypadEnabled_);
}

LayerColor* LayerColor::create(const Color4B& color) {
  Size win = Director::getInstance().getWinSize();
  return create(color, win.width, win.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
  auto* layer = new LayerColor();
  layer->setColor(color.rgb());
  // The alpha becomes the node's opacity, so it is multiplied with that of the ancestors and
  // reaches draw as displayedOpacity.
  layer->setOpacity(color.a);
  layer->setContentSize(Size(width, height));
  layer->autorelease();
  return layer;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {
  const Size& size = getContentSize();
  if (displayedOpacity == 0 || size.width <= 0 || size.height <= 0) return;
  const Color3B& c = getColor();
  auto corner = [&](float x, float y) {
    Vec2 p = nodeToWorld.apply(Vec2(x, y));
    Vertex v;
    v.x = p.x;
    v.y = p.y;
    v.r = c.r, v.g = c.g, v.b = c.b, v.a = displayedOpacity;
    return v;
  };
  // Corner order is bl, br, tl, tr. No texture is passed, so the vertex colour alone fills the
  // quad.
  Quad q{corner(0, 0), corner(size.width, 0), corner(0, size.height), corner(size.width, size.height)};
  renderer.drawQuads(nullptr, getShaderProgram(), blendFunc_, &q, 1);
}

void LayerColor::describe(Json& out) const {
  Layer::describe(out);
  const Color3B& c = getColor();
  out.set("color", Json(Json::Array{Json(static_cast<int>(c.r)), Json(static_cast<int>(c.g)),
                                    Json(static_cast<int>(c.b))}));
}

}  // namespace lumen
