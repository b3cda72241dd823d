/*
 * Drawing tools on top of cairo: colours, a seeded random generator, an owning image surface, path
 * shapes, gradient fills and pixel filters. Shape functions add to the current path, and a fill or
 * stroke then uses it up unless told to preserve it. The filters work on the ARGB32 words
 * directly: they end the surface's drawing context, change the pixels and mark the surface dirty,
 * so a context obtained earlier must be fetched again through cr(). Pixels are premultiplied, so a
 * filter must keep each colour channel at or below alpha. Random effects depend on their seed
 * alone, which makes pictures repeatable.
 */
#include "Art.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Log.h"

namespace qb::art {

// Moves every channel, alpha included, from this colour (t = 0) towards o (t = 1). t is not
// clamped, so values outside that range overshoot.
Rgba Rgba::mix(const Rgba& o, double t) const {
  return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
}

Rgba hex(uint32_t rgb, double alpha) {
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

void setColor(cairo_t* cr, const Rgba& c) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// The splitmix64 step: the state just advances by a constant and the mixing is done on a copy, so
// any seed works, zero too. Changing it changes every picture that uses random draws.
uint64_t Rng::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result is
// at least 0 and below 1.
double Rng::uni() {
  return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}
double Rng::range(double lo, double hi) {
  return lo + (hi - lo) * uni();
}
// Both ends are included: irange(1, 3) adds 0, 1 or 2 to 1. hi must not be below lo; hi = lo - 1
// would make the divisor zero.
int Rng::irange(int lo, int hi) {
  return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
}

// Turns a name into a seed that is the same on every run. The bytes are read as unsigned so that
// characters above 127 give the same result whether or not plain char is signed.
uint64_t hashName(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

Surface::Surface(int w, int h) : w_(w), h_(h) {
  s_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}
// Takes over the caller's reference, which the destructor releases, so the caller must not destroy
// it as well. A null pointer is accepted and leaves an invalid surface.
Surface::Surface(cairo_surface_t* adopt) : s_(adopt) {
  if (s_) {
    w_ = cairo_image_surface_get_width(s_);
    h_ = cairo_image_surface_get_height(s_);
  }
}
Surface::Surface(Surface&& o) noexcept {
  *this = std::move(o);
}
// Releases its own context and surface, then takes the other's and leaves null there, so the
// other's destructor has nothing to free. The width and height of the moved-from surface stay as
// they were. The self check keeps it from destroying the surface it is about to keep.
Surface& Surface::operator=(Surface&& o) noexcept {
  if (this != &o) {
    finishDrawing();
    if (s_) cairo_surface_destroy(s_);
    s_ = std::exchange(o.s_, nullptr);
    cr_ = std::exchange(o.cr_, nullptr);
    w_ = o.w_;
    h_ = o.h_;
  }
  return *this;
}
Surface::~Surface() {
  finishDrawing();
  if (s_) cairo_surface_destroy(s_);
}
// The context is made on first use. After finishDrawing() a new one is created with cairo's
// default transform, colour and line width, so earlier settings have to be made again.
cairo_t* Surface::cr() {
  if (!cr_) cr_ = cairo_create(s_);
  return cr_;
}
// Destroys the context, which leaves pointers from cr() dangling, and flushes pending drawing into
// the pixel memory. Calling it twice does no harm.
void Surface::finishDrawing() {
  if (cr_) {
    cairo_destroy(cr_);
    cr_ = nullptr;
  }
  if (s_) cairo_surface_flush(s_);
}
bool Surface::savePng(const std::string& path) {
  finishDrawing();
  cairo_status_t st = cairo_surface_write_to_png(s_, path.c_str());
  if (st != CAIRO_STATUS_SUCCESS) {
    lumen::logf(lumen::LogLevel::Error, "picgen: cannot write %s: %s", path.c_str(),
                cairo_status_to_string(st));
    return false;
  }
  return true;
}
// Gives the premultiplied 0xAARRGGBB word, or 0 outside the picture. It flushes but leaves the
// drawing context alive.
uint32_t Surface::pixel(int x, int y) const {
  if (!s_ || x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
  cairo_surface_flush(s_);
  const unsigned char* data = cairo_image_surface_get_data(s_);
  int stride = cairo_image_surface_get_stride(s_);
  return reinterpret_cast<const uint32_t*>(data + y * stride)[x];
}
// Finds the box around pixels whose alpha is above threshold. x1 and y1 lie one past the last such
// pixel: a single one at (5, 7) gives 5, 7, 6, 8. The box starts inside out, so a picture without
// such pixels returns false with x0 = width and x1 = 0.
bool Surface::opaqueBounds(int threshold, int& x0, int& y0, int& x1, int& y1) const {
  x0 = w_, y0 = h_, x1 = 0, y1 = 0;
  cairo_surface_flush(s_);
  const unsigned char* data = cairo_image_surface_get_data(s_);
  int stride = cairo_image_surface_get_stride(s_);
  for (int y = 0; y < h_; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < w_; ++x) {
      if (static_cast<int>(row[x] >> 24) > threshold) {
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
      }
    }
  }
  return x1 > x0 && y1 > y0;
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // A radius beyond half the shorter side would make the corners cross: a 100 by 20 box asked for
  // 15 gets 10.
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Adds a unit circle under a stretched transform. The transform is restored before the caller
// strokes, so the line keeps an even width. Zero or negative radii add nothing, since cairo cannot
// work with a zero scale.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

void star(cairo_t* cr, double cx, double cy, double ro, double ri, int points, double rotDeg) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < points * 2; ++i) {
    // Outer and inner points alternate at equal angles, 36 degrees apart for five points. With
    // rotDeg 0 the first tip points right; y runs down, so -90 points it up.
    double a = (rotDeg + i * 180.0 / points) * M_PI / 180.0;
    double r = (i % 2 == 0) ? ro : ri;
    if (i == 0)
      cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else
      cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

// The colours run between y0 and y1 whatever the height of the path, and parts outside take the
// nearer end colour. With preserve the path stays for a following stroke.
void fillVertical(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom, bool preserve) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  preserve ? cairo_fill_preserve(cr) : cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void fillRadial(cairo_t* cr, double cx, double cy, double r, const Rgba& in, const Rgba& out, bool preserve) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0, in.r, in.g, in.b, in.a);
  cairo_pattern_add_color_stop_rgba(p, 1, out.r, out.g, out.b, out.a);
  cairo_set_source(cr, p);
  preserve ? cairo_fill_preserve(cr) : cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Fills an ellipse that fades out to its rim. It paints the current path as well as its own
// circle, so no unfinished path may be pending when it is called.
void glow(cairo_t* cr, double cx, double cy, double rx, double ry, const Rgba& c, cairo_operator_t op) {
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_set_operator(cr, op);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, c.a);
  // At 45 percent of the radius the strength is down to 0.45, where an even ramp would still have
  // 0.55, so the light gathers in the middle.
  cairo_pattern_add_color_stop_rgba(p, 0.45, c.r, c.g, c.b, c.a * 0.45);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

namespace {
// One horizontal and one vertical running-sum pass over the four premultiplied channels.
void boxPass(uint32_t* px, int w, int h, int stride32, int r, bool horizontal) {
  int n = horizontal ? w : h, lines = horizontal ? h : w;
  // A copy of the line is needed because the results overwrite pixels that the window still has to
  // subtract.
  std::vector<uint32_t> line(static_cast<size_t>(n));
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> uint32_t& { return horizontal ? px[l * stride32 + i] : px[i * stride32 + l]; };
    for (int i = 0; i < n; ++i) line[static_cast<size_t>(i)] = at(i);
    int sum[4] = {0, 0, 0, 0};
    int win = 2 * r + 1;
    auto add = [&](int i, int sign) {
      // Positions past either end read the edge pixel again, so the window holds 2r + 1 values
      // everywhere and borders do not darken.
      uint32_t v = line[static_cast<size_t>(std::clamp(i, 0, n - 1))];
      for (int c = 0; c < 4; ++c) sum[c] += sign * static_cast<int>((v >> (c * 8)) & 0xff);
    };
    for (int i = -r; i <= r; ++i) add(i, 1);
    // Writes the average, then slides the window by one. With r = 1 the sum covers -1, 0, 1 for
    // pixel 0 and 0, 1, 2 for pixel 1, so the cost per pixel does not grow with the radius.
    for (int i = 0; i < n; ++i) {
      uint32_t out = 0;
      // Rounding down keeps colour at or below alpha, because the colour sums cannot exceed the
      // alpha sum.
      for (int c = 0; c < 4; ++c) out |= static_cast<uint32_t>(sum[c] / win) << (c * 8);
      at(i) = out;
      add(i + r + 1, 1);
      add(i - r, -1);
    }
  }
}
}  // namespace

void blur(Surface& s, int radius) {
  if (radius <= 0) return;
  s.finishDrawing();
  auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s.get()));
  int stride32 = cairo_image_surface_get_stride(s.get()) / 4;
  // Three rounds of a box blur come close to a Gaussian. A radius of 12 gives boxes of r = 6, 13
  // pixels wide; the minimum of 1 keeps radius 1 from doing nothing.
  int r = std::max(1, radius / 2);
  for (int pass = 0; pass < 3; ++pass) {
    boxPass(data, s.width(), s.height(), stride32, r, true);
    boxPass(data, s.width(), s.height(), stride32, r, false);
  }
  cairo_surface_mark_dirty(s.get());
}

