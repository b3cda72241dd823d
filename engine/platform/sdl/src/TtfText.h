#pragma once
// What the units of the desktop text rasterizer share: the analysis of a text (characters, break
// opportunities, directions, scripts, faces), its layout in lines and runs, and the steps between.

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/sdl/TtfTextRasterizer.h"

namespace lumen {

// What a text is, whatever its size: characters, break opportunities, directions, scripts, faces.
struct TtfTextRasterizer::Analysis {
  struct Paragraph {
    size_t start = 0, end = 0;  // without its line-break characters
  };
  std::vector<char32_t> cps;
  std::vector<char> breaks;  // LINEBREAK_* after each character
  std::vector<FriBidiLevel> levels;
  std::vector<hb_script_t> scripts;  // shared characters take the script around them
  std::vector<int> faces;
  std::vector<Paragraph> paragraphs;
  std::vector<char32_t> missing;

  // Characters i and j can be shaped as one run.
  bool sameRun(size_t i, size_t j) const {
    return levels[i] == levels[j] && scripts[i] == scripts[j] && faces[i] == faces[j];
  }
};

struct TtfTextRasterizer::Layout {
  struct Run {
    size_t start = 0, end = 0;
    int width = 0;
  };
  struct Line {
    std::vector<Run> runs;  // visual order
    size_t start = 0;       // first character
    int width = 0;
  };
  std::vector<Face> faces;
  std::vector<Line> lines;
  float fontSize = 0;
  bool wordsBroken = false;
  bool shrunk = false;
  bool clipped = false;
  int lineHeight = 0;
  int ascent = 0;
  int textWidth = 0;
  int textHeight = 0;
  int boxWidth = 0;
  int boxHeight = 0;
};

namespace ttf_text {

using Analysis = TtfTextRasterizer::Analysis;
using Layout = TtfTextRasterizer::Layout;
using Face = TtfTextRasterizer::Face;

// Characters (TtfTextAnalysis.cpp).
hb_unicode_funcs_t* unicodeData();
bool isLineTerminator(char32_t cp);
// Characters shown without a glyph of their own: controls, joiners, direction marks, variation
// selectors.
bool isInvisible(char32_t cp);
// White space that disappears at the end of a line.
bool isLineSpace(char32_t cp);
// A long word may be broken before cps[i] without splitting a letter from its marks or joiners.
bool isClusterStart(const std::vector<char32_t>& cps, size_t i);

// The analysis, step by step (TtfTextAnalysis.cpp). Break opportunities follow the Unicode
// line-breaking rules with strict Japanese and Chinese line breaking on top; Thai words are left to
// the rasterizer's dictionary.
void findLineBreaks(const std::vector<char32_t>& cps, std::vector<char>& breaks);
void resolveScripts(Analysis& a);
void resolveLevels(Analysis& a);
void chooseFaces(Analysis& a, const std::vector<Face>& faces);

// Lines (TtfLineLayout.cpp).
std::string utf8Of(const std::vector<char32_t>& cps, size_t start, size_t end);
// Sets the font up to shape the run that starts at character i.
void prepareFont(TTF_Font* font, const Analysis& a, size_t i);
// The advance of characters [start, end), all of one run.
int runWidth(const std::vector<Face>& faces, const Analysis& a, size_t start, size_t end);
// Lines of one paragraph, broken to fit `wrapWidth` (0: one line), appended to out.lines.
void breakParagraph(const std::vector<Face>& faces, const Analysis& a, const Analysis::Paragraph& paragraph,
                    int wrapWidth, Layout& out);
// Line height, baseline and text size of the lines.
void verticalMetrics(const Analysis& a, Layout& out);
TextMetrics metricsOf(const Analysis& a, const Layout& layout);

inline int pointSizeOf(float fontSize) {
  return std::max(1, static_cast<int>(std::lround(fontSize)));
}

}  // namespace ttf_text
}  // namespace lumen
