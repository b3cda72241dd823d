// The Director's frame: phase order, scene replacement, fading transitions, reset.

#include <limits>

#include "CoreTestSupport.h"
#include "action/Actions.h"
#include "base/EngineThread.h"
#include "render/NullRenderer.h"
#include "scene/Sprite.h"
#include "scene/TransitionFade.h"

namespace lumen::test {
namespace {

// Drives the Director by hand, one fixed step of 1/60 second at a time, and compares what happened
// with an exact expected order. Scenes, layers, actions and timers append short lines to one
// shared log, so the order across all of them can be checked at once. A scene replacement is only
// queued by the call and takes effect during a later step, whereas reset tears everything down
// before it returns. The base fixture resets the Director around each test.
class DirectorTest : public CoreTest {
 protected:
  std::vector<std::string> log;  // outlives the reset in TearDown, which still exits scenes
};

// A scene that reports entering, exiting and destruction.
class TracedScene : public Scene {
 public:
  // Autorelease leaves the new scene to the pool, so it lives on only if something retains it. The
  // destruction lines in the tests depend on that.
  static TracedScene* create(std::string name, std::vector<std::string>* log) {
    auto* s = new TracedScene();
    s->name_ = std::move(name);
    s->log_ = log;
    s->autorelease();
    return s;
  }
  // The log pointer is used without a null check, so scenes have to be made through create.
  ~TracedScene() override { log_->push_back(name_ + " destroyed"); }
  // Logged before the base call, so this line comes ahead of anything written while the base class
  // enters the scene.
  void onEnter() override {
    log_->push_back(name_ + " enter");
    Scene::onEnter();
  }
  void onExit() override {
    log_->push_back(name_ + " exit");
    Scene::onExit();
  }

 private:
  std::string name_;
  std::vector<std::string>* log_ = nullptr;
};

TEST_F(DirectorTest, OneFrameRunsItsPhasesInOrder) {
  RecordingRenderer renderer;
  director().setRenderer(&renderer);
  Scene* scene = runScene();
  RecordingLayer* layer = RecordingLayer::create("input", &log);
  layer->setTouchEnabled(true);
  scene->addChild(layer);
  struct Updater : Node {
    std::vector<std::string>* log;
    void update(float) override { log->push_back("update"); }
  };
  auto* updater = new Updater();
  updater->log = &log;
  updater->autorelease();
  scene->addChild(updater);
  updater->scheduleUpdate();
  scene->schedule(
      [&](float) {
        log.push_back("timer");
        // The replacement waits until the timers are done: "after replace" is logged before "next
        // enter".
        director().replaceScene(TracedScene::create("next", &log));
        log.push_back("after replace");  // the caller's code finishes on the old scene
      },
      "t", 0, 0, 0);
  scene->runAction(CallFunc::create([&] { log.push_back("action"); }));
  // Posted after the other work was set up, yet logged first: the frame's phases decide the order,
  // not the order of these calls.
  postToEngineThread([&] { log.push_back("task"); });
  touch(TouchPhase::Began, 5, 5);

  step();
  // One step runs posted tasks, input, actions, updates, timers and then the scene switch.
  EXPECT_EQ(log, (std::vector<std::string>{"task", "input:set-began", "action", "update", "timer",
                                           "after replace", "next enter"}));
  EXPECT_EQ(renderer.flushes(), 1);
  EXPECT_EQ(director().getTotalFrames(), 1u);
}

TEST_F(DirectorTest, AnUnusableFrameStepIsLoggedAndAdvancesNothing) {
  Scene* scene = runScene();
  Node* node = Node::create();
  scene->addChild(node);
  node->runAction(MoveBy::create(1, Vec2(60, 0)));
  int calls = 0;
  scene->schedule([&](float) { ++calls; }, "tick", 0.1f);
  // NaN or infinity added to an elapsed time would stay there for good, and a negative step would
  // run time backwards.
  const float steps[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(), -1.0f};
  for (float dt : steps) {
    SCOPED_TRACE(dt);
    errors.clear();
    director().stepFrame(dt);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(director().getTotalTime(), 0.0);
    EXPECT_EQ(director().getDeltaTime(), 0.0f);
  }
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(node->getPositionX(), 0.0f);
  step(60);  // and time runs normally afterwards
  // Sixty steps make one second: ten periods of 0.1 for the timer and the whole one-second move.
  // Time taken in from a refused step would show up in either result.
  EXPECT_EQ(calls, 10);
  EXPECT_FLOAT_EQ(node->getPositionX(), 60);
}

TEST_F(DirectorTest, ASecondReplacementInOneFrameSupersedesTheFirst) {
  runScene();
  director().replaceScene(TracedScene::create("first", &log));
  director().replaceScene(TracedScene::create("second", &log));
  // Neither call touches a scene yet; even the superseded one is still alive until the frame runs.
  EXPECT_EQ(log, (std::vector<std::string>{}));
  step();
  // The superseded scene never enters and is gone once the frame's pool drains.
  EXPECT_EQ(log, (std::vector<std::string>{"second enter", "first destroyed"}));
  EXPECT_EQ(className(*director().getRunningScene()), "TracedScene");
}

TEST_F(DirectorTest, ReplacingExitsAndCleansUpTheOldScene) {
  TracedScene* old = TracedScene::create("old", &log);
  director().runWithScene(old);
  EXPECT_EQ(log, (std::vector<std::string>{"old enter"}));
  int ticks = 0;
  old->schedule([&](float) { ++ticks; }, "tick");
  director().replaceScene(TracedScene::create("new", &log));
  step();
  // The old scene exits before the new one enters, but is destroyed only after that, so the two
  // overlap in memory for a moment.
  EXPECT_EQ(log, (std::vector<std::string>{"old enter", "old exit", "new enter", "old destroyed"}));
  // The timer still fires in the frame that replaces its scene, because timers run before the
  // switch.
  EXPECT_EQ(ticks, 1);
}

TEST_F(DirectorTest, FadeTransitionCoversTheOldSceneThenRevealsTheNew) {
  RecordingRenderer renderer;
  director().setRenderer(&renderer);
  director().runWithScene(TracedScene::create("old", &log));
  TracedScene* next = TracedScene::create("new", &log);
  TransitionFade* fade = TransitionFade::create(1, next, Color3B(255, 0, 0));
  director().replaceScene(fade);
  step();
  EXPECT_EQ(director().getRunningScene(), fade);
  // The incoming scene enters as soon as the fade starts, while the old one has not yet exited.
  EXPECT_EQ(log, (std::vector<std::string>{"old enter", "new enter"}));
  // This is half of the one-second fade, the point where the cover is fully opaque and hides the
  // change of scenes.
  step(30);
  EXPECT_EQ(fade->getCoverOpacity(), 255);
  // Drops the quads recorded so far, so the checks below see only the revealing half.
  renderer.clear();
  step(15);
  ASSERT_FALSE(renderer.quads().empty());
  // The cover is the last quad submitted, which puts it on top of the scene. At 45 of 60 frames it
  // is partly transparent.
  EXPECT_EQ(renderer.quads().back().bl.r, 255);  // the red cover, clearing
  EXPECT_LT(renderer.quads().back().bl.a, 255);
  step(15);
  // When the fade ends, the Director runs the new scene itself. It has been entered since the
  // start, so no second "new enter" appears.
  EXPECT_EQ(director().getRunningScene(), next);
  EXPECT_EQ(log, (std::vector<std::string>{"old enter", "new enter", "old exit", "old destroyed"}));
  EXPECT_FALSE(next->isPaused());
}

TEST_F(DirectorTest, ASceneReplacedDuringATransitionTakesOverCleanly) {
  director().runWithScene(TracedScene::create("old", &log));
  director().replaceScene(TransitionFade::create(1, TracedScene::create("fading-in", &log)));
  // After 20 of 60 frames the fade is still covering, so both of its scenes are entered. Both must
  // exit before the other scene enters.
  step(20);
  director().replaceScene(TracedScene::create("other", &log));
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"old enter", "fading-in enter", "old exit", "fading-in exit",
                                           "other enter", "old destroyed", "fading-in destroyed"}));
  log.clear();
  director().replaceScene(TransitionFade::create(1, TracedScene::create("again", &log)));
  step(5);
  director().reset();
  // No step follows the reset, so the destruction lines show that it also releases the scenes
  // itself, including the one still fading in.
  EXPECT_EQ(log, (std::vector<std::string>{"again enter", "other exit", "again exit", "other destroyed",
                                           "again destroyed"}));
}

