#include "render/QuadCutting.h"

#include <algorithm>
#include <cmath>

#include "render/Texture2D.h"

namespace lumen {

// True when every corner is white and opaque (the colour does not change the picture).
bool untinted(const Quad* quads, size_t count) {
  const auto* v = reinterpret_cast<const Vertex*>(quads);
  for (size_t i = 0; i < count * 4; ++i)
    if ((v[i].r & v[i].g & v[i].b & v[i].a) != 255) return false;
  return true;
}
// Parameters along the quad (from its first to its second corner) where a texture coordinate
// running from `from` to `to` lies within [low, high]; false when nowhere.
bool parameterRange(float from, float to, float low, float high, float& s0, float& s1) {
  if (from == to) return from >= low && from <= high;
  float a = (low - from) / (to - from), b = (high - from) / (to - from);
  if (a > b) std::swap(a, b);
  s0 = std::max(0.0f, a);
  s1 = std::min(1.0f, b);
  return s0 < s1;
}

// The part [s0, s1] x [t0, t1] of a quad whose texture coordinates run along its edges (s from the
// left to the right edge, t from bottom to top); the quad is a parallelogram, an affine image of a
// rectangle, so corners computed alike are shared exactly by neighbouring parts.
Quad subQuad(const Quad& o, float s0, float t0, float s1, float t1) {
  Quad q = o;
  // The ends of a range land exactly on the quad's own coordinates.
  auto lerp = [](float a, float b, float f) { return f == 0 ? a : f == 1 ? b : a + (b - a) * f; };
  const bool upright = isUpright(o);
  auto corner = [&](float s, float t, Vertex& v) {
    if (upright) {
      v.x = lerp(o.bl.x, o.br.x, s);
      v.y = lerp(o.bl.y, o.tl.y, t);
    } else {
      v.x = o.bl.x + (o.br.x - o.bl.x) * s + (o.tl.x - o.bl.x) * t;
      v.y = o.bl.y + (o.br.y - o.bl.y) * s + (o.tl.y - o.bl.y) * t;
    }
    v.u = lerp(o.bl.u, o.br.u, s);
    v.v = lerp(o.bl.v, o.tl.v, t);
  };
  corner(s0, t0, q.bl);
  corner(s1, t0, q.br);
  corner(s0, t1, q.tl);
  corner(s1, t1, q.tr);
  return q;
}

// True when the quad's texture coordinates run along its edges and its corners share one colour:
// then any part of it can be drawn as a quad of its own with the same pixels.
bool cuttable(const Quad& q) {
  if (q.bl.u != q.tl.u || q.br.u != q.tr.u || q.bl.v != q.br.v || q.tl.v != q.tr.v) return false;
  auto sameColour = [](const Vertex& a, const Vertex& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  };
  return sameColour(q.bl, q.br) && sameColour(q.bl, q.tl) && sameColour(q.bl, q.tr);
}

// Cuts a quad down to the part of its texture that can show: with the usual blend a fully
// transparent texel changes nothing, so the margins around the visible texels (kept one texel
// wide, where filtering reaches into them) need not be drawn. Only quads whose texture
// coordinates run along their edges and whose corners share one colour are cut. False when
// nothing of the quad can show.
bool trimToVisible(const Texture2D& texture, Quad& q) {
  const float w = static_cast<float>(texture.getPixelsWide());
  const float h = static_cast<float>(texture.getPixelsHigh());
  if (w <= 0 || h <= 0) return true;
  if (!cuttable(q)) return true;
  if (texture.visibleX1 <= texture.visibleX0 || texture.visibleY1 <= texture.visibleY0) return false;
  // The visible box with its one-texel rim, in texture coordinates.
  const float lowU = std::max(0.0f, static_cast<float>(texture.visibleX0 - 1)) / w;
  const float highU = std::min(w, static_cast<float>(texture.visibleX1 + 1)) / w;
  const float lowV = std::max(0.0f, static_cast<float>(texture.visibleY0 - 1)) / h;
  const float highV = std::min(h, static_cast<float>(texture.visibleY1 + 1)) / h;
  float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
  if (!parameterRange(q.bl.u, q.br.u, lowU, highU, s0, s1) ||
      !parameterRange(q.bl.v, q.tl.v, lowV, highV, t0, t1))
    return false;
  if (s0 == 0 && s1 == 1 && t0 == 0 && t1 == 1) return true;
  q = subQuad(q, s0, t0, s1, t1);
  return true;
}

// Appends the quad (already cut by trimToVisible) in up to eight pieces that leave out its
// texture's transparent hole: the cells of a three by three grid around it. Neighbouring cells
// share whole edges, so no pixel along a cut is drawn twice or missed. Only upright quads are cut:
// there every cut and every outer edge lies on the same coordinates as before, whereas corners
// computed along a slanted edge can stray from it by a rounding error and move a pixel.
void appendAroundHole(const Texture2D& texture, const Quad& q, std::vector<Quad>& out) {
  const float w = static_cast<float>(texture.getPixelsWide());
  const float h = static_cast<float>(texture.getPixelsHigh());
  float s0 = 0, s1 = 0, t0 = 0, t1 = 0;
  const bool upright = isUpright(q);
  if (texture.holeX1 <= texture.holeX0 || texture.holeY1 <= texture.holeY0 || !upright || !cuttable(q) ||
      q.bl.u == q.br.u || q.bl.v == q.tl.v ||
      !parameterRange(q.bl.u, q.br.u, static_cast<float>(texture.holeX0) / w,
                      static_cast<float>(texture.holeX1) / w, s0, s1) ||
      !parameterRange(q.bl.v, q.tl.v, static_cast<float>(texture.holeY0) / h,
                      static_cast<float>(texture.holeY1) / h, t0, t1)) {
    out.push_back(q);
    return;
  }
  const float s[4] = {0, s0, s1, 1};
  const float t[4] = {0, t0, t1, 1};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      if (row == 1 && column == 1) continue;  // the hole
      if (s[column] < s[column + 1] && t[row] < t[row + 1])
        out.push_back(subQuad(q, s[column], t[row], s[column + 1], t[row + 1]));
    }
}

