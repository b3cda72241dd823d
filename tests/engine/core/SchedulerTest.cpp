// Timed selectors, per-frame updates and the pause rules, over fixed 1/60 s frames.

#include "CoreTestSupport.h"
#include "action/Actions.h"
#include "core/Scheduler.h"
#include "scene/Node.h"

namespace lumen::test {
namespace {

// Schedules callbacks and actions on nodes, advances the director by hand and counts what ran. A
// step is one frame of 1/60 s, so half a second is 30 steps; stepFrame takes a length of its own
// for the catch-up tests. Callbacks write to the test's local variables by reference, so those
// must outlive the last step that can call them. Whether work runs depends on the node's state as
// well as its timer: it waits while the node is paused or outside the running scene, and cleanup
// discards it.
class SchedulerTest : public CoreTest {};

struct TimerCase {
  const char* name;
  float interval;
  // Counts the calls after the first one, so 2 means three calls and 0 means one.
  unsigned repeat;
  float delay;
  int frames;
  std::vector<int> expected;  // frame numbers at which the selector fires
};

TEST_F(SchedulerTest, TimedSelectorsFireOnTheExpectedFrames) {
  // Without a delay the first call comes after one interval; with a delay it comes when the delay
  // ends. "Delay then interval" waits 1 s (frame 60), then repeats once 0.5 s later (frame 90). An
  // interval of 0 means each frame.
  const TimerCase cases[] = {
      {"every second", 1.0f, kRepeatForever, 0, 180, {60, 120, 180}},
      {"every frame", 0, kRepeatForever, 0, 4, {1, 2, 3, 4}},
      {"repeat twice means three calls", 0.5f, 2, 0, 200, {30, 60, 90}},
      {"delay then interval", 0.5f, 1, 1.0f, 200, {60, 90}},
      {"once after a delay", 0, 0, 1.0f, 200, {60}},
      {"once without delay", 0, 0, 0, 10, {1}},
      {"delay with every frame after it", 0, 2, 0.5f, 40, {30, 31, 32}},
      {"quarter seconds", 0.25f, kRepeatForever, 0, 60, {15, 30, 45, 60}},
  };
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The last case's callback refers to locals of an iteration that has ended, so its timer must
    // not survive into this one.
    Director::getInstance().reset();
    Scene* scene = runScene();
    std::vector<int> fired;
    int frame = 0;
    scene->schedule([&](float) { fired.push_back(frame); }, "t", c.interval, c.repeat, c.delay);
    // The callback captured this counter by reference, so it records the number of the frame being
    // stepped.
    for (frame = 1; frame <= c.frames; ++frame) step();
    EXPECT_EQ(fired, c.expected);
  }
}

TEST_F(SchedulerTest, LeftOverTimeCarriesOverBetweenCalls) {
  // 0.02 s does not divide a 1/60 s frame: without carry-over only 30 calls would happen in a second.
  Scene* scene = runScene();
  int calls = 0;
  float total = 0;
  scene->schedule(
      [&](float dt) {
        ++calls;
        total += dt;
      },
      "fast", 0.02f);
  step(60);
  // 1 s / 0.02 s = 50. Two frames make 0.0333 s: one call, with 0.0133 s left over. The third
  // frame brings that to 0.03 s, enough for another call.
  EXPECT_EQ(calls, 50);
  EXPECT_NEAR(total, 1.0f, 1e-4);
  EXPECT_NEAR(director().getTotalTime(), 1.0, 1e-6);
}

class Ticker : public Node {
 public:
  static Ticker* create() {
    auto* t = new Ticker();
    t->autorelease();
    return t;
  }
  void tick(float) { ++ticks; }
  void other(float) { ++others; }
  int ticks = 0, others = 0;
};

TEST_F(SchedulerTest, SchedulingASelectorAgainReplacesItAndRestartsTheDelay) {
  Scene* scene = runScene();
  auto* node = Ticker::create();
  scene->addChild(node);

  node->scheduleOnce(&Ticker::tick, 1.0f);
  step(30);
  // The first timer was due at frame 60. Replaced at frame 30, it is now due at frame 90, so the
  // 59 steps below stop one frame short of it.
  node->scheduleOnce(&Ticker::tick, 1.0f);  // half a second in: starts again
  node->schedule(&Ticker::other, 0.5f);
  EXPECT_TRUE(node->isScheduled(&Ticker::tick));
  // One timer for each selector: the replaced one no longer counts.
  EXPECT_EQ(director().getScheduler()->timerCount(), 2u);
  step(59);
  EXPECT_EQ(node->ticks, 0);
  step(1);
  EXPECT_EQ(node->ticks, 1);
  EXPECT_FALSE(node->isScheduled(&Ticker::tick));
  // Scheduled at frame 30 with an interval of 30 frames, it has run at frames 60 and 90.
  EXPECT_EQ(node->others, 2);

  // String keys behave the same way.
  int a = 0, b = 0;
  node->schedule([&](float) { ++a; }, "key", 0.5f);
  node->schedule([&](float) { ++b; }, "key", 0.5f);
  step(30);
  EXPECT_EQ(a, 0);
  // The second callback took over the key, so only it is called.
  EXPECT_EQ(b, 1);
  node->unschedule("key");
  step(60);
  EXPECT_EQ(b, 1);
}

TEST_F(SchedulerTest, FramePhasesRunActionsThenUpdatesByPriorityThenTimers) {
  Scene* scene = runScene();
  std::vector<std::string> log;
  struct Updater : Node {
    std::vector<std::string>* log;
    std::string name;
    void update(float) override { log->push_back(name); }
  };
  auto make = [&](const char* name, int priority) {
    auto* n = new Updater();
    n->log = &log;
    n->name = name;
    n->autorelease();
    scene->addChild(n);
    // Lower priorities run first, and equal ones in the order they were scheduled: zero-a before
    // zero-b.
    n->scheduleUpdateWithPriority(priority);
    return n;
  };
  // The timer is scheduled first and the action below is started last, the reverse of the expected
  // order. The phases of a frame decide, not the order of the calls here.
  scene->schedule([&](float) { log.push_back("timer"); }, "t");
  make("late", 5);
  make("zero-a", 0);
  make("early", -1);
  make("zero-b", 0);
  scene->runAction(CallFunc::create([&] { log.push_back("action"); }));
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"action", "early", "zero-a", "zero-b", "late", "timer"}));
}

