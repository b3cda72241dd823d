#include "InScene.h"

#include <algorithm>
#include <cmath>

namespace qb::scene {

using namespace art;

SceneLook::SceneLook(const SceneLighting& lighting, int width, int height, double dy, int scale)
    : lighting_(lighting), dy_(dy), scale_(scale), map_(lightMap(lighting, width, height, dy, scale)) {}

Rgba SceneLook::lightAt(int x, int y) const {
  x = std::clamp(x, 0, map_.width() - 1);
  y = std::clamp(y, 0, map_.height() - 1);
  // The map is finished when it is made: read it straight, without a flush per pixel.
  const auto* data = cairo_image_surface_get_data(map_.get());
  const uint32_t v =
      reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(map_.get()))[x];
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, 1};
}

double SceneLook::shadowSide(double x, double y) const {
  double best = -1, side = 1;
  for (const Light& l : lighting_.lights) {
    const double d = std::hypot(l.x - x, l.y + dy_ - y);
    const double weight = l.strength * std::max(0.0, 1.0 - d / (l.radius * 2.5));
    if (weight > best) {
      best = weight;
      side = x >= l.x ? 1 : -1;
    }
  }
  return side;
}

namespace {

// Multiplies every pixel by the scene's light at its place and tints it toward the ambient colour:
// the same arithmetic the background's paint went through.
void lightPixels(Surface& s, const SceneLook& look, double left, double top) {
  s.finishDrawing();
  auto* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  const Rgba amb = look.ambient();
  for (int y = 0; y < s.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < s.width(); ++x) {
      const uint32_t v = row[x];
      const int a = static_cast<int>(v >> 24);
      if (a == 0) continue;
      const Rgba l = look.lightAt(static_cast<int>(left) + x, static_cast<int>(top) + y);
      const double k[3] = {l.b, l.g, l.r};
      const double t[3] = {amb.b, amb.g, amb.r};
      uint32_t out = v & 0xff000000u;
      for (int c = 0; c < 3; ++c) {
        double ch = ((v >> (c * 8)) & 0xff);
        ch = ch * k[c];
        ch = ch + (t[c] * a - ch) * 0.14;  // some of the way toward the room's ambient colour
        out |= static_cast<uint32_t>(std::clamp(static_cast<int>(std::lround(ch)), 0, a)) << (c * 8);
      }
      row[x] = out;
    }
  }
  cairo_surface_mark_dirty(s.get());
}

// The thing, turned, in a w x h picture; a standing thing has its lowest opaque row moved to `foot`
// (decided: moved down by `lift` rows, which it records otherwise).
Surface place(const Surface& art, int w, int h, double rotation, bool stands, int foot, int& lift,
              bool decided) {
  Surface turned(w, h);
  cairo_t* cr = turned.cr();
  cairo_translate(cr, w / 2.0, h / 2.0);
  cairo_rotate(cr, rotation * M_PI / 180);
  cairo_set_source_surface(cr, art.get(), -art.width() / 2.0, -art.height() / 2.0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  cairo_paint(cr);
  turned.finishDrawing();
  if (!decided) {
    int x0, y0, x1, y1;
    lift = 0;
    if (!stands || !turned.opaqueBounds(40, x0, y0, x1, y1)) return turned;
    lift = foot - y1;
  } else if (!stands || lift == 0) {
    return turned;
  }
  Surface out(w, h);
  cairo_t* oc = out.cr();
  cairo_set_source_surface(oc, turned.get(), 0, lift);
  cairo_paint(oc);
  out.finishDrawing();
  return out;
}

}  // namespace

Surface SceneLook::treatAt(const Surface& art, int w, int h, double left, double top, double rotation,
                           int foot, uint64_t seed, Treatment& made, bool decided,
                           const Surface* at1x) const {
  const int k = scale_;
  const bool stands = foot > 0;
  // Leave the contact shadow a row or two under a standing thing.
  int lift = made.lift * k;
  Surface thing = place(art, w * k, h * k, rotation, stands, stands ? foot - 2 : 0, lift, decided);
  if (!decided) made.lift = lift;
  // Emoji colours are louder than paint: calm them as much as the painted props.
  desaturate(thing, 0.22);
  lightPixels(thing, *this, left * k, top * k);

  Surface out(w * k, h * k);
  cairo_t* cr = out.cr();
  const double side = shadowSide(left + w / 2.0, top + h / 2.0);
  if (!decided) made.shows = thing.opaqueBounds(40, made.x0, made.y0, made.x1, made.y1);
  if (made.shows) {
    const int x0 = made.x0, x1 = made.x1;
    Surface shadow(w * k, h * k);
    cairo_t* sc = shadow.cr();
    if (stands) {
      // A flat pool where the thing meets its support, pushed away from the light.
      if (k != 1) cairo_scale(sc, k, k);
      const double cx = (x0 + x1) / 2.0 + side * (x1 - x0) * 0.12, rx = (x1 - x0) * 0.5;
      ellipse(sc, cx, foot - 2.5, rx, std::max(2.0, h * 0.05));
      cairo_set_source_rgba(sc, 0, 0, 0, 0.55);
      cairo_fill(sc);
    } else {
      // A hung thing throws its own outline onto the wall behind it.
      cairo_set_source_rgba(sc, 0, 0, 0, 0.45);
      cairo_mask_surface(sc, thing.get(), side * 3 * k, 3 * k);
    }
    shadow.finishDrawing();
    blurScaled(shadow, 3, k);
    cairo_set_source_surface(cr, shadow.get(), 0, 0);
    cairo_paint(cr);
  }
  cairo_set_source_surface(cr, thing.get(), 0, 0);
  cairo_paint(cr);
  out.finishDrawing();
  if (at1x)
    grainLike(out, 0.035, seed, *at1x);
  else
    grain(out, 0.035, seed);
  return out;
}

Surface SceneLook::treatRect(const Surface& art, int w, int h, double left, double top, double rotation,
                             int foot, uint64_t seed, Treatment* made) const {
  Treatment t;
  Surface out = treatAt(art, w, h, left, top, rotation, foot, seed, t, false, nullptr);
  if (made) *made = t;
  return out;
}

Surface SceneLook::retreatRect(const Surface& art, int w, int h, double left, double top, double rotation,
                               int foot, uint64_t seed, const Treatment& made, const Surface& at1x) const {
  Treatment t = made;
  return treatAt(art, w, h, left, top, rotation, foot, seed, t, true, &at1x);
}

Surface SceneLook::treat(const Surface& art, int side, double left, double top, double rotation, bool hangs,
                         uint64_t seed) const {
  return treatRect(art, side, side, left, top, rotation, hangs ? 0 : side, seed);
}

}  // namespace qb::scene
