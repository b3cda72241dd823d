// Geometry helpers and the engine random generator.

#include <gtest/gtest.h>

#include <set>

#include "base/Geometry.h"
#include "base/Random.h"

namespace lumen {
namespace {

TEST(GeometryTest, RectanglesContainIntersectAndUnite) {
  const Rect r(10, 20, 30, 40);
  struct Case {
    Vec2 p;
    bool inside;
  };
  for (const Case& c : {Case{{10, 20}, true}, Case{{40, 60}, true}, Case{{25, 40}, true},
                        Case{{9.9f, 30}, false}, Case{{20, 60.1f}, false}}) {
    EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
  }
  EXPECT_TRUE(r.intersectsRect(Rect(40, 60, 5, 5)));  // touching corners count
  EXPECT_FALSE(r.intersectsRect(Rect(41, 20, 5, 5)));
  EXPECT_EQ(r.unionWithRect(Rect(0, 50, 5, 20)), Rect(0, 20, 40, 50));
}

TEST(GeometryTest, TransformsConcatenateInOrderAndInvert) {
  AffineTransform t =
      AffineTransform::concat(AffineTransform::makeScale(2, 3), AffineTransform::makeTranslation(10, 0));
  EXPECT_EQ(t.apply(Vec2(1, 1)), Vec2(12, 3));  // scaled first, then moved
  Vec2 back = t.invert().apply(Vec2(12, 3));
  EXPECT_NEAR(back.x, 1, 1e-6);
  EXPECT_NEAR(back.y, 1, 1e-6);
  // A transform that flattens everything has no inverse; the identity stands in.
  EXPECT_EQ(AffineTransform::makeScale(0, 1).invert(), AffineTransform::identity());
  Rect box = AffineTransform::makeRotation(45).apply(Rect(0, 0, 2, 2));
  EXPECT_NEAR(box.size.width, 2 * std::sqrt(2.0f), 1e-5);
}

TEST(RandomTest, SeededSequencesRepeatAndRangesAreInclusive) {
  Random::seed(1234);
  std::vector<uint32_t> first;
  for (int i = 0; i < 5; ++i) first.push_back(Random::next());
  Random::seed(1234);
  for (uint32_t v : first) EXPECT_EQ(Random::next(), v);
  EXPECT_EQ(Random::currentSeed(), 1234u);

  std::set<int> seen;
  for (int i = 0; i < 500; ++i) {
    int v = Random::nextInt(-2, 2);
    ASSERT_GE(v, -2);
    ASSERT_LE(v, 2);
    seen.insert(v);
    float f = Random::nextFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(Random::nextInt(7, 7), 7);
  EXPECT_EQ(Random::nextInt(9, 3), 9);
}

}  // namespace
}  // namespace lumen
