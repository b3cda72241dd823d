/*
 * Plays a change of scene as a scene of its own. onEnter enters the incoming scene and schedules a
 * step that turns elapsed time into a fraction for progress; at 1, finish asks the Director for
 * the incoming scene, and onExit then completes its entry or takes it out again. The fade uses the
 * fraction for the cover's opacity and for which scene draw visits.
 */
#include "scene/TransitionFade.h"

#include <algorithm>

#include "action/Action.h"
#include "base/Log.h"
#include "core/Director.h"
#include "core/TouchDispatcher.h"
#include "render/Renderer.h"

namespace lumen {

namespace {
const char* const kStepKey = "lumen.transition";
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
  if (!scene) {
    LUMEN_ERROR("Scene transition without a scene");
    return false;
  }
  duration_ = duration > 0 ? duration : 0;
  in_ = scene;
  out_ = Director::getInstance().getRunningScene();
  // A scene cannot leave and enter at once, so a transition to the running scene has no outgoing
  // side.
  if (out_ == in_) out_.reset();
  return true;
}

void TransitionScene::onEnter() {
  Scene::onEnter();
  // Touches stay off for the whole transition; onExit turns them on again.
  Director::getInstance().getTouchDispatcher()->setDispatchEvents(false);
  if (out_) out_->onExitTransitionDidStart();
  if (!in_->isRunning()) {
    in_->onEnter();
    inEntered_ = true;
  }
  progress(0);
  schedule(
      [this](float dt) {
        elapsed_ += dt;
        double t = duration_ > 0 ? std::min(1.0, elapsed_ / duration_) : 1.0;
        // Rounding can leave the sum just short of the duration; the tolerance avoids an extra
        // frame.
        if (elapsed_ >= duration_ - kTimeEpsilon) t = 1;
        progress(static_cast<float>(t));
        if (t >= 1) finish();
      },
      kStepKey);
}

void TransitionScene::finish() {
  if (finishing_) return;
  // Set before replaceScene so that a further call cannot ask for the scene twice.
  finishing_ = true;
  unschedule(kStepKey);
  Director::getInstance().replaceScene(in_.get());
}

void TransitionScene::onExit() {
  Scene::onExit();
  Director::getInstance().getTouchDispatcher()->setDispatchEvents(true);
  if (out_ && out_->isRunning()) out_->onExit();
  if (Director::getInstance().getNextScene() == in_.get()) {
    handedOver_ = true;
    in_->onEnterTransitionDidFinish();
  } else if (in_->isRunning()) {
    // Replaced by another scene before it ended: the incoming scene leaves again.
    in_->onExitTransitionDidStart();
    in_->onExit();
  }
}

void TransitionScene::cleanup() {
  Scene::cleanup();
  if (out_) out_->cleanup();
  // An incoming scene that was handed over lives on, so it is cleaned up here only if this
  // transition entered it and kept it.
  if (!handedOver_ && inEntered_) in_->cleanup();
}

void TransitionScene::describe(Json& out) const {
  out.set("duration", duration_);
  out.set("in", dumpNode(in_.get()));
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
  auto* t = new TransitionFade();
  if (!t->initWithDuration(duration, scene)) {
    t->release();
    return nullptr;
  }
  t->color_ = color;
  t->autorelease();
  return t;
}

void TransitionFade::progress(float t) {
  // First half: the old scene under a thickening cover; second half: the new one as it clears.
  float cover = t < 0.5f ? t * 2 : (1 - t) * 2;
  // At t = 0.25 the cover is 0.5 and rounds to 128; at 0.5 it is 255, so the scenes change places
  // unseen.
  cover_ = static_cast<uint8_t>(std::clamp(cover, 0.0f, 1.0f) * 255.0f + 0.5f);
  showIn_ = t >= 0.5f;
}

void TransitionFade::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {
  Scene* shown = showIn_ ? in_.get() : out_.get();
  if (shown) shown->visit(renderer, nodeToWorld, displayedOpacity);
  if (cover_ == 0) return;
  Size win = Director::getInstance().getWinSize();
  auto corner = [&](float x, float y) {
    Vec2 p = nodeToWorld.apply(Vec2(x, y));
    Vertex v;
    v.x = p.x;
    v.y = p.y;
    v.r = color_.r, v.g = color_.g, v.b = color_.b;
    // The product is computed as int, so it cannot overflow: 128 * 128 / 255 gives 64.
    v.a = static_cast<uint8_t>(cover_ * displayedOpacity / 255);
    return v;
  };
  Quad q{corner(0, 0), corner(win.width, 0), corner(0, win.height), corner(win.width, win.height)};
  renderer.drawQuads(nullptr, nullptr, BlendFunc{}, &q, 1);
}

}  // namespace lumen
