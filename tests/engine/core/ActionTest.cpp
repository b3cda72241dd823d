// Action timing over fixed frames, sequence carry-over, easing curves and call-back ownership.

#include <cmath>

#include "CoreTestSupport.h"
#include "action/Actions.h"
#include "render/SpriteFrame.h"
#include "render/Texture2D.h"
#include "scene/Sprite.h"

namespace lumen::test {
namespace {

// Steps the director by hand and reads node state back after a known number of frames, so each
// expected value can be worked out from the durations; sixty default steps make one second. Most
// tests take a node that is already in the running scene, attach an action, step, then compare
// position, opacity or the number of running actions. That number falls to zero in the very step
// that completes the last action. Call-backs record into local variables by reference, so those
// locals have to outlive the stepping.
class ActionTest : public CoreTest {
 protected:
  // The node joins the running scene before it is returned, so actions put on it advance with
  // step().
  Node* runningNode() {
    Scene* scene = runScene();
    Node* node = Node::create();
    scene->addChild(node);
    return node;
  }
};

TEST_F(ActionTest, IntervalActionsReachTheirEndAfterExactlyTheirDuration) {
  struct Case {
    const char* name;
    // A factory rather than an action, so that each action is created after the director has been
    // reset for its row.
    std::function<Action*()> make;
    std::function<float(Node*)> read;
    // Expected readings after 30 and 60 steps of a one-second action.
    float half, end;
  };
  // Start values are the node's defaults: scale 1 going to 3 is 2 halfway, and opacity 255 going
  // to 55 is 155.
  const Case cases[] = {
      {"move to", [] { return MoveTo::create(1, Vec2(100, 40)); }, [](Node* n) { return n->getPositionX(); },
       50, 100},
      {"move by", [] { return MoveBy::create(1, Vec2(-60, 0)); }, [](Node* n) { return n->getPositionX(); },
       -30, -60},
      {"scale to", [] { return ScaleTo::create(1, 3); }, [](Node* n) { return n->getScaleY(); }, 2, 3},
      {"scale to x/y", [] { return ScaleTo::create(1, 2, 0.5f); }, [](Node* n) { return n->getScaleY(); },
       0.75f, 0.5f},
      {"scale by", [] { return ScaleBy::create(1, 4); }, [](Node* n) { return n->getScaleX(); }, 2.5f, 4},
      {"rotate by", [] { return RotateBy::create(1, 90); }, [](Node* n) { return n->getRotation(); }, 45, 90},
      {"fade to", [] { return FadeTo::create(1, 55); }, [](Node* n) { return float(n->getOpacity()); }, 155,
       55},
      {"tint to", [] { return TintTo::create(1, 255, 55, 255); },
       [](Node* n) { return float(n->getColor().g); }, 155, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Director::getInstance().reset();
    Node* node = runningNode();
    node->runAction(c.make());
    step(30);
    // Opacity and colour are whole numbers, so the halfway value may be off by rounding; the end
    // value below has to match.
    EXPECT_NEAR(c.read(node), c.half, 0.51f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    step(30);
    EXPECT_FLOAT_EQ(c.read(node), c.end);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
  }
}

TEST_F(ActionTest, ScaleToLandsOnItsTargetFromAHugeScale) {
  Node* node = runningNode();
  // At this size neighbouring floats are 2 apart. Computing start plus the full difference would
  // round the 0.9 away and end on 0, so the action has to set its target directly at the end.
  node->setScale(1, 21474836.0f);
  node->runAction(ScaleTo::create(0.5f, 1, 0.9f));
  step(30);
  EXPECT_EQ(node->getScaleY(), 0.9f);
  EXPECT_EQ(node->getScaleX(), 1.0f);
}

TEST_F(ActionTest, FadeInAndOutUseFixedEndsWhateverTheCurrentOpacity) {
  Node* node = runningNode();
  node->setOpacity(100);
  node->runAction(FadeIn::create(1));
  step(1);
  // One of sixty steps adds 255 / 60 = 4.25, kept as 4.
  EXPECT_EQ(node->getOpacity(), 4);  // starts from 0, not from 100
  step(59);
  EXPECT_EQ(node->getOpacity(), 255);

  node->setOpacity(30);
  node->runAction(FadeOut::create(1));
  step(1);
  // 255 - 4.25 = 250.75 is kept as 251, so the value is rounded, not cut off.
  EXPECT_EQ(node->getOpacity(), 251);  // starts from 255, not from 30
  step(59);
  EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(ActionTest, TimeLeftOverInASequenceGoesToTheNextAction) {
  Node* node = runningNode();
  node->runAction(Sequence::create({MoveBy::create(0.5f, Vec2(60, 0)), MoveBy::create(0.5f, Vec2(0, 60))}));
  // 0.3 s of a 0.5 s move is 60%, so 36 of 60.
  director().stepFrame(0.3f);
  EXPECT_FLOAT_EQ(node->getPositionX(), 36);
  EXPECT_FLOAT_EQ(node->getPositionY(), 0);
  director().stepFrame(0.3f);  // 0.1 s of this step belongs to the second move
  EXPECT_FLOAT_EQ(node->getPositionX(), 60);
  // 0.1 s of 0.5 s is a fifth of 60. The tolerance covers the float error in the time carried
  // over.
  EXPECT_NEAR(node->getPositionY(), 12, 1e-4);
  // Only 0.4 s of the second move is left; the surplus must not carry the node past 60.
  director().stepFrame(0.5f);
  EXPECT_FLOAT_EQ(node->getPositionY(), 60);
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ZeroLengthActionsCompleteInTheStepThatReachesThem) {
  Node* node = runningNode();
  std::vector<std::pair<std::string, int>> calls;
  int frame = 0;
  // The label is captured by value because the parameter is gone when the call-back runs. The
  // frame is captured by reference, so it is read at the moment of the call.
  auto mark = [&](const char* what) {
    return CallFunc::create([&calls, &frame, what] { calls.emplace_back(what, frame); });
  };
  node->runAction(
      Sequence::create({mark("a"), DelayTime::create(0), mark("b"), Hide::create(), DelayTime::create(0.5f),
                        mark("mid"), DelayTime::create(0.5f), mark("c"), Show::create(), mark("d")}));
  for (frame = 1; frame <= 60; ++frame) {
    step();
    // One frame before the end the node is still hidden and the sequence still counts as running.
    if (frame == 59) {
      EXPECT_FALSE(node->isVisible());
      EXPECT_EQ(node->numberOfRunningActions(), 1u);
    }
  }
  // Entries that share a frame show that nothing waits for the next step: "a", the zero delay and
  // "b" all complete in frame 1, and "c", Show and "d" in frame 60.
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{
                       {"a", 1}, {"b", 1}, {"mid", 30}, {"c", 60}, {"d", 60}}));
  EXPECT_TRUE(node->isVisible());
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, EasingCurves) {
  struct Case {
    const char* name;
    ActionEase* ease;
    float t, expected;
  };
  // Only fills the place of the wrapped action; ease() is called directly and nothing runs.
  auto inner = [] { return DelayTime::create(1); };
  // With rate 2, "in" squares the time (0.5 gives 0.25) and "out" takes its root (0.25 gives 0.5).
  // In-out does half of each: 0.25 doubles to 0.5, squares to 0.25 and halves to 0.125. Back in
  // mirrors back out: 1 - 1.0876975 = -0.0876975.
  const Case cases[] = {
      {"in", EaseIn::create(inner(), 2), 0.5f, 0.25f},
      {"out", EaseOut::create(inner(), 2), 0.25f, 0.5f},
      {"in-out first half", EaseInOut::create(inner(), 2), 0.25f, 0.125f},
      {"in-out second half", EaseInOut::create(inner(), 2), 0.75f, 0.875f},
      {"sine in-out middle", EaseSineInOut::create(inner()), 0.5f, 0.5f},
      {"sine in-out quarter", EaseSineInOut::create(inner()), 0.25f, 0.1464466f},
      {"sine out", EaseSineOut::create(inner()), 0.5f, 0.7071068f},
      {"back out overshoots", EaseBackOut::create(inner()), 0.5f, 1.0876975f},
      {"back out ends on 1", EaseBackOut::create(inner()), 1, 1},
      {"back in pulls back", EaseBackIn::create(inner()), 0.5f, -0.0876975f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.ease->ease(c.t), c.expected, 1e-5);
  }
}

TEST_F(ActionTest, EaseBackOutOvershootsThenLandsOnTheTarget) {
  Node* node = runningNode();
  node->runAction(EaseBackOut::create(MoveTo::create(1, Vec2(100, 0))));
  // Three quarters of the way through, the curve is above 1, so the node is beyond x = 100.
  step(45);
  EXPECT_GT(node->getPositionX(), 100);
  step(15);
  EXPECT_FLOAT_EQ(node->getPositionX(), 100);
}

TEST_F(ActionTest, RepeatAndRepeatForeverRestartWithoutLosingTime) {
  Node* node = runningNode();
  std::vector<int> fired;
  int frame = 0;
  // A quarter of a second is 15 frames, so the three rounds fire at 15, 30 and 45. A round that
  // dropped its left-over time would push the later ones back.
  node->runAction(Repeat::create(
      Sequence::create({DelayTime::create(0.25f), CallFunc::create([&] { fired.push_back(frame); })}), 3));
  for (frame = 1; frame <= 120; ++frame) step();
  EXPECT_EQ(fired, (std::vector<int>{15, 30, 45}));
  EXPECT_EQ(node->numberOfRunningActions(), 0u);

  fired.clear();
  node->runAction(RepeatForever::create(
      Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { fired.push_back(frame); })})));
  for (frame = 1; frame <= 120; ++frame) step();
  EXPECT_EQ(fired, (std::vector<int>{30, 60, 90, 120}));
  // This action does not finish by itself; it counts as running until it is stopped.
  EXPECT_EQ(node->numberOfRunningActions(), 1u);
  node->stopAllActions();
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SpawnRunsTogetherAndRotateToTakesTheShortWay) {
  Node* node = runningNode();
  node->setRotation(350);
  // From 350 to 10 the short way is +20 degrees, not -340. The angle may be stored past a full
  // turn, so it is compared modulo 360.
  node->runAction(
      Spawn::create({MoveTo::create(1, Vec2(10, 10)), FadeOut::create(0.5f), RotateTo::create(1, 10)}));
  step(30);
  EXPECT_EQ(node->getOpacity(), 0);
  EXPECT_NEAR(std::fmod(node->getRotation(), 360.0f), 0, 1e-3);  // 350 + 20 * 0.5
  step(30);
  EXPECT_FLOAT_EQ(node->getPositionX(), 10);
  EXPECT_NEAR(std::fmod(node->getRotation(), 360.0f), 10, 1e-3);
  // The group lasts as long as its longest part, one second, although the fade ended halfway.
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, TagsStopAndLookUp) {
  Node* node = runningNode();
  Action* a = node->runAction(MoveBy::create(1, Vec2(10, 0)));
  a->setTag(7);
  node->runAction(DelayTime::create(1));
  EXPECT_EQ(node->getActionByTag(7), a);
  EXPECT_EQ(node->getActionByTag(8), nullptr);
  node->stopActionByTag(7);
  EXPECT_EQ(node->getActionByTag(7), nullptr);
  // The untagged delay is untouched by stopping tag 7.
  EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(ActionTest, ACallBackMayRemoveItsOwnNodeWithCleanup) {
  Node* node = runningNode();
  // Fetched first, because the call-back takes the node out of its parent.
  Node* parent = node->getParent();
  int after = 0;
  node->runAction(
      Sequence::create({DelayTime::create(0.1f), CallFuncN::create([](Node* n) { n->removeFromParent(); }),
                        CallFunc::create([&] { ++after; })}));
  node->runAction(MoveBy::create(1, Vec2(5, 5)));  // stepped after the call-back in the same frame
  step(10);
  EXPECT_EQ(parent->getChildrenCount(), 0u);
  EXPECT_EQ(after, 0);  // cleanup stopped the rest of the sequence
  // Nothing is checked afterwards: these frames only have to run without touching the removed
  // node.
  step(10);
}

TEST_F(ActionTest, ACallBackMayStopItsOwnRepeatingActionAndStartAnother) {
  Node* node = runningNode();
  int calls = 0;
  // The lambda uses its captures after stopping the action that holds it, so the engine must keep
  // that action alive until the call returns.
  node->runAction(RepeatForever::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] {
                                                            ++calls;
                                                            node->stopAllActions();
                                                            node->runAction(
                                                                MoveBy::create(0.5f, Vec2(10, 0)));
                                                          }),
                                                          MoveBy::create(1, Vec2(100, 0))})));
  step(60);
  // One round takes 1.1 s, so a second call could not come within these 60 steps anyway. The
  // position is the real proof: an unstopped sequence would have added most of its 100.
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(node->getPositionX(), 10);  // the rest of the stopped sequence never ran
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, AnActionRunsOnOneNodeAtATime) {
  Scene* scene = runScene();
  Node* a = Node::create();
  Node* b = Node::create();
  scene->addChild(a);
  scene->addChild(b);
  Action* move = MoveBy::create(1, Vec2(10, 0));
  a->runAction(move);
  b->runAction(move);
  // The second node refuses the action and an error is recorded, while the first node keeps
  // running it.
  EXPECT_EQ(b->numberOfRunningActions(), 0u);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("Assert failed"), std::string::npos);
  // A clone is an action of its own, so both nodes can finish their moves.
  b->runAction(move->clone());
  step(60);
  EXPECT_FLOAT_EQ(a->getPositionX(), 10);
  EXPECT_FLOAT_EQ(b->getPositionX(), 10);
}

