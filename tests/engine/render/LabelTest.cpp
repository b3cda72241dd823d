// Label layout through SDL_ttf, measured without any GL context: wrapping, alignment, fallback
// faces for scripts the label's font lacks, right-to-left text and missing fonts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "base/Log.h"
#include "base/Utf8.h"
#include "data/FileUtils.h"
#include "platform/sdl/TtfTextRasterizer.h"
#include "render/RecordingRenderer.h"
#include "render/Texture2D.h"
#include "scene/Label.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

const char* kLatin = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char* kArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
const char* kHebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* kThai = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";

// Ink of a bitmap: how many pixels carry any coverage, and the leftmost inked column.
struct Ink {
  int pixels = 0;
  int minX = 1 << 30;
};

Ink inkOf(const TextBitmap& b) {
  Ink ink;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (b.rgba[(static_cast<size_t>(y) * b.width + x) * 4 + 3] > 64) {
        ++ink.pixels;
        ink.minX = std::min(ink.minX, x);
      }
  return ink;
}

class LabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {kLatin, kArabic, kHebrew, kCjk, kThai})
      if (!fs::exists(f))
        GTEST_SKIP() << "font " << f << " is not installed (fonts-liberation, fonts-noto-*)";
    // A content folder holding the label font under the name the game would use.
    dir_ = fs::temp_directory_path() / ("qb_label_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::copy_file(kLatin, dir_ / "Display.ttf", fs::copy_options::overwrite_existing);
    FileUtils::instance().setSearchPaths({dir_.string()});
    auto rasterizer = std::make_unique<TtfTextRasterizer>();
    ASSERT_TRUE(rasterizer->isReady());
    rasterizer->setFallbackFonts({kArabic, kHebrew, kCjk, kThai});
    ttf_ = rasterizer.get();
    TextRasterizer::setInstance(std::move(rasterizer));
  }
  void TearDown() override {
    TextRasterizer::setInstance(nullptr);
    FileUtils::instance().setSearchPaths({});
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  TextBitmap draw(const std::string& text, TextStyle style) {
    TextBitmap b;
    EXPECT_TRUE(ttf_->rasterize(text, style, 1, 1, b));
    EXPECT_EQ(b.width, static_cast<int>(ttf_->measure(text, style).width));
    EXPECT_EQ(b.height, static_cast<int>(ttf_->measure(text, style).height));
    return b;
  }

  static TextStyle style(float size, Size dimensions = Size(), TextHAlignment h = TextHAlignment::Left) {
    TextStyle s;
    s.fontName = "Display";  // no extension: Display.ttf
    s.fontSize = size;
    s.dimensions = dimensions;
    s.hAlign = h;
    return s;
  }

  fs::path dir_;
  TtfTextRasterizer* ttf_ = nullptr;
};

TEST_F(LabelTest, MeasuresTheRealTextAndWrapsToTheBoxWidth) {
  const std::string text = "The quick brown fox jumps over the lazy dog again and again";
  RefPtr<Label> line = Label::create(text, "Display", 20);
  const Size one = line->getContentSize();
  EXPECT_GT(one.width, 400);
  EXPECT_GT(one.height, 18);
  EXPECT_LT(one.height, 40);

  RefPtr<Label> box = Label::create(text, "Display.ttf", 20, Size(200, 0), TextHAlignment::Center);
  const Size wrapped = box->getContentSize();
  EXPECT_EQ(wrapped.width, 200);
  // Every line fits: at least width / 200 lines, and not one line per word.
  int lines = static_cast<int>(wrapped.height / one.height + 0.5f);
  EXPECT_GE(lines, static_cast<int>(one.width / 200) + 1);
  EXPECT_LT(lines, 8);

  // A new string or size lays out again.
  box->setString("Hi");
  EXPECT_EQ(box->getContentSize().height, one.height);
  line->setFontSize(40);
  EXPECT_GT(line->getContentSize().width, 1.8f * one.width);
  // An explicit newline starts a line.
  line->setFontSize(20);
  line->setString("one\ntwo");
  EXPECT_EQ(line->getContentSize().height, 2 * one.height);
}