TEST_F(SchedulerTest, WorkScheduledDuringAFrameStartsInTheNextOne) {
  Scene* scene = runScene();
  std::vector<int> fired;
  int frame = 0;
  // The outer callback runs in frame 1 and adds a timer with interval 0. That timer must not join
  // the frame in progress, so its first call is in frame 2.
  scene->scheduleOnce([&](float) { scene->schedule([&](float) { fired.push_back(frame); }, "inner", 0); }, 0,
                      "outer");
  for (frame = 1; frame <= 3; ++frame) step();
  EXPECT_EQ(fired, (std::vector<int>{2, 3}));
}

TEST_F(SchedulerTest, WorkOnANodeOutsideTheRunningSceneWaitsUntilItEnters) {
  Scene* scene = runScene();
  // Without this reference the pool would destroy the parentless node at the end of the first
  // step.
  RefPtr<Node> node = Node::create();
  int fired = 0;
  node->scheduleOnce([&](float) { ++fired; }, 0.5f, "once");
  node->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
  EXPECT_TRUE(node->isPaused());
  step(60);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(node->getPositionX(), 0);
  EXPECT_EQ(node->numberOfRunningActions(), 1u);

  scene->addChild(node.get());
  EXPECT_FALSE(node->isPaused());
  // The second spent outside the scene does not count: the half second starts on entering and ends
  // at the 30th frame from there.
  step(29);
  EXPECT_EQ(fired, 0);
  step(1);
  EXPECT_EQ(fired, 1);
  EXPECT_FLOAT_EQ(node->getPositionX(), 30);
}

TEST_F(SchedulerTest, PauseIsAStateThatNewWorkObeysToo) {
  Scene* scene = runScene();
  Node* parent = Node::create();
  Node* child = Node::create();
  scene->addChild(parent);
  parent->addChild(child);

  // Pauses a node that is already running. The timer and the action added to it below must wait
  // although they are newer than the pause.
  parent->pauseSchedulerAndActions();
  int parentCalls = 0, childCalls = 0;
  parent->schedule([&](float) { ++parentCalls; }, "p");
  parent->runAction(FadeOut::create(0.1f));
  child->schedule([&](float) { ++childCalls; }, "c");
  step(10);
  EXPECT_EQ(parentCalls, 0);
  EXPECT_EQ(parent->getOpacity(), 255);
  EXPECT_EQ(parent->numberOfRunningActions(), 1u);  // paused actions still count
  EXPECT_EQ(childCalls, 10);                        // the child is not paused with its parent

  parent->resumeSchedulerAndActions();
  // 0.1 s is 6 frames, so the fade has just ended. The ten paused frames were not made up for.
  step(6);
  EXPECT_EQ(parentCalls, 6);
  EXPECT_EQ(parent->getOpacity(), 0);
}

TEST_F(SchedulerTest, EnteringEndsAPauseMadeWhileBuildingAndExitingPauses) {
  Scene* scene = runScene();
  RefPtr<Node> layer = Node::create();
  int calls = 0;
  layer->schedule([&](float) { ++calls; }, "tick");
  layer->pauseSchedulerAndActions();  // during construction
  scene->addChild(layer.get());
  step(3);
  EXPECT_EQ(calls, 3);

  // The reference held by the test keeps the node alive while it has no parent, so it can be
  // checked and added again.
  layer->removeFromParentAndCleanup(false);  // exit pauses, keeps the timer
  step(3);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(layer->isScheduled("tick"));
  scene->addChild(layer.get());
  step(1);
  EXPECT_EQ(calls, 4);

  layer->runAction(DelayTime::create(5));
  layer->removeFromParent();  // with cleanup: everything stops
  EXPECT_FALSE(layer->isScheduled("tick"));
  EXPECT_EQ(layer->numberOfRunningActions(), 0u);
}

