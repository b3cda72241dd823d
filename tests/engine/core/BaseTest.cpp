// Geometry helpers, the engine random generator, UTF-8 and JSON.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/Geometry.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Random.h"
#include "base/SharedLibrary.h"
#include "base/Utf8.h"

namespace lumen {
namespace {

// Exercises the base helpers through their public calls: rectangles and transforms, the seeded
// random generator, functions bound from a shared library, UTF-8, JSON and log escaping. Most
// tests walk a table of inputs and expected results, and add the row's text or name to a failure
// message. The text tests go both ways, so what is written must also read back. The random
// generator is state shared by the whole process, so its test seeds it before drawing.
TEST(GeometryTest, RectanglesContainIntersectAndUnite) {
  const Rect r(10, 20, 30, 40);
  struct Case {
    Vec2 p;
    bool inside;
  };
  // The far corner is (10 + 30, 20 + 40) = (40, 60) and both edges count as inside. So x 9.9 falls
  // just left of the rectangle and y 60.1 just beyond it.
  for (const Case& c : {Case{{10, 20}, true}, Case{{40, 60}, true}, Case{{25, 40}, true},
                        Case{{9.9f, 30}, false}, Case{{20, 60.1f}, false}}) {
    EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
  }
  EXPECT_TRUE(r.intersectsRect(Rect(40, 60, 5, 5)));  // touching corners count
  EXPECT_FALSE(r.intersectsRect(Rect(41, 20, 5, 5)));
  // The union spans x 0 to 40 and y 20 to max(60, 70) = 70, which gives the size 40 x 50.
  EXPECT_EQ(r.unionWithRect(Rect(0, 50, 5, 20)), Rect(0, 20, 40, 50));
}

TEST(GeometryTest, TransformsConcatenateInOrderAndInvert) {
  AffineTransform t =
      AffineTransform::concat(AffineTransform::makeScale(2, 3), AffineTransform::makeTranslation(10, 0));
  EXPECT_EQ(t.apply(Vec2(1, 1)), Vec2(12, 3));  // scaled first, then moved
  // The inverse undoes the move first and then the scale: (12 - 10) / 2 = 1 and 3 / 3 = 1.
  Vec2 back = t.invert().apply(Vec2(12, 3));
  EXPECT_NEAR(back.x, 1, 1e-6);
  EXPECT_NEAR(back.y, 1, 1e-6);
  // A transform that flattens everything has no inverse; the identity stands in.
  EXPECT_EQ(AffineTransform::makeScale(0, 1).invert(), AffineTransform::identity());
  // The angle is in degrees, and applying a transform to a rectangle gives the upright box around
  // the result. A 2 x 2 square on its corner is as wide as its diagonal, about 2.83.
  Rect box = AffineTransform::makeRotation(45).apply(Rect(0, 0, 2, 2));
  EXPECT_NEAR(box.size.width, 2 * std::sqrt(2.0f), 1e-5);
}

TEST(RandomTest, SeededSequencesRepeatAndRangesAreInclusive) {
  Random::seed(1234);
  std::vector<uint32_t> first;
  for (int i = 0; i < 5; ++i) first.push_back(Random::next());
  Random::seed(1234);
  for (uint32_t v : first) EXPECT_EQ(Random::next(), v);
  // Still the value given to seed, although draws have advanced the sequence since.
  EXPECT_EQ(Random::currentSeed(), 1234u);

  std::set<int> seen;
  // With only five possible values, 500 even draws leave practically no chance that one is never
  // seen. The set then proves that both ends, -2 and 2, can come up.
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
  // A range given backwards yields its first argument instead of failing.
  EXPECT_EQ(Random::nextInt(9, 3), 9);
}

}  // namespace
}  // namespace lumen

// A library loaded on use binds its functions; a missing library or function is told by name.
TEST(SharedLibraryTest, BindsFunctionsAndNamesWhatIsMissing) {
  // This is the name of the GNU C library's maths part, so the test expects a Linux system that
  // has it.
  lumen::SharedLibrary maths("libm.so.6");
  ASSERT_TRUE(maths.loaded()) << maths.error();
  // The pointer's type must match the real function: a C symbol carries no signature that could be
  // checked when it is looked up.
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(maths.bind(cosine, "cos"));
  EXPECT_DOUBLE_EQ(cosine(0), 1.0);
  void (*none)() = nullptr;
  EXPECT_FALSE(maths.bind(none, "qb_no_such_function"));
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(maths.error().find("qb_no_such_function"), std::string::npos);

  lumen::SharedLibrary absent("libqb-absent.so.9");
  EXPECT_FALSE(absent.loaded());
  EXPECT_NE(absent.error().find("libqb-absent.so.9"), std::string::npos);
  // The pointer still holds the address bound from the first library. A failed bind must set it to
  // null, so a caller can't go on to call a function left from an earlier bind.
  EXPECT_FALSE(absent.bind(cosine, "cos"));
  EXPECT_EQ(cosine, nullptr);
}

