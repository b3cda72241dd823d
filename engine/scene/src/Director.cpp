#include "core/Director.h"

#include <algorithm>
#include <cmath>

#include "action/ActionManager.h"
#include "base/EngineThread.h"
#include "base/Log.h"
#include "core/DeviceInputDispatcher.h"
#include "core/KeypadDispatcher.h"
#include "core/Scheduler.h"
#include "core/TouchDispatcher.h"
#include "render/Renderer.h"
#include "render/SpriteFrame.h"
#include "render/TextureCache.h"
#include "scene/Scene.h"
#include "scene/TransitionFade.h"

namespace lumen {

namespace {
// Time a frame may spend making preloaded pictures ready (a picture is never split).
constexpr double kPreloadBudgetSeconds = 0.004;
}  // namespace

Director& Director::getInstance() {
  // Never destroyed: nodes released during static destruction still find their scheduler.
  static Director* director = new Director();
  return *director;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actionManager_(std::make_unique<ActionManager>()),
      touchDispatcher_(std::make_unique<TouchDispatcher>()),
      keypadDispatcher_(std::make_unique<KeypadDispatcher>()),
      deviceInputDispatcher_(std::make_unique<DeviceInputDispatcher>()) {
  registerSystemUpdates();
  updateViewport();
}

Director::~Director() = default;

void Director::registerSystemUpdates() {
  ActionManager* actions = actionManager_.get();
  scheduler_->scheduleUpdate(
      actions, kPrioritySystem, [actions](float dt) { actions->update(dt); }, false);
}

void Director::setFrameSize(float width, float height) {
  if (width <= 0 || height <= 0) {
    LUMEN_WARN("Ignoring window size %gx%g", width, height);
    return;
  }
  frameSize_ = Size(width, height);
  if (!surfaceGiven_) surfacePixels_ = frameSize_;
  updateViewport();
  updateContentScale();
}

void Director::setSurfacePixels(float width, float height) {
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
    LUMEN_WARN("Ignoring surface size %gx%g", width, height);
    return;
  }
  surfacePixels_ = Size(width, height);
  surfaceGiven_ = true;
  updateContentScale();
}

void Director::setContentZoom(float zoom) {
  contentZoom_ = std::isfinite(zoom) && zoom > 0 ? zoom : 1;
  // At once, so what the game draws next (a lens's picture) is drawn from the set it needs.
  updateContentScale();
}

int Director::getContentScale() const {
  return TextureCache::getInstance().contentScale();
}

void Director::updateContentScale() {
  const float need =
      std::min(surfacePixels_.width / designSize_.width, surfacePixels_.height / designSize_.height) *
      contentZoom_;
  TextureCache& cache = TextureCache::getInstance();
  const int now = cache.contentScale();
  const int wanted = need >= kContentScaleUp ? 2 : need < kContentScaleDown ? 1 : now;
  if (wanted == now) return;
  LUMEN_LOG("Pictures at %dx: the screen needs %.2f times the design", wanted, static_cast<double>(need));
  cache.setContentScale(wanted);
  // The other set's GPU copies went with the reload; the pages they leave are packed again before
  // the next frame is drawn.
  repackPending_ = true;
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
  if (width <= 0 || height <= 0) {
    LUMEN_WARN("Ignoring design resolution %gx%g", width, height);
    return;
  }
  designSize_ = Size(width, height);
  policy_ = policy;
  updateViewport();
  updateContentScale();
}

void Director::updateViewport() {
  float sx = frameSize_.width / designSize_.width;
  float sy = frameSize_.height / designSize_.height;
  switch (policy_) {
    case ResolutionPolicy::ExactFit:
      break;
    case ResolutionPolicy::ShowAll:
      sx = sy = std::min(sx, sy);
      break;
    case ResolutionPolicy::NoBorder:
      sx = sy = std::max(sx, sy);
      break;
  }
  scaleX_ = sx;
  scaleY_ = sy;
  float w = designSize_.width * sx;
  float h = designSize_.height * sy;
  viewport_ = Rect((frameSize_.width - w) / 2, (frameSize_.height - h) / 2, w, h);
}

Vec2 Director::getVisibleOrigin() const {
  if (policy_ != ResolutionPolicy::NoBorder) return Vec2();
  return Vec2(-viewport_.origin.x / scaleX_, -viewport_.origin.y / scaleY_);
}

Size Director::getVisibleSize() const {
  if (policy_ != ResolutionPolicy::NoBorder) return designSize_;
  return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
}

Vec2 Director::convertToGL(Vec2 viewPoint) const {
  float yUp = frameSize_.height - viewPoint.y;
  return Vec2((viewPoint.x - viewport_.origin.x) / scaleX_, (yUp - viewport_.origin.y) / scaleY_);
}

Vec2 Director::convertToUI(Vec2 designPoint) const {
  float x = designPoint.x * scaleX_ + viewport_.origin.x;
  float yUp = designPoint.y * scaleY_ + viewport_.origin.y;
  return Vec2(x, frameSize_.height - yUp);
}

void Director::runWithScene(Scene* scene) {
  if (!scene) {
    LUMEN_ERROR("runWithScene without a scene");
    return;
  }
  if (running_) {
    replaceScene(scene);
    return;
  }
  next_ = scene;
  applyNextScene();
}

void Director::replaceScene(Scene* scene) {
  if (!scene) {
    LUMEN_ERROR("replaceScene without a scene");
    return;
  }
  // A pending scene that is superseded never enters; dropping the reference releases it.
  next_ = scene;
}

void Director::applyNextScene() {
  // next_ stays set while the old scene exits, so a transition can tell whether its incoming scene
  // is the one taking over.
  RefPtr<Scene> next = next_;
  if (!next || next == running_) {
    next_.reset();
    return;
  }
  RefPtr<Scene> old = running_;
  auto* oldTransition = dynamic_cast<TransitionScene*>(old.get());
  bool newIsTransition = dynamic_cast<TransitionScene*>(next.get()) != nullptr;
  // A transition that ends hands over its incoming scene, which is already in.
  bool handover = oldTransition && oldTransition->getInScene() == next.get();

  if (old && !newIsTransition) {
    old->onExitTransitionDidStart();
    old->onExit();
    old->cleanup();
  }
  // A replacement asked for by the exit handlers waits for the next frame.
  if (next_ == next) next_.reset();
  running_ = next;
  if (!handover) {
    running_->onEnter();
    running_->onEnterTransitionDidFinish();
  }
}

void Director::setAnimationInterval(double seconds) {
  if (seconds <= 0) {
    LUMEN_WARN("Ignoring frame interval %g", seconds);
    return;
  }
  animationInterval_ = seconds;
}

void Director::pause() {
  paused_ = true;
}
void Director::resume() {
  paused_ = false;
}

namespace {
// Every platform's input passes here: a position that is not finite is dropped with a log line, one
// far off the window is clamped (see inputPoint).
bool usableViewPoint(Vec2& point) {
  auto usable = inputPoint(point.x, point.y);
  if (!usable) {
    LUMEN_WARN("input at a position that is not a number ignored");
    return false;
  }
  point = *usable;
  return true;
}
}  // namespace

void Director::queueTouch(TouchPhase phase, int id, Vec2 viewPoint, TouchSource source) {
  if (!usableViewPoint(viewPoint)) return;
  input_.push_back(
      {.kind = InputEvent::Kind::Touch, .phase = phase, .id = id, .source = source, .point = viewPoint});
}

void Director::queueBackKey() {
  input_.push_back({.kind = InputEvent::Kind::Back});
}

void Director::queueMenuKey() {
  input_.push_back({.kind = InputEvent::Kind::Menu});
}

void Director::queuePointerMoved(Vec2 viewPoint) {
  if (!usableViewPoint(viewPoint)) return;
  input_.push_back({.kind = InputEvent::Kind::Pointer, .point = viewPoint});
}

void Director::queueSecondaryButton(bool pressed, Vec2 viewPoint) {
  if (!usableViewPoint(viewPoint)) return;
  input_.push_back({.kind = InputEvent::Kind::Secondary, .pressed = pressed, .point = viewPoint});
}

void Director::queueKey(int key, bool pressed) {
  input_.push_back({.kind = InputEvent::Kind::Key, .id = key, .pressed = pressed});
}

void Director::queueZoom(float factor, Vec2 viewPoint) {
  if (!(factor > 0) || !std::isfinite(factor) || !usableViewPoint(viewPoint)) return;
  input_.push_back({.kind = InputEvent::Kind::Zoom, .factor = factor, .point = viewPoint});
}

void Director::deliverInput() {
  // Only what arrived before this frame; input queued by the handlers waits for the next one.
  std::deque<InputEvent> events;
  events.swap(input_);
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Kind::Touch:
        touchDispatcher_->handleTouch(e.phase, e.id, e.point, e.source);
        break;
      case InputEvent::Kind::Back:
        keypadDispatcher_->dispatchBackClicked();
        break;
      case InputEvent::Kind::Menu:
        keypadDispatcher_->dispatchMenuClicked();
        break;
      case InputEvent::Kind::Pointer:
        deviceInputDispatcher_->dispatchPointerMoved(convertToGL(e.point));
        break;
      case InputEvent::Kind::Secondary:
        deviceInputDispatcher_->dispatchSecondaryButton(e.pressed, convertToGL(e.point));
        break;
      case InputEvent::Kind::Key:
        deviceInputDispatcher_->dispatchKey(e.id, e.pressed);
        break;
      case InputEvent::Kind::Zoom:
        deviceInputDispatcher_->dispatchZoom(e.factor, convertToGL(e.point));
        break;
    }
  }
}