TEST_F(SchedulerTest, DirectorPauseStopsTheSchedulerOnly) {
  Scene* scene = runScene();
  int calls = 0;
  scene->schedule([&](float) { ++calls; }, "t");
  director().pause();
  step(5);
  EXPECT_EQ(calls, 0);
  director().resume();
  // Exactly five calls: the frames stepped during the pause are lost, not caught up.
  step(5);
  EXPECT_EQ(calls, 5);
}

TEST_F(SchedulerTest, AStepFarLongerThanTheIntervalEndsAndKeepsThePhase) {
  // A clock that jumped by days must not call a fast selector billions of times in one frame.
  Scene* scene = runScene();
  int fast = 0, bounded = 0;
  scene->schedule([&](float) { ++fast; }, "fast", 0.001f);
  scene->schedule([&](float) { ++bounded; }, "bounded", 0.001f, 4);
  // 1e7 s holds about 1e10 intervals of 0.001 s. The unbounded timer skips most of them, while the
  // bounded one needs just 4 + 1 calls.
  director().stepFrame(1e7f);
  EXPECT_GT(fast, 0);
  EXPECT_EQ(bounded, 5);  // a bounded selector still makes all of its calls
  EXPECT_FALSE(scene->isScheduled("bounded"));
  EXPECT_TRUE(scene->isScheduled("fast"));
  EXPECT_FALSE(errors.empty());  // the skipped calls are logged
  int before = fast;
  director().stepFrame(0.0105f);  // the timer runs on at its own pace afterwards
  // 0.0105 s is ten and a half intervals. Whether an eleventh call fits depends on the time left
  // over from the long step.
  EXPECT_GE(fast - before, 10);
  EXPECT_LE(fast - before, 11);
}

TEST_F(SchedulerTest, ATimerUnscheduledInItsOwnCallbackStopsWithinACatchUp) {
  Scene* scene = runScene();
  int calls = 0;
  scene->schedule(
      [&](float) {
        ++calls;
        scene->unschedule("self");
      },
      "self", 0.1f);
  director().stepFrame(0.5f);  // five intervals are due, but the first call ends the timer
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(scene->isScheduled("self"));
  step(60);
  EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, ANodeRemovedAndReAddedInOneFrameKeepsOrLosesItsWorkByCleanup) {
  Scene* scene = runScene();
  Node* other = Node::create();
  scene->addChild(other);
  RefPtr<Node> node = Node::create();
  scene->addChild(node.get());
  int calls = 0;
  node->schedule([&](float) { ++calls; }, "tick");
  node->runAction(MoveBy::create(1, Vec2(60, 0)));
  node->removeFromParentAndCleanup(false);  // exits (pauses), then enters again elsewhere
  other->addChild(node.get());
  step(60);
  // Moving to another parent between two frames costs no call, and the one-second move ends on
  // time.
  EXPECT_EQ(calls, 60);
  EXPECT_FLOAT_EQ(node->getPositionX(), 60);

  node->runAction(MoveBy::create(1, Vec2(60, 0)));
  node->removeFromParentAndCleanup(true);  // cleanup stops and unschedules everything
  scene->addChild(node.get());
  EXPECT_FALSE(node->isPaused());
  EXPECT_FALSE(node->isScheduled("tick"));
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
  step(10);
  EXPECT_EQ(calls, 60);
  // Had the second move survived the cleanup, the node would be on its way to 120.
  EXPECT_FLOAT_EQ(node->getPositionX(), 60);
  node->schedule([&](float) { ++calls; }, "tick");  // new work runs at once: it is in the scene
  step(1);
  EXPECT_EQ(calls, 61);
}

TEST_F(SchedulerTest, ANodeDestroyedOutsideTheSceneTakesItsWaitingWorkAlong) {
  Node* node = Node::create();
  node->schedule([](float) {}, "tick");
  node->scheduleUpdate();
  node->runAction(MoveBy::create(1, Vec2(1, 1)));
  EXPECT_EQ(node->numberOfRunningActions(), 1u);
  // Only the timed selector counts here; the per-frame update is not a timer.
  EXPECT_EQ(director().getScheduler()->timerCount(), 1u);
  step(3);  // the pool drains: the node is gone
  EXPECT_EQ(director().getScheduler()->timerCount(), 0u);
  EXPECT_EQ(director().getActionManager()->totalActionCount(), 0u);
}

TEST_F(SchedulerTest, ASelectorMayRemoveAndReleaseItsOwnNode) {
  Scene* scene = runScene();
  Node* node = Node::create();
  scene->addChild(node);
  bool after = false;
  node->schedule(
      [node, &after](float) {
        // The scene's reference goes here, and the pool's went at the end of an earlier frame or
        // goes at the end of this one. The callback captured a plain pointer, which keeps nothing
        // alive.
        node->removeFromParent();
        // Still alive here: the scheduler holds the node until the call returns.
        after = node->getParent() == nullptr && !node->isScheduled("self");
      },
      "self");
  // The second step shows that the timer is not called again, which would use the node after its
  // release.
  step(2);
  EXPECT_TRUE(after);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}

}  // namespace
}  // namespace lumen::test