void blurScaled(Surface& s, int radius, int scale) {
  if (scale <= 1 || radius <= 0) return blur(s, radius);
  // Three box passes of radius r spread a point by r(r+1)/3 each (variance, in pixels squared); the
  // scaled blur picks three radii whose spread is scale^2 times blur(radius)'s.
  const int r = std::max(1, radius / 2);
  // For radius 2 at scale 2, r is 1 and want is 4 * 3 * 1 * 2 = 24. The search settles on 0, 3, 3,
  // since 3 * 4 + 3 * 4 = 24.
  const int want = scale * scale * 3 * r * (r + 1);  // three times the variance: integers
  // Three zero radii miss by exactly want, so starting at want + 1 guarantees that a choice is
  // made. On a tie the first one found stays.
  int best[3] = {0, 0, 0}, bestMiss = want + 1;
  for (int a = 0; a <= 2 * scale * r; ++a)
    for (int b = a; b <= 2 * scale * r; ++b)
      for (int c = b; c <= 2 * scale * r; ++c) {
        const int miss = std::abs(a * (a + 1) + b * (b + 1) + c * (c + 1) - want);
        if (miss < bestMiss) bestMiss = miss, best[0] = a, best[1] = b, best[2] = c;
      }
  s.finishDrawing();
  auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s.get()));
  int stride32 = cairo_image_surface_get_stride(s.get()) / 4;
  for (int pass : best) {
    if (pass == 0) continue;
    boxPass(data, s.width(), s.height(), stride32, pass, true);
    boxPass(data, s.width(), s.height(), stride32, pass, false);
  }
  cairo_surface_mark_dirty(s.get());
}