void Director::stepFrame(float dt) {
  // A step that is negative, infinite or NaN would run time backwards or never end a catch-up.
  if (!(dt >= 0) || !std::isfinite(dt)) {
    LUMEN_WARN("Ignoring frame step %g: the frame advances no time", static_cast<double>(dt));
    dt = 0;
  }
  deltaTime_ = dt;
  totalTime_ += dt;
  ++totalFrames_;

  runPendingEngineTasks();
  deliverInput();
  if (!paused_) scheduler_->update(dt);
  const bool replaced = next_ != nullptr;
  if (replaced) {
    applyNextScene();
    // What only the old scene showed leaves memory before the new scene's pictures are uploaded,
    // so the two scenes' pictures are never in memory together.
    TextureCache::getInstance().removeUnusedTextures();
    if (renderer_) renderer_->releaseUnusedTextures();
  }
  if (repackPending_ && renderer_) {
    repackPending_ = false;
    renderer_->releaseUnusedTextures();
  }
  // Pictures asked for ahead of the next scene, a few milliseconds' worth per frame (none on the
  // frame of a scene change: the purge after it drops what is pending).
  if (!replaced && renderer_ && animating_ && TextureCache::getInstance().pendingPreloads() > 0)
    TextureCache::getInstance().preloadStep(*renderer_, kPreloadBudgetSeconds);
  if (renderer_ && animating_ && running_) {
    running_->visit(*renderer_, AffineTransform::identity(), 255);
    renderer_->flush();
  }
  PoolManager::getInstance().drain();
  // The old scene is gone: its pictures leave memory unless the new scene uses them too.
  if (replaced) TextureCache::getInstance().removeUnusedTextures();
}

