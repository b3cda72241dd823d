// Progress timers: the shown part of the picture for bars and radial sweeps, and the percentage
// driven by the progress actions.

#include <gtest/gtest.h>

#include "action/ActionProgress.h"
#include "render/RecordingRenderer.h"
#include "render/Texture2D.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

namespace lumen {
namespace {

// Checks which part of a picture a ProgressTimer shows, first as geometry in fractions of the
// picture (0 to 1, y up) and then as the vertices it hands to a RecordingRenderer. Timers are
// built here over a plain white texture of a chosen size, since only shape and texture coordinates
// matter. Type, midpoint, change rate and direction persist on a timer, so tests that reuse one
// set whatever the next check depends on.
RefPtr<ProgressTimer> timerOf(int w, int h) {
  RefPtr<Texture2D> texture = Texture2D::createWithPixels(std::vector<uint8_t>(w * h * 4, 255), w, h);
  return ProgressTimer::create(Sprite::createWithTexture(texture.get()));
}

void expectNear(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

// On an axis with rate 1 the shown length is the percentage, placed so that the midpoint stays
// fixed: 25 % with midpoint x 1 covers 0.75 to 1, and 50 % around 0.5 covers 0.25 to 0.75. An axis
// with rate 0 keeps its full extent.
TEST(ProgressTimerTest, BarGrowsFromItsMidpointAlongTheChangingAxes) {
  struct Case {
    Vec2 midpoint, rate;
    float percent;
    Vec2 min, max;
  } cases[] = {
      {{0, 0.5f}, {1, 0}, 25, {0, 0}, {0.25f, 1}},                 // left to right
      {{1, 0.5f}, {1, 0}, 25, {0.75f, 0}, {1, 1}},                 // right to left
      {{0.5f, 0}, {0, 1}, 40, {0, 0}, {1, 0.4f}},                  // bottom up
      {{0.5f, 0.5f}, {1, 1}, 50, {0.25f, 0.25f}, {0.75f, 0.75f}},  // from the centre both ways
      {{0, 0.5f}, {1, 0}, 100, {0, 0}, {1, 1}},
  };
  RefPtr<ProgressTimer> timer = timerOf(200, 20);
  timer->setType(ProgressTimerType::Bar);
  for (const auto& c : cases) {
    timer->setMidpoint(c.midpoint);
    timer->setBarChangeRate(c.rate);
    timer->setPercentage(c.percent);
    Vec2 min, max;
    timer->barBounds(min, max);
    expectNear(min, c.min);
    expectNear(max, c.max);
  }
}

TEST(ProgressTimerTest, BarDrawsTheMatchingPartOfThePicture) {
  RefPtr<ProgressTimer> timer = timerOf(200, 20);
  EXPECT_EQ(timer->getContentSize(), Size(200, 20));
  timer->setType(ProgressTimerType::Bar);
  timer->setMidpoint(Vec2(0, 0.5f));
  timer->setBarChangeRate(Vec2(1, 0));
  // The recorder accumulates calls, so the single call expected after the second draw also relies
  // on the first having added none.
  RecordingRenderer r;
  timer->draw(r, AffineTransform::identity(), 255);
  EXPECT_TRUE(r.calls().empty());  // 0 % shows nothing
  timer->setPercentage(50);
  timer->draw(r, AffineTransform::identity(), 255);
  ASSERT_EQ(r.calls().size(), 1u);
  const auto& v = r.calls()[0].vertices;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[0].x, 0);
  // Half of the 200 point width, with u cut to match, so the picture is cropped rather than
  // squeezed.
  EXPECT_FLOAT_EQ(v[1].x, 100);
  EXPECT_FLOAT_EQ(v[2].y, 20);
  EXPECT_FLOAT_EQ(v[1].u, 0.5f);
  EXPECT_FLOAT_EQ(v[0].v, 1);  // bottom of the picture: its last row
}

// The outline is the centre, the start at top middle, each corner passed, then the end point. A
// quarter turn passes one corner, (1, 1), and ends at (1, 0.5), which makes four points.
TEST(ProgressTimerTest, RadialSweepsClockwiseFromTwelveOClock) {
  RefPtr<ProgressTimer> timer = timerOf(100, 100);
  timer->setType(ProgressTimerType::Radial);
  EXPECT_TRUE(timer->radialOutline().empty());
  timer->setPercentage(25);
  std::vector<Vec2> quarter = timer->radialOutline();
  ASSERT_EQ(quarter.size(), 4u);
  expectNear(quarter[0], {0.5f, 0.5f});
  expectNear(quarter[1], {0.5f, 1});
  expectNear(quarter[2], {1, 1});
  expectNear(quarter[3], {1, 0.5f});

  // Reversing mirrors the sweep, so the same quarter passes the top left corner instead.
  timer->setReverseDirection(true);
  std::vector<Vec2> back = timer->radialOutline();
  ASSERT_EQ(back.size(), 4u);
  expectNear(back[2], {0, 1});
  expectNear(back[3], {0, 0.5f});

  timer->setReverseDirection(false);
  timer->setPercentage(100);
  std::vector<Vec2> full = timer->radialOutline();
  ASSERT_EQ(full.size(), 7u);  // centre, top, four corners, top again
  expectNear(full.back(), {0.5f, 1});
  RecordingRenderer r;
  timer->draw(r, AffineTransform::identity(), 255);
  ASSERT_EQ(r.calls().size(), 1u);
  // As a fan, the centre is shared by every triangle: seven vertices make five triangles.
  EXPECT_TRUE(r.calls()[0].fan);
  EXPECT_EQ(r.calls()[0].vertices.size(), 7u);
}

TEST(ProgressTimerTest, ProgressActionsDriveThePercentageWhichStaysInRange) {
  RefPtr<ProgressTimer> timer = timerOf(10, 10);
  RefPtr<ProgressFromTo> action = ProgressFromTo::create(10, 0, 100);
  action->startWithTarget(timer.get());
  // The action takes the elapsed fraction, not seconds: 0.3 of the way from 0 to 100 is 30,
  // whatever the duration of 10.
  action->update(0.3f);
  EXPECT_FLOAT_EQ(timer->getPercentage(), 30);
  action->update(1);
  EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
  timer->setPercentage(150);
  EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
  timer->setPercentage(-5);
  EXPECT_FLOAT_EQ(timer->getPercentage(), 0);
  // NaN compares false with every number, so it needs its own check besides the two out-of-range
  // ones.
  timer->setPercentage(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(timer->getPercentage(), 0);
  EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);
}

}  // namespace
}  // namespace lumen
