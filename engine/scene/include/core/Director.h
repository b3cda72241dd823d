#pragma once
// Owns the running scene, the frame loop, the scheduler, the action manager and input dispatch.
//
// One frame (stepFrame), in this order:
//   1. tasks posted to the engine thread run;
//   2. input queued since the last frame is delivered (touches, Back key, pointer and keys), in
//      arrival order;
//   3. unless paused, the scheduler updates: actions first, then per-frame updates, then timers;
//   4. a pending scene replacement takes effect (old scene exits, new one enters);
//   5. with a renderer set and the animation running, the scene is drawn;
//   6. the autorelease pool drains.

#include <deque>
#include <memory>

#include "base/Geometry.h"
#include "base/Ref.h"
#include "core/Touch.h"

namespace lumen {

class Scene;
class Renderer;
class Scheduler;
class ActionManager;
class TouchDispatcher;
class KeypadDispatcher;
class DeviceInputDispatcher;

enum class ResolutionPolicy {
  // Design area stretched to the window with independent x and y factors.
  ExactFit,
  // Whole design area visible, uniform factor, borders where the aspect differs.
  ShowAll,
  // Window filled, uniform factor, design area cropped where the aspect differs.
  NoBorder,
};

class Director {
 public:
  static Director& getInstance();

  // Window size in pixels (the drawing surface's too, until setSurfacePixels says otherwise).
  void setFrameSize(float width, float height);
  Size getFrameSize() const { return frameSize_; }
  // The drawing surface's size in device pixels where it differs from the frame size (a HiDPI
  // window's drawable, a browser canvas at its device pixel ratio); once given, the frame size no
  // longer stands for it.
  void setSurfacePixels(float width, float height);
  Size getSurfacePixels() const { return surfacePixels_; }

  // Picture sets: the texture cache's content scale (TextureCache::setContentScale) follows what
  // the screen needs, the surface's device pixels against the design size (the smaller of the two
  // ratios) times the content zoom the game sets (how much its view enlarges the design now: a
  // zoomed play area, a lens). The scale goes to 2 when that reaches kContentScaleUp and back to 1
  // only below kContentScaleDown, so a size near the threshold does not flip sets. A new surface
  // size or zoom takes effect at once (the cache reloads what changes); the pages the other set
  // leaves are packed again before the next frame is drawn.
  static constexpr float kContentScaleUp = 1.5f;
  static constexpr float kContentScaleDown = 1.3f;
  void setContentZoom(float zoom);
  float getContentZoom() const { return contentZoom_; }
  int getContentScale() const;
  void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
  ResolutionPolicy getResolutionPolicy() const { return policy_; }
  // The design size (1024 x 768 in the game).
  Size getWinSize() const { return designSize_; }
  Vec2 getVisibleOrigin() const;
  Size getVisibleSize() const;
  // Design-to-window factors and the window rectangle (pixels, y up) the design area is drawn into.
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  Rect getViewportRect() const { return viewport_; }

  // Window pixels (y down) to design points (y up), and back.
  Vec2 convertToGL(Vec2 viewPoint) const;
  Vec2 convertToUI(Vec2 designPoint) const;

  // Makes `scene` the running scene at once (it enters now); with a scene already running this
  // is replaceScene.
  void runWithScene(Scene* scene);
  // Takes effect at the frame's replacement point. A second call before then supersedes the first:
  // the superseded scene never enters and is released.
  void replaceScene(Scene* scene);
  Scene* getRunningScene() const { return running_.get(); }
  Scene* getNextScene() const { return next_.get(); }

  void setAnimationInterval(double seconds);
  double getAnimationInterval() const { return animationInterval_; }
  // The scheduler stops (no actions, updates or timers) while paused; input and drawing go on.
  void pause();
  void resume();
  bool isPaused() const { return paused_; }
  // Stops drawing; the platform loop stops stepping frames as well.
  void stopAnimation() { animating_ = false; }
  void startAnimation() { animating_ = true; }
  bool isAnimating() const { return animating_; }
  void setDisplayStats(bool on) { displayStats_ = on; }
  bool isDisplayStats() const { return displayStats_; }

