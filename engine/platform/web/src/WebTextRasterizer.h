#pragma once
// Labels' text drawn by the browser's own text engine: a Canvas 2D context shapes and lays out the
// runs (Arabic and Hebrew right to left, Indic and Thai clusters, per-character font fallback), and
// the pixels become the label's bitmap.
//
// The content's fonts are registered with the page as FontFaces named "qb:<file>" before the game
// starts (the page's loader does it). A label's font stack is its own face, then the fallbacks of
// the fonts manifest ("fonts.plist": the Faces table and the Fallbacks list, bold files for bold
// labels), so the browser picks the same faces as the desktop for every character. Layout follows
// the desktop rules: lines wrap at spaces and between CJK characters, a word wider than the box
// breaks between characters, the line height is the label face's and grows for taller fallback
// ink, and text overflowing a fixed-height box shrinks (down to 60 % of its size).

#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/TextRasterizer.h"

namespace lumen {

class WebTextRasterizer : public TextRasterizer {
 public:
  TextMetrics layout(const std::string& text, const TextStyle& style) override;
  // Drawn at one uniform scale, the larger of the two asked for (the page's device pixel ratio
  // included), so the browser's glyphs keep their shapes; the bitmap reports that scale.
  bool rasterize(const std::string& text, const TextStyle& style, float scaleX, float scaleY,
                 TextBitmap& out) override;

  // The CSS font list for a style: "qb:<own file>", then the fallbacks; empty when no face exists.
  std::string fontStack(const TextStyle& style);

 private:
  struct Fallback {
    std::string regular;
    std::string bold;
  };
  void loadManifest();
  std::string resolveFont(const std::string& fontName);

  bool manifestLoaded_ = false;
  std::map<std::string, std::string> faces_;
  std::vector<Fallback> fallbacks_;
  std::set<std::string> reported_;
};

}  // namespace lumen