// Appends the quad (already cut by trimToVisible) as the runs of its texture's inked squares, row by
// row (see Texture2D::inkTiles); squares holding nothing are left out. Cuts lie on square edges
// computed alike on both sides, so no pixel along one is drawn twice or missed. Upright quads only,
// as for the hole.
void appendInked(const Texture2D& texture, const Quad& q, std::vector<Quad>& out) {
  const float w = static_cast<float>(texture.getPixelsWide());
  const float h = static_cast<float>(texture.getPixelsHigh());
  const bool upright = isUpright(q);
  if (texture.inkTiles.empty() || texture.inkTilesWide <= 0 || !upright || !cuttable(q) || q.bl.u == q.br.u ||
      q.bl.v == q.tl.v) {
    out.push_back(q);
    return;
  }
  constexpr int T = Texture2D::kInkTile;
  const int wide = texture.inkTilesWide;
  const int high = static_cast<int>(texture.inkTiles.size()) / wide;
  for (int ty = 0; ty < high; ++ty) {
    float t0 = 0, t1 = 0;
    const float v0 = static_cast<float>(ty * T) / h, v1 = std::min(h, static_cast<float>((ty + 1) * T)) / h;
    if (!parameterRange(q.bl.v, q.tl.v, v0, v1, t0, t1) || !(t0 < t1)) continue;
    for (int tx = 0; tx < wide;) {
      if (!texture.inkTiles[static_cast<size_t>(ty) * wide + tx]) {
        ++tx;
        continue;
      }
      int end = tx + 1;
      while (end < wide && texture.inkTiles[static_cast<size_t>(ty) * wide + end]) ++end;
      float s0 = 0, s1 = 0;
      const float u0 = static_cast<float>(tx * T) / w, u1 = std::min(w, static_cast<float>(end * T)) / w;
      if (parameterRange(q.bl.u, q.br.u, u0, u1, s0, s1) && s0 < s1)
        out.push_back(subQuad(q, s0, t0, s1, t1));
      tx = end;
    }
  }
}

