// Label layout through SDL_ttf, measured without any GL context: wrapping, alignment, fallback
// faces for scripts the label's font lacks, right-to-left text and missing fonts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/Log.h"
#include "data/FileUtils.h"
#include "platform/sdl/TtfTextRasterizer.h"
#include "scene/Label.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

const char* kLatin = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char* kArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
const char* kHebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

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
    for (const char* f : {kLatin, kArabic, kHebrew, kCjk})
      if (!fs::exists(f))
        GTEST_SKIP() << "font " << f << " is not installed (fonts-liberation, fonts-noto-*)";
    // A content folder holding the label font under the name the game would use.
    dir_ = fs::temp_directory_path() / ("qb_label_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::copy_file(kLatin, dir_ / "Display.ttf", fs::copy_options::overwrite_existing);
    FileUtils::instance().setSearchPaths({dir_.string()});
    auto rasterizer = std::make_unique<TtfTextRasterizer>();
    ASSERT_TRUE(rasterizer->isReady());
    rasterizer->setFallbackFonts({kArabic, kHebrew, kCjk});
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
    EXPECT_TRUE(ttf_->rasterize(text, style, b));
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

TEST_F(LabelTest, CjkWrapsBetweenCharactersAndRightToLeftWrapsAtSpaces) {
  std::string cjk;
  for (int i = 0; i < 30; ++i) cjk += "\u4e16";
  Size box = ttf_->measure(cjk, style(20, Size(150, 0)));
  Size line = ttf_->measure(cjk, style(20));
  EXPECT_EQ(box.width, 150);
  EXPECT_GE(box.height, 4 * line.height);

  std::string arabic =
      "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
      "\u0645\u0631\u062d\u0628\u0627";
  Size wrapped = ttf_->measure(arabic, style(24, Size(120, 0)));
  Size single = ttf_->measure(arabic, style(24));
  EXPECT_GT(single.width, 120);
  EXPECT_GE(wrapped.height, 2 * single.height);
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

// A font file that is there but cannot be used (empty, cut short) is named in one log line, both
// when text is measured and when it is drawn, and the label keeps a sane size.
TEST_F(LabelTest, UnusableFontFilesAreLoggedOnceNamingTheFile) {
  const std::string whole = [] {
    std::ifstream in(kLatin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"Empty.ttf", ""}, {"Cut.ttf", whole.substr(0, 2000)}, {"Half.ttf", whole.substr(0, whole.size() / 2)}};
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
    ttf_->rasterize("Hello there", s, bitmap);
    ttf_->rasterize("Hello again", s, bitmap);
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
