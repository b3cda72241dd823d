// Geometry helpers and the engine random generator.

#include <gtest/gtest.h>

#include <set>

#include "base/Geometry.h"
#include "base/Random.h"
#include "base/Utf8.h"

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

TEST(Utf8Test, EncodesEachLengthAtItsBoundaries) {
  std::string out;
  for (char32_t cp : {U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'})
    lumen::appendUtf8(out, cp);
  EXPECT_EQ(out, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
  EXPECT_EQ(lumen::decodeUtf8(out),
            (std::vector<char32_t>{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}));
}

TEST(Utf8Test, MalformedSequencesBecomeOneReplacementAndKeepWhatFollows) {
  constexpr char32_t R = 0xFFFD;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> decoded;
  };
  const Case cases[] = {
      {"overlong slash",
       "a\xC0\xAF"
       "b",
       {'a', R, 'b'}},
      {"overlong three-byte NUL",
       "\xE0\x80\x80"
       "z",
       {R, 'z'}},
      {"overlong four-byte", "\xF0\x82\x82\xAC!", {R, '!'}},
      {"surrogate",
       "b\xED\xA0\x80"
       "c",
       {'b', R, 'c'}},
      {"above U+10FFFF",
       "\xF4\x90\x80\x80"
       "d",
       {R, 'd'}},
      {"F5 lead",
       "\xF5\x80\x80\x80"
       "e",
       {R, 'e'}},
      {"five-byte lead",
       "\xF8\x88\x80\x80\x80"
       "f",
       {R, R, R, R, R, 'f'}},
      {"stray continuation",
       "a\x80"
       "b\xBF\xBF"
       "c",
       {'a', R, 'b', R, R, 'c'}},
      {"lead byte cut off mid-text",
       "ab\xE2"
       "c",
       {'a', 'b', R, 'c'}},
      {"two of three bytes mid-text",
       "x\xE2\x82"
       "y\xC3"
       "z",
       {'x', R, 'y', R, 'z'}},
      {"cut-off lead before a valid character", "\xF0\x9F\xC3\xA9", {R, 0xE9}},
      {"lead byte at the end", "ab\xE2", {'a', 'b', R}},
      {"two of four bytes at the end", "ok\xF0\x9F", {'o', 'k', R}},
      {"bytes never used",
       "\xFE\xFF"
       "g",
       {R, R, 'g'}},
      {"well formed", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lumen::decodeUtf8(c.bytes), c.decoded);
    // The sanitised text is valid and decodes to the same characters.
    std::string clean = lumen::sanitizeUtf8(c.bytes);
    EXPECT_EQ(lumen::decodeUtf8(clean), c.decoded);
    std::string reencoded;
    for (char32_t cp : c.decoded) lumen::appendUtf8(reencoded, cp);
    EXPECT_EQ(clean, reencoded);
  }
  // Code points that UTF-8 cannot carry are written as the replacement character.
  std::string out;
  lumen::appendUtf8(out, 0xD800);
  lumen::appendUtf8(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}
