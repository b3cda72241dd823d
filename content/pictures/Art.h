#pragma once
// Drawing helpers shared by every picture the generator paints: surfaces, colours, a seeded random
// source, shapes, gradients, blur, grain and PNG output.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qb::art {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
  Rgba withAlpha(double alpha) const { return {r, g, b, alpha}; }
  Rgba mix(const Rgba& o, double t) const;
  Rgba lighter(double t) const { return mix({1, 1, 1, a}, t); }
  Rgba darker(double t) const { return mix({0, 0, 0, a}, t); }
};
Rgba hex(uint32_t rgb, double alpha = 1.0);
void setColor(cairo_t* cr, const Rgba& c);

// splitmix64: the same seed gives the same pictures on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t next();
  double uni();                        // [0, 1)
  double range(double lo, double hi);  // [lo, hi)
  int irange(int lo, int hi);          // [lo, hi]
  bool chance(double p) { return uni() < p; }

 private:
  uint64_t state_;
};
uint64_t hashName(const std::string& s);

// An ARGB32 image surface owned by value.
class Surface {
 public:
  Surface() = default;
  Surface(int w, int h);
  explicit Surface(cairo_surface_t* adopt);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  Surface(Surface&& o) noexcept;
  Surface& operator=(Surface&& o) noexcept;
  ~Surface();

  int width() const { return w_; }
  int height() const { return h_; }
  bool valid() const { return s_ != nullptr; }
  cairo_surface_t* get() const { return s_; }
  // A drawing context; destroyed with the surface if not released before.
  cairo_t* cr();
  void finishDrawing();
  // Writes the picture; the parent folder must exist. Returns false and logs on failure.
  bool savePng(const std::string& path);
  // Premultiplied ARGB pixel at (x, y), y down.
  uint32_t pixel(int x, int y) const;
  // Bounding box of pixels with alpha above the threshold: x0, y0, x1, y1 (exclusive); empty when none.
  bool opaqueBounds(int threshold, int& x0, int& y0, int& x1, int& y1) const;

 private:
  cairo_surface_t* s_ = nullptr;
  cairo_t* cr_ = nullptr;
  int w_ = 0, h_ = 0;
};

// Shapes (cairo coordinates: y down).
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void star(cairo_t* cr, double cx, double cy, double rOuter, double rInner, int points, double rotDeg = -90);

// Paints the current path with a vertical gradient.
void fillVertical(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom,
                  bool preserve = false);
void fillRadial(cairo_t* cr, double cx, double cy, double r, const Rgba& inner, const Rgba& outer,
                bool preserve = false);
// A soft pool of light or shadow, painted with the given operator.
void glow(cairo_t* cr, double cx, double cy, double rx, double ry, const Rgba& c,
          cairo_operator_t op = CAIRO_OPERATOR_OVER);

// Box blur of a whole surface (three passes approximate a gaussian).
void blur(Surface& s, int radius);
// The blur a picture drawn at `scale` times the size gets: as wide, in points, as blur(radius) at 1x.
void blurScaled(Surface& s, int radius, int scale);
// Draws src into cr at (x, y) with a soft drop shadow below it.
void drawWithShadow(cairo_t* cr, Surface& src, double x, double y, double dx, double dy, int radius,
                    double opacity);
// Adds painterly grain: per-pixel luminance jitter of the given strength (0..1).
void grain(Surface& s, double strength, uint64_t seed);
// The grain `grain` gave `ref` (the same picture at 1x, whose alpha grain did not change), laid on s,
// drawn at a whole multiple of ref's size: each 1x grain cell covers its block of s.
void grainLike(Surface& s, double strength, uint64_t seed, const Surface& ref);
// Darkens the corners.
void vignette(cairo_t* cr, double w, double h, double strength);

// A copy of the surface scaled to fit inside w x h (keeping its aspect), centred.
Surface fitInto(const Surface& src, int w, int h, double margin = 0);
// Rotates a portrait drawing a quarter turn anticlockwise, so that a sprite rotated 90 degrees
// clockwise shows it upright.
Surface quarterTurnLeft(const Surface& src);
// Tints every pixel towards grey (t = 0 keeps colour, 1 is fully grey).
void desaturate(Surface& s, double t);
// Multiplies alpha so the picture appears with the given opacity.
void fade(Surface& s, double opacity);

// Bevelled, shadowed UI plate: the common look of buttons, boxes and panels.
struct PlateStyle {
  Rgba top = hex(0x6b3f1f), bottom = hex(0x3b2210);
  Rgba rim = hex(0xe8c46a), rimDark = hex(0x8a6224);
  double radius = 18, rimWidth = 4, shadow = 0.45;
  bool gloss = true;
};
void plate(cairo_t* cr, double x, double y, double w, double h, const PlateStyle& st);

// The house colours every UI piece shares.
inline const Rgba kBrass = hex(0xf0cf78), kBrassDark = hex(0x8a6224), kCream = hex(0xfff4d8);

// A plate of the given enamel with the house brass rim.
inline PlateStyle brassPlate(Rgba top, Rgba bottom, double radius, double rimWidth = 4) {
  PlateStyle st;
  st.top = top;
  st.bottom = bottom;
  st.rim = kBrass;
  st.rimDark = kBrassDark;
  st.radius = radius;
  st.rimWidth = rimWidth;
  return st;
}

}  // namespace qb::art