void Director::reset() {
  touchDispatcher_->cancelAllTouches();
  next_.reset();
  if (running_) {
    RefPtr<Scene> old = std::move(running_);
    running_.reset();
    old->onExitTransitionDidStart();
    old->onExit();
    old->cleanup();
  }
  input_.clear();
  touchDispatcher_->clear();
  keypadDispatcher_->removeAllDelegates();
  deviceInputDispatcher_->removeAllDelegates();
  actionManager_->removeAllActions();
  scheduler_->unscheduleAll();
  PoolManager::getInstance().drain();
  SpriteFrameCache::getInstance().purge();
  TextureCache::getInstance().removeAllTextures();
  // Anything the pool got while the caches emptied.
  PoolManager::getInstance().drain();
  registerSystemUpdates();

  renderer_ = nullptr;
  frameSize_ = Size(1024, 768);
  surfacePixels_ = frameSize_;
  surfaceGiven_ = false;
  contentZoom_ = 1;
  TextureCache::getInstance().setContentScale(1);
  designSize_ = Size(1024, 768);
  policy_ = ResolutionPolicy::ExactFit;
  updateViewport();
  animationInterval_ = 1.0 / 60;
  paused_ = false;
  animating_ = true;
  displayStats_ = false;
  totalTime_ = 0;
  totalFrames_ = 0;
  deltaTime_ = 0;
}

}  // namespace lumen