// Rows of ink separated by empty rows: one per drawn line of single letters.
int inkBands(const TextBitmap& b) {
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < b.height; ++y) {
    bool ink = false;
    for (int x = 0; x < b.width && !ink; ++x)
      ink = b.rgba[(static_cast<size_t>(y) * b.width + x) * 4 + 3] > 64;
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  return bands;
}

TEST_F(LabelTest, NothingIsCutOffAtTheBottomOfTheBox) {
  // With taller fallback faces loaded, a Latin text keeps its own baseline: its descenders fit
  // in a box as tall as its measured lines.
  const std::string text = "gjpqy gjpqy";
  const float height = ttf_->measure(text, style(24)).height;
  EXPECT_EQ(inkOf(draw(text, style(24, Size(300, height)))).pixels,
            inkOf(draw(text, style(24, Size(300, height + 40)))).pixels);
  // Four lines in a box three lines tall are shrunk until all four show.
  const std::string four = "A\nB\nC\nD";
  const float lineHeight = ttf_->measure("A", style(24)).height;
  TextBitmap squeezed = draw(four, style(24, Size(100, 3 * lineHeight)));
  EXPECT_EQ(squeezed.height, static_cast<int>(3 * lineHeight));
  EXPECT_EQ(inkBands(squeezed), 4);
}

TEST_F(LabelTest, FallbackGlyphsTallerThanTheLabelFaceAreNotCut) {
  // Arabic marks reach above and below the Latin face's line: the line grows to hold them.
  TextBitmap b = draw("\u0627\u0644\u0639\u0631\u0628\u064A\u0629 \u0647\u0624\u0644\u0627\u0621", style(28));
  ASSERT_GT(b.height, 2);
  auto rowHasInk = [&](int y) {
    for (int x = 0; x < b.width; ++x)
      if (b.rgba[(static_cast<size_t>(y) * b.width + x) * 4 + 3] > 0) return true;
    return false;
  };
  EXPECT_FALSE(rowHasInk(0));
  EXPECT_FALSE(rowHasInk(b.height - 1));
}

TEST_F(LabelTest, AlignsLinesInsideTheBox) {
  int left = inkOf(draw("Hi", style(24, Size(300, 40), TextHAlignment::Left))).minX;
  int center = inkOf(draw("Hi", style(24, Size(300, 40), TextHAlignment::Center))).minX;
  int right = inkOf(draw("Hi", style(24, Size(300, 40), TextHAlignment::Right))).minX;
  EXPECT_LT(left, 10);
  EXPECT_GT(center, left + 100);
  EXPECT_GT(right, center + 100);
  EXPECT_LT(right, 300);
}

TEST_F(LabelTest, ScriptsTheFontLacksAreDrawnWithFallbackFaces) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"arabic", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
      {"hebrew", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
      {"cjk", "\u4f60\u597d\u4e16\u754c\u3002\u3053\u3093\u306b\u3061\u306f"},
      {"mixed", "Level \u0663 \u2014 \u4e16\u754c 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextBitmap withFallback = draw(c.text, style(28));
    Ink ink = inkOf(withFallback);
    EXPECT_GT(withFallback.width, 40);
    EXPECT_GT(ink.pixels, 150);
  }
  // Without the fallback faces the same Arabic text is only missing-glyph boxes, laid out
  // differently from the shaped, joined text.
  TextStyle s = style(28);
  Size shaped = ttf_->measure(cases[0].text, s);
  ttf_->setFallbackFonts({});
  Size boxes = ttf_->measure(cases[0].text, s);
  EXPECT_NE(shaped.width, boxes.width);
}