TEST_F(ActionTest, AnimateShowsEachFrameForItsDelayAndCanRestore) {
  Scene* scene = runScene();
  std::vector<SpriteFrame*> frames;
  // The frames are 1, 2 and 3 pixels wide and the original is 8, so the sprite's width alone tells
  // which picture is showing. Each pixel takes four bytes.
  for (int i = 0; i < 3; ++i)
    frames.push_back(SpriteFrame::create(
        Texture2D::createWithPixels(std::vector<uint8_t>(4 * (i + 1) * 2, 255), i + 1, 2)));
  Texture2D* original = Texture2D::createWithPixels(std::vector<uint8_t>(4 * 8 * 8, 0), 8, 8);
  Sprite* sprite = Sprite::createWithTexture(original);
  scene->addChild(sprite);
  Animation* animation = Animation::create(frames, 0.1f);
  animation->setRestoreOriginalFrame(true);
  sprite->runAction(Animate::create(animation));

  std::vector<float> widths;
  for (int frame = 1; frame <= 18; ++frame) {
    step();
    // Read after the step, so the sixth step, which reaches 0.1 s, already shows the second frame.
    // That is why the first width appears five times and the others six.
    widths.push_back(sprite->getContentSize().width);
  }
  // Each frame shows for 0.1 s (six steps); the original comes back when the animation ends.
  EXPECT_EQ(widths, (std::vector<float>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 8}));
  EXPECT_EQ(sprite->getTexture(), original);
}

// A node that takes progress actions and keeps the last percentage written in a plain field for
// the test to read.
class Gauge : public Node, public PercentageTarget {
 public:
  static Gauge* create() {
    auto* g = new Gauge();
    g->autorelease();
    return g;
  }
  void setPercentage(float p) override { percentage = p; }
  float getPercentage() const override { return percentage; }
  float percentage = 0;
};

TEST_F(ActionTest, ProgressActionsDriveThePercentage) {
  Scene* scene = runScene();
  Gauge* gauge = Gauge::create();
  scene->addChild(gauge);
  gauge->runAction(ProgressFromTo::create(1, 100, 0));
  step(15);
  EXPECT_NEAR(gauge->percentage, 75, 1e-3);
  step(45);
  EXPECT_FLOAT_EQ(gauge->percentage, 0);
  // Starts from the current value, 0, so half of its 0.5 s gives 25.
  gauge->runAction(ProgressTo::create(0.5f, 50));
  step(15);
  EXPECT_NEAR(gauge->percentage, 25, 1e-3);
}

}  // namespace
}  // namespace lumen::test
