#pragma once
// Turns text into pictures for labels. The platform installs the implementation (SDL2_ttf with
// HarfBuzz shaping on the desktop and in headless runs, the browser's text on the web); without
// one, labels estimate their size and draw nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Geometry.h"

namespace lumen {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

struct TextStyle {
  // "Name.ttf" is a content file; a name without extension means "Name.ttf".
  std::string fontName;
  float fontSize = 12;
  // Zero width: one line per paragraph, as wide as it is. A non-zero width wraps lines to it.
  // Zero height: as tall as the lines. Otherwise the box is this tall and lines are aligned in it.
  Size dimensions;
  TextHAlignment hAlign = TextHAlignment::Left;
  TextVAlignment vAlign = TextVAlignment::Top;
  bool operator==(const TextStyle&) const = default;
};

// White glyphs whose alpha is their coverage (straight alpha), rows top first. Labels tint it.
struct TextBitmap {
  std::vector<uint8_t> rgba;
  int width = 0;
  int height = 0;
};

class TextRasterizer {
 public:
  virtual ~TextRasterizer() = default;

  // The installed rasterizer, or null.
  static TextRasterizer* instance();
  static void setInstance(std::unique_ptr<TextRasterizer> rasterizer);

  // The size of the box the text occupies, in points: the dimensions where given, the measured
  // text otherwise.
  virtual Size measure(const std::string& text, const TextStyle& style) = 0;
  // The text drawn into a bitmap of measure()'s size (rounded up). False when nothing can be drawn
  // (no font at all); empty text gives an empty bitmap and true.
  virtual bool rasterize(const std::string& text, const TextStyle& style, TextBitmap& out) = 0;
};

}  // namespace lumen