  // A negative, infinite or NaN step is logged and advances no time.
  void stepFrame(float dt);
  double getTotalTime() const { return totalTime_; }
  unsigned long getTotalFrames() const { return totalFrames_; }
  // Seconds the last step advanced.
  float getDeltaTime() const { return deltaTime_; }

  void setRenderer(Renderer* renderer) { renderer_ = renderer; }
  Renderer* getRenderer() const { return renderer_; }

  Scheduler* getScheduler() const { return scheduler_.get(); }
  ActionManager* getActionManager() const { return actionManager_.get(); }
  TouchDispatcher* getTouchDispatcher() const { return touchDispatcher_.get(); }
  KeypadDispatcher* getKeypadDispatcher() const { return keypadDispatcher_.get(); }
  DeviceInputDispatcher* getDeviceInputDispatcher() const { return deviceInputDispatcher_.get(); }

  // Input for the next frame, in window pixels. A position that is not finite is dropped with a log
  // line; one beyond +-kInputCoordinateLimit is clamped to it (see inputPoint).
  void queueTouch(TouchPhase phase, int id, Vec2 viewPoint, TouchSource source = TouchSource::Mouse);
  void queueBackKey();
  void queueMenuKey();
  // Mouse and keyboard extras (see core/DeviceInputDispatcher.h), in window pixels; `key` is a
  // KeyCode.
  void queuePointerMoved(Vec2 viewPoint);
  void queueSecondaryButton(bool pressed, Vec2 viewPoint);
  void queueKey(int key, bool pressed);
  // A wheel or trackpad-pinch zoom by `factor` about a point in window pixels. A factor that is not
  // finite and positive is dropped.
  void queueZoom(float factor, Vec2 viewPoint);
  size_t queuedInputCount() const { return input_.size(); }

  // Tears everything down: the scenes exit and are released, dispatchers, scheduler, actions,
  // queued input, the autorelease pool and the texture and sprite-frame caches are emptied, and
  // settings return to their defaults (1024 x 768 window and design, exact fit, 1/60 s, running,
  // content zoom and scale 1).
  void reset();

 private:
  Director();
  ~Director();
  void applyNextScene();
  void deliverInput();
  void updateViewport();
  void updateContentScale();
  void registerSystemUpdates();

  struct InputEvent {
    enum class Kind { Touch, Back, Menu, Pointer, Secondary, Key, Zoom } kind = Kind::Touch;
    TouchPhase phase = TouchPhase::Began;
    int id = 0;  // touch id, or the key
    TouchSource source = TouchSource::Mouse;
    bool pressed = false;
    float factor = 1;
    Vec2 point = {};
  };

  RefPtr<Scene> running_;
  RefPtr<Scene> next_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<ActionManager> actionManager_;
  std::unique_ptr<TouchDispatcher> touchDispatcher_;
  std::unique_ptr<KeypadDispatcher> keypadDispatcher_;
  std::unique_ptr<DeviceInputDispatcher> deviceInputDispatcher_;
  std::deque<InputEvent> input_;
  Renderer* renderer_ = nullptr;

  Size frameSize_{1024, 768};
  Size surfacePixels_{1024, 768};
  bool surfaceGiven_ = false;
  float contentZoom_ = 1;
  bool repackPending_ = false;
  Size designSize_{1024, 768};
  ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
  float scaleX_ = 1, scaleY_ = 1;
  Rect viewport_{0, 0, 1024, 768};

  double animationInterval_ = 1.0 / 60;
  bool paused_ = false;
  bool animating_ = true;
  bool displayStats_ = false;
  double totalTime_ = 0;
  unsigned long totalFrames_ = 0;
  float deltaTime_ = 0;
};

}  // namespace lumen