// Each open font holds its face's tables, glyphs and shaper: a fallback opens only for a text that
// needs it, and the fonts kept open stay few however many sizes the labels use.
TEST_F(LabelTest, FontsOpenOnlyWhenNeededAndFewStayOpen) {
  const float width = ttf_->measure("Case 1", style(20)).width;
  EXPECT_EQ(ttf_->openFontCount(), 1u);
  ttf_->measure("Case \u05e9\u05dc\u05d5\u05dd", style(20));
  EXPECT_EQ(ttf_->openFontCount(), 2u);
  for (int size = 8; size < 60; ++size) {
    TextBitmap b;
    EXPECT_TRUE(ttf_->rasterize("Case \u05e9\u05dc\u05d5\u05dd", style(static_cast<float>(size)), 1, 1, b));
  }
  EXPECT_LE(ttf_->openFontCount(), 14u);
  // Closed fonts open again: the same text at the first size lays out as before.
  EXPECT_EQ(ttf_->measure("Case 1", style(20)).width, width);
  TextBitmap again;
  EXPECT_TRUE(ttf_->rasterize("Case \u05e9\u05dc\u05d5\u05dd", style(8), 1, 1, again));
  EXPECT_GT(inkOf(again).pixels, 20);
}

TEST_F(LabelTest, CjkWrapsBetweenCharactersAndRightToLeftWrapsAtSpaces) {
  // Thirty equal characters in a box 150 wide: every line but the last holds as many as fit.
  const std::string one = "\u4e16";
  std::string cjk;
  for (int i = 0; i < 30; ++i) cjk += one;
  size_t perLine = 0;
  for (std::string run = one; ttf_->measure(run, style(20)).width <= 150; run += one) ++perLine;
  ASSERT_GT(perLine, 2u);
  TextMetrics cjkLines = ttf_->layout(cjk, style(20, Size(150, 0)));
  EXPECT_EQ(cjkLines.size.width, 150);
  EXPECT_LE(cjkLines.textSize.width, 150);
  EXPECT_FALSE(cjkLines.wordsBroken);
  std::vector<size_t> expected;
  for (size_t start = 0; start < 30; start += perLine) expected.push_back(start);
  EXPECT_EQ(cjkLines.lineStarts, expected);
  EXPECT_EQ(cjkLines.size.height, expected.size() * ttf_->measure(one, style(20)).height);

  // Three Arabic words in a box 120 wide: lines begin only at words, and each fits.
  const std::string arabic =
      "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
      "\u0645\u0631\u062d\u0628\u0627";
  EXPECT_GT(ttf_->measure(arabic, style(24)).width, 120);
  TextMetrics arabicLines = ttf_->layout(arabic, style(24, Size(120, 0)));
  EXPECT_GE(arabicLines.lines, 2);
  EXPECT_LE(arabicLines.textSize.width, 120);
  EXPECT_FALSE(arabicLines.wordsBroken);
  for (size_t start : arabicLines.lineStarts)
    EXPECT_TRUE(start == 0 || start == 6 || start == 14) << "a line starts inside a word, at " << start;
}

// The characters of a text, one string per code point, for checking where lines begin.
std::vector<std::string> charactersOf(const std::string& text) {
  std::vector<std::string> out;
  for (char32_t cp : decodeUtf8(text)) {
    out.emplace_back();
    appendUtf8(out.back(), cp);
  }
  return out;
}

