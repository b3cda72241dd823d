#pragma once
// Turns text into pictures for labels. The platform installs the implementation (SDL2_ttf with
// HarfBuzz, libunibreak and FriBidi on the desktop and in headless runs, the browser's text on the
// web); without one, labels estimate their size and draw nothing.
//
// What goes in: the text (UTF-8), the style (font, size, box, alignment) and, for drawing, the
// scale in pixels per point. What comes out: the layout's metrics in points and, when drawing,
// white pixels whose alpha is coverage. The layout in points never depends on the scale: a label
// keeps its content size in any window, only its picture gets sharper.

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
  // Zero height: as tall as the lines. Otherwise the box is this tall and lines are aligned in it;
  // lines taller than the box are drawn smaller until they fit (down to 60 % of the size).
  Size dimensions;
  TextHAlignment hAlign = TextHAlignment::Left;
  TextVAlignment vAlign = TextVAlignment::Top;
  bool operator==(const TextStyle&) const = default;
};

// The layout of a text, in points.
struct TextMetrics {
  Size size;           // the box the text occupies: the dimensions where given, the text otherwise
  Size textSize;       // the extent of the laid-out lines
  float fontSize = 0;  // the size the lines are drawn at
  int lines = 0;
  bool shrunk = false;             // drawn smaller than asked so that the lines fit the box's height
  bool clipped = false;            // taller than the box even at the smallest size
  bool wordsBroken = false;        // a word wider than the box was broken between its characters
  std::vector<char32_t> missing;   // characters no face has (each once, in order of appearance)
  std::vector<size_t> lineStarts;  // where each line begins: index of its first character (code point)

  // Drawn as asked: at the requested size, within the box, no word broken.
  bool fits() const { return !shrunk && !clipped && !wordsBroken; }
};

// White glyphs whose alpha is their coverage (straight alpha), rows top first. The bitmap covers
// the metrics' box from its top-left corner at scaleX × scaleY pixels per point (the scale the
// rasterizer drew at, which may round the requested one slightly).
struct TextBitmap {
  std::vector<uint8_t> rgba;
  int width = 0;
  int height = 0;
  float scaleX = 1;
  float scaleY = 1;
  TextMetrics metrics;
};

class TextRasterizer {
 public:
  virtual ~TextRasterizer() = default;

  // The installed rasterizer, or null.
  static TextRasterizer* instance();
  static void setInstance(std::unique_ptr<TextRasterizer> rasterizer);

  // Lays the text out. Needs no GL context.
  virtual TextMetrics layout(const std::string& text, const TextStyle& style) = 0;
  // The text drawn at `scaleX` × `scaleY` pixels per point into a bitmap of the box's size times
  // the scale (rounded up), with the same lines as layout() gives. False when nothing can be drawn
  // (no font at all); empty text gives an empty bitmap and true.
  virtual bool rasterize(const std::string& text, const TextStyle& style, float scaleX, float scaleY,
                         TextBitmap& out) = 0;

  // layout(text, style).size
  Size measure(const std::string& text, const TextStyle& style) { return layout(text, style).size; }
};

// The layout of any text through the installed rasterizer; without one, the estimate below (and a
// warning, once). Content checks use it to see that a text fits its place and that every
// character has a face.
TextMetrics measureText(const std::string& text, const TextStyle& style);

// A plausible layout when no font can be read: 0.55 × size per character, 1.2 × size per line.
TextMetrics estimateText(const std::string& text, const TextStyle& style);

}  // namespace lumen