void drawWithShadow(cairo_t* cr, Surface& src, double x, double y, double dx, double dy, int radius,
                    double opacity) {
  // Room for the shadow to spread: at radius 10 the three boxes of 5 reach 15 pixels, inside a
  // border of 20.
  int pad = radius * 2;
  Surface sh(src.width() + pad * 2, src.height() + pad * 2);
  cairo_t* c = sh.cr();
  cairo_set_source_rgba(c, 0, 0, 0, 1);
  // The source serves as a stencil for black, so the shadow takes its outline and transparency but
  // none of its colours.
  cairo_mask_surface(c, src.get(), pad, pad);
  sh.finishDrawing();
  blur(sh, radius);
  cairo_save(cr);
  // Taking off the border puts the shadow exactly under the picture before dx and dy shift it.
  cairo_set_source_surface(cr, sh.get(), x - pad + dx, y - pad + dy);
  cairo_paint_with_alpha(cr, opacity);
  cairo_set_source_surface(cr, src.get(), x, y);
  cairo_paint(cr);
  cairo_restore(cr);
}

namespace {
// A premultiplied pixel lightened or darkened by the jitter u (-0.5..0.5) of the grain.
uint32_t grained(uint32_t v, double u, double strength) {
  const int a = static_cast<int>(v >> 24);
  // Scaled by alpha because the channels are premultiplied. With u = 0.25, strength 0.1 and alpha
  // 200 each channel gains 10; all three get the same amount.
  const int d = static_cast<int>(u * 2 * strength * a);
  uint32_t out = v & 0xff000000u;
  for (int c = 0; c < 3; ++c) {
    int ch = static_cast<int>((v >> (c * 8)) & 0xff) + d;
    out |= static_cast<uint32_t>(std::clamp(ch, 0, a)) << (c * 8);
  }
  return out;
}
}  // namespace