TEST(Utf8Test, EncodesEachLengthAtItsBoundaries) {
  std::string out;
  // Each value is the last of one encoded length or the first of the next: 0x7F takes one byte and
  // 0x80 two, 0x7FF two and 0x800 three, 0xFFFF three and 0x10000 four. 0x10FFFF is the highest
  // code point there is.
  for (char32_t cp : {U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'})
    lumen::appendUtf8(out, cp);
  EXPECT_EQ(out, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
  EXPECT_EQ(lumen::decodeUtf8(out),
            (std::vector<char32_t>{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}));
}

// A lead byte together with the continuation bytes that belong to it counts as one fault, even
// when the sequence is overlong, a surrogate or too high. Bytes that can't lead a sequence, such
// as F8, FE or a stray continuation, count one by one, so the five-byte form gives five
// replacements.
TEST(Utf8Test, MalformedSequencesBecomeOneReplacementAndKeepWhatFollows) {
  constexpr char32_t R = 0xFFFD;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> decoded;
  };
  // Literals are split after some escapes because a hex escape swallows every hex digit that
  // follows: "\xAFb" would be read as one oversized character.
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
    // Encoding the expected characters gives the exact bytes the sanitised text must have: good
    // text unchanged, each fault as EF BF BD.
    std::string reencoded;
    for (char32_t cp : c.decoded) lumen::appendUtf8(reencoded, cp);
    EXPECT_EQ(clean, reencoded);
  }
  // Code points that UTF-8 cannot carry are written as the replacement character.
  std::string out;
  // 0xD800 is a surrogate and 0x110000 is one past the highest code point.
  lumen::appendUtf8(out, 0xD800);
  lumen::appendUtf8(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

namespace lumen {
namespace {

// A float is written with the digits a float needs, so 0.1f gives "0.1" and not the longer digits
// of its double value. JSON has no form for NaN or infinity, so both become 0. The smallest
// integer is spelled as a subtraction because its positive digits don't fit a long long.
TEST(JsonTest, NumbersAreWrittenInTheirShortestExactForm) {
  const struct {
    Json value;
    const char* text;
  } cases[] = {
      {Json(9223372036854775807LL), "9223372036854775807"},
      {Json(-9223372036854775807LL - 1), "-9223372036854775808"},
      {Json(1024), "1024"},
      {Json(1024.0), "1024"},
      {Json(0.1), "0.1"},
      {Json(0.1f), "0.1"},
      {Json(1.0 / 3), "0.3333333333333333"},
      {Json(123456.789), "123456.789"},
      {Json(1e21), "1e+21"},
      {Json(5e-324), "5e-324"},
      {Json(-0.5f), "-0.5"},
      {Json(std::nan("")), "0"},
      {Json(-HUGE_VAL), "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.dump(), c.text);
    auto back = Json::parse(c.value.dump());
    ASSERT_TRUE(back) << c.text;
    // Integers are compared as integers, since a double can't hold each of the 19 digits of the
    // largest one. Values that aren't finite only have to parse, as they come back as 0.
    if (std::isfinite(c.value.asNumber()) && c.value.isInteger()) {
      EXPECT_EQ(back->asInteger(), c.value.asInteger()) << c.text;
    } else if (std::isfinite(c.value.asNumber())) {
      EXPECT_EQ(back->dump(), c.text);
    }
  }
}

// Quotes, backslashes and control characters below U+0020 are escaped, with the short form where
// JSON has one. The slash, U+007F and text beyond ASCII pass through as they are.
TEST(JsonTest, StringsEscapeWhatJsonRequiresAndReadBack) {
  const struct {
    std::string text;
    const char* json;
  } cases[] = {
      {"quote \" here", R"("quote \" here")"},    {"back\\slash", R"("back\\slash")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},          {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"/ and \x7f stay", "\"/ and \x7f stay\""}, {"Grüße 日本 \U0001F3B2", "\"Grüße 日本 \U0001F3B2\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Json(c.text).dump(), c.json);
    auto back = Json::parse(c.json);
    ASSERT_TRUE(back) << c.json;
    EXPECT_EQ(back->asString(), c.text);
  }
  // Bytes that are not UTF-8 are written as U+FFFD, so the output stays valid JSON.
  const std::string broken = Json(std::string("a\xff\xc3(\xed\xa0\x80")).dump();
  // The bytes FF and C3 give one replacement each and the bracket survives. The surrogate ED A0 80
  // gives three here, one per byte, where decodeUtf8 gives a single one.
  EXPECT_EQ(broken, "\"a\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_TRUE(Json::parse(broken));
}

// Doubling the backslash keeps a real one apart from an escape. Bytes outside printable ASCII are
// written singly, so a two-byte letter becomes two escapes. The limit counts bytes of the input: 3
// of 8 are kept and 5 reported.
TEST(LogTest, OutsideTextIsEscapedToOnePrintableLineAndCut) {
  const struct {
    std::string text;
    size_t limit;
    const char* line;
  } cases[] = {
      {"plain \"quoted\" text", 256, "plain \"quoted\" text"},
      {"back\\slash\n\r\t", 256, R"(back\\slash\n\r\t)"},
      {std::string("\0\x1b[2J\x7f", 6), 256, R"(\x00\x1b[2J\x7f)"},
      {"Gr\xc3\xbc\xff", 256, R"(Gr\xc3\xbc\xff)"},
      {"abcdefgh", 3, "abc... (5 more bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeForLog(c.text, c.limit), c.line);
}

TEST(JsonTest, ParserFollowsTheGrammarStrictly) {
  // The list covers number spellings that C's strtod would accept, a value too large for a double,
  // surrogates without a partner, raw control characters, bytes that aren't UTF-8, trailing commas
  // and text after the value.
  for (const char* bad : {"nan",
                          "NaN",
                          "-inf",
                          "Infinity",
                          "0x1p4",
                          "+5",
                          ".5",
                          "5.",
                          "01",
                          "-",
                          "1e",
                          "1e+",
                          "1e400",
                          "\"\\ud800\"",
                          "\"\\udc00\"",
                          "\"\\ud800\\u0041\"",
                          "\"tab\there\"",
                          "\"\xff\"",
                          "\"\xc0\xaf\"",
                          "[1,]",
                          "{\"a\":1,}",
                          "",
                          "1 2",
                          "tru",
                          "\"\\x41\"",
                          "{'a':1}"}) {
    // Declared inside the loop, so a message from the previous input can't satisfy the check.
    std::string error;
    EXPECT_FALSE(Json::parse(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  EXPECT_EQ(Json::parse("-0")->dump(), "0");
  EXPECT_EQ(Json::parse("0.5e-3")->asNumber(), 0.0005);
  EXPECT_EQ(Json::parse("1E5")->asNumber(), 100000);
  EXPECT_EQ(Json::parse("123456789012345678")->asInteger(), 123456789012345678LL);
  // The surrogate pair joins into one character: 0x10000 + (0x3C << 10) + 0x3B2 = 0x1F3B2.
  EXPECT_EQ(Json::parse("\"\\ud83c\\udfb2\\u00e9\"")->asString(), "\U0001F3B2\u00e9");
  EXPECT_EQ(Json::parse(" {\"a\" : [ 1 , true , null ] } ")->dump(), R"({"a":[1,true,null]})");
}

// An object of 100k members (a large store's dump) parses and is read back in linear time, in
// order, with a repeated key replacing the first in its place.
TEST(JsonTest, LargeObjectsKeepOrderAndLookups) {
  constexpr int kKeys = 100000;
  std::string text = "{";
  for (int i = 0; i < kKeys; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // Every member before this one ends in a comma, so the repeated key also closes the list
  // validly. The size therefore stays at 100000.
  text += "\"k7\":-7}";
  auto parsed = Json::parse(text);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), static_cast<size_t>(kKeys));
  EXPECT_EQ(parsed->members()[7].first, "k7");
  EXPECT_EQ((*parsed)["k7"].asInteger(), -7);
  for (int i : {0, 31, 32, 99999}) EXPECT_EQ((*parsed)["k" + std::to_string(i)].asInteger(), i);
  EXPECT_FALSE(parsed->has("k100000"));
  Json copy = *parsed;
  // An existing key keeps its place even when its value changes type, while a new key goes to the
  // end.
  copy.set("k31", "changed");
  copy.set("added", true);
  EXPECT_EQ(copy["k31"].asString(), "changed");
  EXPECT_EQ(copy.members().back().first, "added");
  EXPECT_EQ((*parsed)["k31"].asInteger(), 31);  // the copy's index is its own
  EXPECT_EQ(Json::parse(copy.dump())->dump(), copy.dump());
}

}  // namespace
}  // namespace lumen