TEST_F(DirectorTest, ResetTearsEverythingDown) {
  director().runWithScene(TracedScene::create("scene", &log));
  director().getRunningScene()->runAction(DelayTime::create(5));
  director().pause();
  director().setDesignResolutionSize(800, 600, ResolutionPolicy::ShowAll);
  step(3);
  // Queued without a further step, so the key is still waiting when the reset has to discard it.
  director().queueBackKey();
  director().reset();
  EXPECT_EQ(log, (std::vector<std::string>{"scene enter", "scene exit", "scene destroyed"}));
  EXPECT_EQ(director().getRunningScene(), nullptr);
  EXPECT_EQ(director().getActionManager()->totalActionCount(), 0u);
  EXPECT_EQ(director().queuedInputCount(), 0u);
  EXPECT_FALSE(director().isPaused());
  EXPECT_EQ(director().getWinSize(), Size(1024, 768));
  EXPECT_EQ(director().getTotalFrames(), 0u);
  // The action manager runs again after a reset.
  Node* node = Node::create();
  runScene()->addChild(node);
  node->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
  // Thirty steps are the full half second of the move. It would not finish if the earlier pause
  // had outlived the reset.
  step(30);
  EXPECT_FLOAT_EQ(node->getPositionX(), 10);
}

// The renderer that draws nothing still reports each frame's submissions, frame by frame.
TEST_F(DirectorTest, TheNullRendererCountsEachFrameOnItsOwn) {
  NullRenderer renderer;
  director().setRenderer(&renderer);
  Scene* scene = runScene();
  // Four bytes per texel for 4 x 4 texels, all 255: an opaque white picture that needs no file.
  RefPtr<Texture2D> texture = Texture2D::createWithPixels(std::vector<uint8_t>(4 * 4 * 4, 255), 4, 4);
  Sprite* shown = Sprite::createWithTexture(texture.get());
  Sprite* hidden = Sprite::createWithTexture(texture.get());
  scene->addChild(shown);
  scene->addChild(hidden);
  step(1);
  // Both sprites share one texture and still count as two draw calls, so this renderer doesn't
  // merge them.
  EXPECT_EQ(renderer.lastFrameDrawCalls(), 2);
  EXPECT_EQ(renderer.lastFrameQuads(), 2);
  hidden->setVisible(false);
  step(1);
  // A hidden sprite submits nothing, and the count is 1 rather than 3 because each frame starts
  // from zero.
  EXPECT_EQ(renderer.lastFrameDrawCalls(), 1);
  EXPECT_EQ(renderer.lastFrameQuads(), 1);
  // Between frames the running count is already back at zero; the finished frame's figures are
  // kept apart from it.
  EXPECT_EQ(renderer.currentDrawCalls(), 0);
  // The renderer is a local of this test, so the Director lets go of it before it is destroyed.
  director().setRenderer(nullptr);
}

}  // namespace
}  // namespace lumen::test