void grain(Surface& s, double strength, uint64_t seed) {
  s.finishDrawing();
  Rng rng(seed);
  auto* data = cairo_image_surface_get_data(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < s.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < s.width(); ++x) {
      // Clear pixels are skipped without a random draw. grainLike() repeats this rule, so the two
      // must be changed together.
      if ((row[x] >> 24) == 0) continue;
      row[x] = grained(row[x], rng.uni() - 0.5, strength);
    }
  }
  cairo_surface_mark_dirty(s.get());
}

void grainLike(Surface& s, double strength, uint64_t seed, const Surface& ref) {
  // Does nothing unless the width of s is a whole multiple of ref's, since the grain is copied in
  // square blocks of k by k pixels.
  if (!ref.valid() || ref.width() <= 0 || s.width() % ref.width() != 0) return;
  const int k = s.width() / ref.width();
  s.finishDrawing();
  cairo_surface_flush(ref.get());
  Rng rng(seed);
  const auto* refData = cairo_image_surface_get_data(ref.get());
  const int refStride = cairo_image_surface_get_stride(ref.get());
  auto* data = cairo_image_surface_get_data(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < ref.height(); ++y) {
    const auto* refRow = reinterpret_cast<const uint32_t*>(refData + y * refStride);
    for (int x = 0; x < ref.width(); ++x) {
      // The same draws in the same order as grain() made on ref.
      if ((refRow[x] >> 24) == 0) continue;
      // One draw serves a whole block: with k = 2, pixel (3, 5) of ref sets x 6 to 7 and y 10 to
      // 11 of s. ref must have the same clear pixels as the picture grain() worked on, or the
      // later draws shift.
      const double u = rng.uni() - 0.5;
      // The height is checked here because only the width is known to be an exact multiple.
      for (int by = y * k; by < (y + 1) * k && by < s.height(); ++by) {
        auto* row = reinterpret_cast<uint32_t*>(data + by * stride);
        for (int bx = x * k; bx < (x + 1) * k; ++bx)
          if ((row[bx] >> 24) != 0) row[bx] = grained(row[bx], u, strength);
      }
    }
  }
  cairo_surface_mark_dirty(s.get());
}

void vignette(cairo_t* cr, double w, double h, double strength) {
  cairo_save(cr);
  // Half the diagonal, so full strength is reached just at the corners. For 1024 by 768 this is
  // 640, and the middle stays untouched out to 288.
  double r = std::hypot(w, h) / 2;
  cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, r * 0.45, w / 2, h / 2, r);
  cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.05, 0.02, 0.0, strength);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