// Window pixels the quads cover (`scale`: pixels per design point).
double quadPixels(const Quad* quads, size_t count, Vec2 scale) {
  double area = 0;
  for (size_t i = 0; i < count; ++i) {
    const Quad& q = quads[i];
    const Vertex* ring[4] = {&q.bl, &q.br, &q.tr, &q.tl};
    double twice = 0;
    for (int k = 0; k < 4; ++k) {
      const Vertex& a = *ring[k];
      const Vertex& b = *ring[(k + 1) % 4];
      twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    area += std::abs(twice) / 2;
  }
  return area * scale.x * scale.y;
}

// True when every corner is fully opaque.
bool opaqueColours(const Quad* quads, size_t count) {
  const auto* v = reinterpret_cast<const Vertex*>(quads);
  for (size_t i = 0; i < count * 4; ++i)
    if (v[i].a != 255) return false;
  return true;
}

// True when every quad is upright, unrotated in its texture, and covers exactly as many pixels as
// texels with its edges on pixel and texel boundaries: each pixel centre then falls on a texel
// centre, where linear filtering returns that texel alone.
bool exactPixels(const Texture2D* texture, const Quad* quads, size_t count, Vec2 scale) {
  if (!texture) return false;
  const float tw = static_cast<float>(texture->getPixelsWide());
  const float th = static_cast<float>(texture->getPixelsHigh());
  if (!(tw > 0) || !(th > 0)) return false;
  auto whole = [](float value) { return std::fabs(value - std::round(value)) < 1e-3f; };
  auto same = [](float a, float b) { return std::fabs(std::fabs(a) - std::fabs(b)) < 1e-3f; };
  for (size_t i = 0; i < count; ++i) {
    const Quad& q = quads[i];
    if (q.bl.x != q.tl.x || q.br.x != q.tr.x || q.bl.y != q.br.y || q.tl.y != q.tr.y) return false;
    if (q.bl.u != q.tl.u || q.br.u != q.tr.u || q.bl.v != q.br.v || q.tl.v != q.tr.v) return false;
    if (!same((q.br.x - q.bl.x) * scale.x, (q.br.u - q.bl.u) * tw)) return false;
    if (!same((q.tl.y - q.bl.y) * scale.y, (q.tl.v - q.bl.v) * th)) return false;
    if (!whole(q.bl.x * scale.x) || !whole(q.bl.y * scale.y) || !whole(q.bl.u * tw) || !whole(q.bl.v * th))
      return false;
  }
  return true;
}

double clippedArea(const Vertex* polygon, size_t count, Size area) {
  // Clips the polygon to the rectangle one edge at a time (each edge adds at most one corner), then
  // sums its area.
  constexpr size_t kMax = 256;
  if (count < 3 || count > kMax - 4) return 0;
  Vec2 buffers[2][kMax];
  Vec2* points = buffers[0];
  Vec2* clipped = buffers[1];
  size_t n = count;
  for (size_t i = 0; i < count; ++i) points[i] = Vec2(polygon[i].x, polygon[i].y);
  const float limits[4] = {0, area.width, 0, area.height};
  for (int edge = 0; edge < 4 && n > 0; ++edge) {
    const bool alongX = edge < 2;
    const bool low = edge % 2 == 0;
    const float limit = limits[edge];
    auto inside = [&](const Vec2& p) {
      const float v = alongX ? p.x : p.y;
      return low ? v >= limit : v <= limit;
    };
    size_t m = 0;
    for (size_t i = 0; i < n; ++i) {
      const Vec2& a = points[i];
      const Vec2& b = points[(i + 1) % n];
      if (inside(a)) clipped[m++] = a;
      if (inside(a) != inside(b)) {
        const float t = alongX ? (limit - a.x) / (b.x - a.x) : (limit - a.y) / (b.y - a.y);
        clipped[m++] = Vec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
      }
    }
    std::swap(points, clipped);
    n = m;
  }
  double twice = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2& a = points[i];
    const Vec2& b = points[(i + 1) % n];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return std::abs(twice) / 2;
}

}  // namespace lumen