TEST_F(LabelTest, LinesBreakOnlyWhereTheWritingAllows) {
  struct Case {
    const char* name;
    std::string text;
    std::set<std::string> neverStarts;  // a line never begins with these
    std::set<std::string> neverEnds;    // nor ends with these
    std::set<std::string> wordStarts;   // when given: every line begins with one of these words
  };
  const Case cases[] = {
      {"japanese",
       "\u3053\u308c\u306f\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002\u300c\u62ec\u5f27\u306e"
       "\u4e2d\u300d\u3082\u6b63"
       "\u3057\u304f\u6298\u308a\u8fd4\u3057\u307e\u3059\uff01\u3053\u3053\u3067\u3001\u7d42\u308f\u308a"
       "\u3002",
       {"\u3002", "\uff01", "\u3001", "\u300d"},
       {"\u300c"},
       {}},
      // Strict line breaking: small kana and the prolonged sound mark stay with the character before.
      {"japanese kana",
       "\u4eca\u65e5\u306f\u6771\u4eac\u3067\u3057\u3087\u3046\u3002\u3061\u3087\u3063\u3068\u5f85\u3063"
       "\u3066\u304f\u3060\u3055\u3044\u3002\u3057\u3083\u3057\u3093\u3092\u64ae\u308a\u307e\u3057\u3087"
       "\u3046\u3002\u30b3\u30fc\u30d2\u30fc\u3068\u30b8\u30e5\u30fc\u30b9\u3092\u3069\u3046\u305e\u3002",
       {"\u3002", "\u3087", "\u3063", "\u3083", "\u30fc", "\u30e5"},
       {},
       {}},
      {"chinese",
       "\u4f60\u597d\uff0c\u4e16\u754c\uff01\u6211\u4eec\u4eca\u5929\u53bb\u516c\u56ed\u6563\u6b65\u3002"
       "\u201c\u597d\u7684\u201d\uff0c\u4ed6\u8bf4\uff1a\u8d70\u5427\u3002",
       {"\uff0c", "\uff01", "\u3002", "\u201d", "\uff1a"},
       {"\u201c"},
       {}},
      {"thai",
       "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22\u0e40\u0e02\u0e35\u0e22\u0e19\u0e15\u0e34\u0e14\u0e01"
       "\u0e31"
       "\u0e19\u0e42\u0e14\u0e22\u0e44\u0e21\u0e48\u0e21\u0e35\u0e0a\u0e48\u0e2d\u0e07\u0e27\u0e48\u0e32"
       "\u0e07",
       {},
       {},
       {"\u0e20\u0e32\u0e29\u0e32", "\u0e44\u0e17\u0e22", "\u0e40\u0e02\u0e35\u0e22\u0e19",
        "\u0e15\u0e34\u0e14", "\u0e01\u0e31\u0e19", "\u0e42\u0e14\u0e22", "\u0e44\u0e21\u0e48",
        "\u0e21\u0e35", "\u0e0a\u0e48\u0e2d\u0e07", "\u0e27\u0e48\u0e32\u0e07"}},
      {"latin",
       "Pack the box with five dozen liquor jugs",
       {" "},
       {},
       {"Pack", "the", "box", "with", "five", "dozen", "liquor", "jugs"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> chars = charactersOf(c.text);
    int wrapped = 0;
    for (float width = 80; width <= 260; width += 9) {
      SCOPED_TRACE(std::string(c.name) + " in a box " + std::to_string(static_cast<int>(width)) + " wide");
      TextMetrics m = ttf_->layout(c.text, style(20, Size(width, 0)));
      ASSERT_EQ(m.lineStarts.size(), static_cast<size_t>(m.lines));
      EXPECT_FALSE(m.wordsBroken);
      EXPECT_LE(m.textSize.width, width);  // each line measured as it is drawn
      EXPECT_TRUE(m.missing.empty());
      wrapped += m.lines > 1;
      for (size_t start : m.lineStarts) {
        if (start == 0) continue;
        ASSERT_LT(start, chars.size());
        EXPECT_EQ(c.neverStarts.count(chars[start]), 0u) << "line starts with " << chars[start];
        EXPECT_EQ(c.neverEnds.count(chars[start - 1]), 0u) << "line ends with " << chars[start - 1];
        if (c.wordStarts.empty()) continue;
        bool atWord = false;
        for (const auto& word : c.wordStarts)
          atWord = atWord || c.text.compare(
                                 [&] {
                                   size_t bytes = 0;
                                   for (size_t k = 0; k < start; ++k) bytes += chars[k].size();
                                   return bytes;
                                 }(),
                                 word.size(), word) == 0;
        EXPECT_TRUE(atWord) << "line " << start << " starts inside a word";
      }
    }
    EXPECT_GT(wrapped, 10) << c.name;
  }
  // A word wider than the box is broken between its characters, and says so.
  TextMetrics narrow = ttf_->layout("Unbreakable", style(20, Size(40, 0)));
  EXPECT_TRUE(narrow.wordsBroken);
  EXPECT_GE(narrow.lines, 3);
}

// Ink per column, from the first inked column to the last.
std::vector<int> columnsOf(const TextBitmap& b) {
  std::vector<int> columns(static_cast<size_t>(b.width), 0);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      columns[static_cast<size_t>(x)] += b.rgba[(static_cast<size_t>(y) * b.width + x) * 4 + 3] > 64;
  auto first = std::find_if(columns.begin(), columns.end(), [](int n) { return n > 0; });
  auto last = std::find_if(columns.rbegin(), columns.rend(), [](int n) { return n > 0; }).base();
  return first < last ? std::vector<int>(first, last) : std::vector<int>();
}

TEST_F(LabelTest, RightToLeftLinesKeepNumbersAndLatinNamesLeftToRight) {
  // Digits after Arabic words take the Arabic face: the Arabic face is the label's own there, so
  // that the number alone is drawn with the same glyphs.
  fs::copy_file(kArabic, dir_ / "ArabicFace.ttf", fs::copy_options::overwrite_existing);
  struct Case {
    const char* name;
    const char* font;
    std::string text;
    std::string leftmost;  // what a correct line shows at its left end, reading left to right
  };
  const Case cases[] = {
      {"latin name", "Display", "\u0642\u0627\u0644 \u0627\u0644\u0645\u0641\u062a\u0634 John Smith",
       "John Smith"},
      {"number", "ArabicFace.ttf", "\u0627\u0644\u0639\u062f\u062f 2026", "2026"},
      {"hebrew and a name", "Display", "\u05e9\u05dc\u05d5\u05dd Anna 42", "Anna 42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextStyle s = style(28, Size(600, 60));
    s.fontName = c.font;
    std::vector<int> line = columnsOf(draw(c.text, s));
    std::vector<int> left = columnsOf(draw(c.leftmost, s));
    ASSERT_GT(line.size(), left.size() + 20);  // the right-to-left words follow on the right
    EXPECT_EQ(std::vector<int>(line.begin(), line.begin() + static_cast<long>(left.size())), left);
  }
}

TEST_F(LabelTest, ASignTheFaceLacksLeavesTheLettersAroundItInTheirFace) {
  // The label's face lacks the star; only the star comes from a fallback face, so the word before
  // it looks exactly as it does alone.
  for (const std::string& text : {std::string("Hello\u2605world"), std::string("Hello \u2605 world")}) {
    SCOPED_TRACE(text);
    std::vector<int> line = columnsOf(draw(text, style(28)));
    std::vector<int> word = columnsOf(draw("Hello", style(28)));
    ASSERT_GT(line.size(), word.size());
    EXPECT_EQ(std::vector<int>(line.begin(), line.begin() + static_cast<long>(word.size())), word);
  }
}

TEST_F(LabelTest, DrawsAtTheWindowResolutionWithTheLayoutInPoints) {
  // Capitals only, so that the ink of one line never touches the next.
  const std::string text = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG";
  const TextStyle boxed = style(20, Size(180, 0), TextHAlignment::Center);
  const TextMetrics m = ttf_->layout(text, boxed);
  ASSERT_GE(m.lines, 3);
  TextBitmap one, large;
  ASSERT_TRUE(ttf_->rasterize(text, boxed, 1, 1, one));
  // 1920 x 1080 over 1024 x 768 design points.
  ASSERT_TRUE(ttf_->rasterize(text, boxed, 1.875f, 1.40625f, large));
  EXPECT_NEAR(large.scaleX, 1.875f, 1.0f / 72);
  EXPECT_NEAR(large.scaleY, 1.40625f, 1.0f / 72);
  EXPECT_EQ(large.width, static_cast<int>(std::ceil(m.size.width * large.scaleX - 0.01f)));
  EXPECT_EQ(large.height, static_cast<int>(std::ceil(m.size.height * large.scaleY - 0.01f)));
  EXPECT_EQ(inkBands(one), m.lines);
  EXPECT_EQ(inkBands(large), m.lines);  // the same lines, only finer
  const double ratio = static_cast<double>(inkOf(large).pixels) / inkOf(one).pixels;
  EXPECT_NEAR(ratio, 1.875 * 1.40625, 0.6);

  // A label keeps its content size; its picture, drawn at the renderer's resolution, covers it.
  RefPtr<Label> label = Label::create(text, "Display", 20, Size(180, 0), TextHAlignment::Center);
  const Size size = label->getContentSize();
  for (Vec2 scale : {Vec2(1, 1), Vec2(2, 2), Vec2(1.875f, 1.40625f)}) {
    SCOPED_TRACE(scale.x);
    RecordingRenderer renderer;  // a window of another resolution
    renderer.setPixelsPerPoint(scale);
    label->draw(renderer, AffineTransform(), 255);
    ASSERT_EQ(renderer.calls().size(), 1u);
    Texture2D* texture = renderer.calls()[0].texture;
    EXPECT_NEAR(texture->getPixelsWide(), size.width * scale.x, 2);
    EXPECT_NEAR(texture->getPixelsHigh(), size.height * scale.y, 2);
    const auto& v = renderer.calls()[0].vertices;  // bl, br, tl, tr
    EXPECT_NEAR(v[1].x - v[0].x, size.width, 1);
    EXPECT_NEAR(v[2].y - v[0].y, size.height, 1);
    EXPECT_NEAR(v[2].y, size.height, 0.01);
    EXPECT_EQ(label->getContentSize(), size);
  }
}

TEST_F(LabelTest, MetricsTellWhetherATextFitsAndWhichCharactersHaveNoFace) {
  const float line = ttf_->measure("A", style(24)).height;
  struct Case {
    const char* name;
    std::string text;
    Size box;
    bool fits, shrunk, clipped, broken;
  };
  const Case cases[] = {
      {"fits", "Two words", Size(200, 2 * line), true, false, false, false},
      {"too many lines", "A\nB\nC\nD", Size(100, 3 * line), false, true, false, false},
      {"far too many lines", "A\nB\nC\nD\nE\nF\nG\nH", Size(100, line), false, true, true, false},
      {"word wider than the box", "Extraordinarily", Size(60, 0), false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextMetrics m = measureText(c.text, style(24, c.box));
    EXPECT_EQ(m.fits(), c.fits);
    EXPECT_EQ(m.shrunk, c.shrunk);
    EXPECT_EQ(m.clipped, c.clipped);
    EXPECT_EQ(m.wordsBroken, c.broken);
    EXPECT_EQ(m.shrunk, m.fontSize < 24);
    EXPECT_TRUE(m.missing.empty());
  }
  // Tibetan has no face here: reported once per character, while the other scripts have faces.
  TextMetrics m = measureText("\u0f40\u0f41 \u4e16 \u0f40 \u0645", style(24));
  EXPECT_EQ(m.missing, (std::vector<char32_t>{0x0F40, 0x0F41}));
}

TEST_F(LabelTest, MissingFontIsLoggedOnceAndTheLabelKeepsASaneSize) {
  std::vector<std::string> warnings;
  int sink = addLogSink([&](LogLevel level, const std::string& text) {
    if (level == LogLevel::Warning && text.find("NoSuchFace") != std::string::npos) warnings.push_back(text);
  });
  RefPtr<Label> a = Label::create("Hello", "NoSuchFace", 20);
  RefPtr<Label> b = Label::create("Hello again", "NoSuchFace", 20);
  removeLogSink(sink);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_GT(a->getContentSize().width, 20);
  EXPECT_GT(a->getContentSize().height, 10);
  EXPECT_GT(b->getContentSize().width, a->getContentSize().width);

  // With no face at all the size is still plausible.
  ttf_->setFallbackFonts({});
  RefPtr<Label> c = Label::create("Hello", "NoSuchFace", 20);
  EXPECT_GT(c->getContentSize().width, 20);
  EXPECT_GT(c->getContentSize().height, 10);
}

// A font file that is there but cannot be used (empty, cut short) or is damaged (a changed byte) is
// named in one log line, both when text is measured and when it is drawn, and the label keeps a
// sane size.
TEST_F(LabelTest, UnusableFontFilesAreLoggedOnceNamingTheFile) {
  const std::string whole = [] {
    std::ifstream in(kLatin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  std::string flipped = whole;
  flipped[flipped.size() / 2] ^= 0x20;  // still loads, into wrong outlines: named as damaged
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {{"Empty.ttf", ""},
               {"Cut.ttf", whole.substr(0, 2000)},
               {"Half.ttf", whole.substr(0, whole.size() / 2)},
               {"Flipped.ttf", flipped}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(dir_ / c.file, std::ios::binary) << c.bytes;
    std::vector<std::string> lines;
    int sink = addLogSink([&](LogLevel level, const std::string& text) {
      if (level >= LogLevel::Warning && text.find(c.file) != std::string::npos) lines.push_back(text);
    });
    TextStyle s = style(20);
    s.fontName = c.file;
    RefPtr<Label> label = Label::create("Hello there", c.file, 20);
    TextBitmap bitmap;
    ttf_->rasterize("Hello there", s, 1, 1, bitmap);
    ttf_->rasterize("Hello again", s, 1, 1, bitmap);
    removeLogSink(sink);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_GT(label->getContentSize().width, 20);
  }
}

TEST_F(LabelTest, FontsManifestNamesFacesAndFallbacks) {
  fs::copy_file(kArabic, dir_ / "Arabic.ttf", fs::copy_options::overwrite_existing);
  std::ofstream(dir_ / "fonts.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>Faces</key><dict><key>Poster Face</key><string>Display.ttf</string></dict>"
         "<key>Fallbacks</key><array>"
         "<dict><key>Name</key><string>Missing</string><key>Regular</key><string>Gone.ttf</string></dict>"
         "<dict><key>Name</key><string>Arabic</string><key>Regular</key><string>Arabic.ttf</string>"
         "<key>Bold</key><string>Arabic.ttf</string><key>Ranges</key><array><string>0600-06FF</string>"
         "<string>nonsense</string></array></dict>"
         "</array></dict></plist>\n";
  auto fresh = std::make_unique<TtfTextRasterizer>();
  TtfTextRasterizer* ttf = fresh.get();
  TextRasterizer::setInstance(std::move(fresh));
  ttf_ = ttf;
  EXPECT_EQ(ttf->resolveFont("Poster Face"), (dir_ / "Display.ttf").string());
  ASSERT_EQ(ttf->fallbacks().size(), 1u);  // the entry whose files are missing is dropped
  EXPECT_EQ(ttf->fallbacks()[0].ranges.size(), 1u);

  TextStyle s = style(28);
  s.fontName = "Poster Face";
  TextBitmap b = draw("\u0645\u0631\u062d\u0628\u0627", s);
  EXPECT_GT(inkOf(b).pixels, 100);
}

TEST_F(LabelTest, DumpCarriesTheText) {
  RefPtr<Label> label = Label::create("Coins: 45", "Display", 17);
  Json out = Json::object();
  label->describe(out);
  EXPECT_EQ(out["text"].asString(), "Coins: 45");
  label->setString("");
  EXPECT_EQ(label->getContentSize().width, 0);
}

}  // namespace
}  // namespace lumen