Surface fitInto(const Surface& src, int w, int h, double margin) {
  Surface out(w, h);
  double sw = src.width(), shh = src.height();
  // The smaller ratio keeps the proportions, and small pictures are enlarged too. A 200 by 100
  // picture in 50 by 50 with margin 5 is scaled by 0.2 to 40 by 20 and centred at (5, 15).
  double sc = std::min((w - 2 * margin) / sw, (h - 2 * margin) / shh);
  cairo_t* cr = out.cr();
  cairo_translate(cr, (w - sw * sc) / 2, (h - shh * sc) / 2);
  cairo_scale(cr, sc, sc);
  cairo_set_source_surface(cr, src.get(), 0, 0);
  // The filter belongs to the source pattern, so it has to be set after the source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  cairo_paint(cr);
  out.finishDrawing();
  return out;
}

Surface quarterTurnLeft(const Surface& src) {
  Surface out(src.height(), src.width());
  cairo_t* cr = out.cr();
  // A point (x, y) of the portrait lands at (y, W - x): the sprite's clockwise turn undoes it.
  cairo_translate(cr, 0, src.width());
  cairo_rotate(cr, -M_PI / 2);
  cairo_set_source_surface(cr, src.get(), 0, 0);
  cairo_paint(cr);
  out.finishDrawing();
  return out;
}

void desaturate(Surface& s, double t) {
  s.finishDrawing();
  auto* data = cairo_image_surface_get_data(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < s.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < s.width(); ++x) {
      uint32_t v = row[x];
      double r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
      double l = 0.3 * r + 0.59 * g + 0.11 * b;
      // t runs from 0 (unchanged) to 1 (grey). The grey is a weighted mean of the channels, so it
      // stays within alpha; a t outside that range could spill into the neighbouring bytes.
      auto ch = [&](double c) { return static_cast<uint32_t>(std::lround(c + (l - c) * t)); };
      row[x] = (v & 0xff000000u) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
    }
  }
  cairo_surface_mark_dirty(s.get());
}

// Scales alpha and colour together, as premultiplied pixels require. opacity must lie in 0 to 1,
// since a channel above 255 would run into the next one.
void fade(Surface& s, double opacity) {
  s.finishDrawing();
  auto* data = cairo_image_surface_get_data(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < s.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < s.width(); ++x) {
      uint32_t v = row[x], out = 0;
      for (int c = 0; c < 4; ++c)
        out |= static_cast<uint32_t>(std::lround(((v >> (c * 8)) & 0xff) * opacity)) << (c * 8);
      row[x] = out;
    }
  }
  cairo_surface_mark_dirty(s.get());
}

void plate(cairo_t* cr, double x, double y, double w, double h, const PlateStyle& st) {
  cairo_save(cr);
  // Shadow under the plate.
  if (st.shadow > 0) {
    // Four faint copies, the largest and lowest first, build up a soft edge. With shadow 0.5 each
    // has alpha 0.1, and where all four overlap they add up to about 0.34.
    for (int i = 4; i >= 1; --i) {
      roundRect(cr, x + 1, y + 2 + i, w - 2, h - 2, st.radius + i);
      cairo_set_source_rgba(cr, 0, 0, 0, st.shadow / 5);
      cairo_fill(cr);
    }
  }
  // Rim: a metal edge lit from the top.
  roundRect(cr, x, y, w, h - 3, st.radius);
  fillVertical(cr, y, y + h, st.rim, st.rimDark);
  double in = st.rimWidth;
  // The face is inset by the rim's width and its radius shrinks by as much, so the rim keeps an
  // even width round the corners; 2 is the smallest radius asked for.
  roundRect(cr, x + in, y + in, w - 2 * in, h - 3 - 2 * in, std::max(2.0, st.radius - in));
  // The path is kept so that the thin dark line below is stroked round the same face.
  fillVertical(cr, y + in, y + h - in, st.top, st.bottom, true);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  if (st.gloss) {
    // Soft highlight on the upper half.
    roundRect(cr, x + in + 3, y + in + 2, w - 2 * in - 6, (h - 2 * in) * 0.42,
              std::max(2.0, st.radius - in - 2));
    fillVertical(cr, y + in, y + in + (h - 2 * in) * 0.45, {1, 1, 1, 0.28}, {1, 1, 1, 0.02});
  }
  cairo_restore(cr);
}

}  // namespace qb::art
