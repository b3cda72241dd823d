// Every text, in every language, fits the place the game shows it in: measured with the engine's
// own text layout (SDL2_ttf, HarfBuzz, the content's fonts and fallback faces), against the sizes of
// the plates, buttons and boards it sits on.
#include <gtest/gtest.h>

#include "TextTables.h"
#include "data/FileUtils.h"
#include "platform/sdl/TtfTextRasterizer.h"

namespace {

struct Fit {
  const char* key;
  const char* suffix;  // what the game appends ("%s %d", "%s: %d/%d")
  float size;
  float wrapWidth;  // 0: one line
  float maxWidth;   // for one-line texts
  int maxLines;     // for wrapped texts
  const char* where;
};

// Room from the layouts of the screens and popups and the sizes of their pictures.
const std::vector<Fit> kFits = {
    {"QUILLBROOK", "", 45, 0, 300, 0, "half the title picture"},
    {"Case", " 10", 20, 0, 130, 0, "case picture, label centred at a third of its 196 width"},
    {"Ok", "", 25, 0, 100, 0, "tutorial OK button, 110 wide"},
    {"Clients", ": 15/15", 25, 0, 220, 0, "clients plate, 230 wide"},
    {"Level Completed", "", 25, 0, 340, 0, "title plate, 360 wide"},
    {"Level Failed", "", 25, 0, 340, 0, "title plate, 360 wide"},
    {"Level Paused", "", 25, 0, 340, 0, "title plate, 360 wide"},
    {"Don't rush! Take your time and look carefully.", "", 30, 0, 1000, 0, "one line across the screen"},
    {"SlideBackground", "", 50, 500, 0, 3, "over the scene"},
    {"Customer", "", 20, 260, 0, 3, "tutorial bubble, above its OK button"},
    {"PowerMeter", "", 20, 260, 0, 3, "tutorial bubble"},
    {"Counter", "", 20, 260, 0, 3, "tutorial bubble"},
    {"Timer", "", 20, 260, 0, 3, "tutorial bubble"},
    {"Coins", "", 20, 260, 0, 3, "tutorial bubble"},
    {"Power1", "", 20, 260, 0, 3, "tutorial bubble"},
    {"Power2", "", 20, 260, 0, 3, "tutorial bubble"},
    {"Power3", "", 20, 260, 0, 3, "tutorial bubble"},
    {"Power4", "", 20, 260, 0, 3, "tutorial bubble"},
    {"Power5", "", 20, 260, 0, 3, "tutorial bubble"},
    {"Power6", "", 20, 260, 0, 3, "tutorial bubble"},
    {"GridHelp", "", 30, 500, 0, 6, "help card, above its OK button"},
    {"NameHelp", "", 30, 500, 0, 6, "help card"},
    {"NumberHelp", "", 30, 500, 0, 6, "help card"},
};

// Languages whose main screen shows a ready-made title picture instead of the title label.
bool hasTitlePicture(int id) {
  for (int withPicture : {2, 10, 13, 15, 19, 21, 26, 29, 34, 41, 54})
    if (id == withPicture) return true;
  return false;
}

class TextFit : public ::testing::Test {
 protected:
  void SetUp() override {
    lumen::FileUtils::instance().setSearchPaths({QB_CONTENT_DIR});
    std::vector<std::string> errors;
    sources_ = qb::text::readSources(std::string(QB_SOURCE_DIR) + "/content/text", errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(text_.isReady());
    ASSERT_FALSE(text_.resolveFont("AardvarkBold.ttf").empty())
        << "fonts are missing from " << QB_CONTENT_DIR;
  }

  lumen::TextMetrics layout(const std::string& s, float size, float wrapWidth) {
    lumen::TextStyle style;
    style.fontName = "AardvarkBold.ttf";
    style.fontSize = size;
    style.dimensions = lumen::Size(wrapWidth, 0);
    style.hAlign = lumen::TextHAlignment::Center;
    return text_.layout(s, style);
  }
  lumen::Size measure(const std::string& s, float size, float wrapWidth) {
    return layout(s, size, wrapWidth).size;
  }

  qb::text::Sources sources_;
  lumen::TtfTextRasterizer text_;
};

}  // namespace

TEST_F(TextFit, EveryTextFitsItsPlaceInEveryLanguage) {
  for (const Fit& f : kFits) {
    for (const qb::text::Language& lang : sources_.languages) {
      if (lang.source == "en" && lang.code != "en") continue;  // the same texts as English
      if (std::string(f.key) == "QUILLBROOK" && hasTitlePicture(lang.id)) continue;
      std::string s = sources_.text(lang, f.key) + f.suffix;
      SCOPED_TRACE(std::string(f.key) + " in " + lang.code + " (" + f.where + "): " + s);
      if (f.wrapWidth == 0) {
        EXPECT_LE(measure(s, f.size, 0).width, f.maxWidth);
      } else {
        lumen::TextMetrics m = layout(s, f.size, f.wrapWidth);
        EXPECT_LE(m.lines, f.maxLines);
        EXPECT_FALSE(m.wordsBroken) << "a word is wider than the place";
      }
    }
  }
}

// Stories sit on the story board, between its top edge and the OK button: about 380 points.
TEST_F(TextFit, StoriesFitTheStoryBoard) {
  for (int c = 1; c <= 10; ++c) {
    std::string key = "Story" + std::to_string(c) + "End";
    for (const qb::text::Language& lang : sources_.languages) {
      if (lang.source == "en" && lang.code != "en") continue;
      SCOPED_TRACE(key + " in " + lang.code);
      EXPECT_LE(measure(sources_.text(lang, key), 18, 500).height, 380.0f);
    }
  }
}
