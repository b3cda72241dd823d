#pragma once
// Shaped text with pango: any script (Arabic, Devanagari, CJK) comes out joined and ordered right.

#include <string>

#include "Art.h"

namespace qb::art {

struct TextStyle {
  std::string family = "Roboto Slab";
  int weight = 700;  // pango weight: 400 normal, 700 bold, 900 heavy
  bool italic = false;
  double size = 24;  // pixels
  Rgba fill = hex(0xfff4d8);
  Rgba outline{0, 0, 0, 0};
  double outlineWidth = 0;
  Rgba shadow{0, 0, 0, 0};
  double shadowDx = 0, shadowDy = 2;
  double letterSpacing = 0;  // pixels
  // Optional vertical gradient of the fill (top to bottom); used when gradientBottom.a > 0.
  Rgba gradientBottom{0, 0, 0, 0};
};

// Width and height, in pixels, of the text: one line, or wrapped at word boundaries to wrapWidth
// when that is above 0 (as a label with a fixed width lays it out).
void measureText(const std::string& utf8, const TextStyle& st, double& w, double& h, double wrapWidth = 0);
// Draws text centred at (cx, cy), y down. When maxWidth > 0 the size shrinks until the text fits.
// Returns the size used.
double drawText(cairo_t* cr, const std::string& utf8, double cx, double cy, TextStyle st, double maxWidth = 0,
                double maxHeight = 0);

}  // namespace qb::art
