/*
 * Implements the geometry that is not inline in the header: vector, rectangle and transform
 * operations, and the check on outside coordinates. Rectangles are compared and joined by their
 * edges, and a transformed rectangle is rebuilt from its four mapped corners.
 */
#include "base/Geometry.h"

#include <algorithm>
#include <numbers>

namespace lumen {

Vec2 Vec2::normalized() const {
  float len = length();
  return len > 0 ? *this / len : Vec2();
}

bool Vec2::fuzzyEquals(const Vec2& o, float tolerance) const {
  return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance;
}

bool Rect::containsPoint(const Vec2& p) const {
  return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& r) const {
  return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
           r.getMaxY() < getMinY());
}

Rect Rect::unionWithRect(const Rect& r) const {
  // A rectangle without size still counts as a point: Rect() joined with (5, 5, 1, 1) gives (0, 0,
  // 6, 6).
  float minX = std::min(getMinX(), r.getMinX());
  float minY = std::min(getMinY(), r.getMinY());
  float maxX = std::max(getMaxX(), r.getMaxX());
  float maxY = std::max(getMaxY(), r.getMaxY());
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform AffineTransform::makeRotation(float degrees) {
  // Clockwise in a y-up space is a negative mathematical angle.
  double radians = -degrees * std::numbers::pi / 180.0;
  float c = static_cast<float>(std::cos(radians));
  float s = static_cast<float>(std::sin(radians));
  // At 90 degrees c is about 0 and s is -1, so (1, 0) maps to (0, -1): clockwise.
  return make(c, s, -s, c, 0, 0);
}

AffineTransform AffineTransform::concat(const AffineTransform& t1, const AffineTransform& t2) {
  // The first translation passes through the second matrix: moving by 10, then scaling by 2, gives
  // tx = 20.
  return make(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
              t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
              t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

AffineTransform AffineTransform::invert() const {
  float det = a * d - b * c;
  if (det == 0) return identity();
  float inv = 1.0f / det;
  // The translation is undone in inverse-scaled units: a = 2, d = 1, tx = 10 gives a = 0.5 and tx
  // = -5, so 18 maps back to 4.
  return make(inv * d, -inv * b, -inv * c, inv * a, inv * (c * ty - d * tx), inv * (b * tx - a * ty));
}

Rect AffineTransform::apply(const Rect& r) const {
  // Rotation can make any corner the outermost one, so all four are mapped.
  Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
               apply(Vec2(r.getMinX(), r.getMaxY())), apply(Vec2(r.getMaxX(), r.getMaxY()))};
  float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (const Vec2& q : p) {
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

std::optional<Vec2> inputPoint(double x, double y) {
  // This must precede the clamp, which would turn an infinity into the limit and let NaN through.
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return Vec2(static_cast<float>(std::clamp(x, -kInputCoordinateLimit, kInputCoordinateLimit)),
              static_cast<float>(std::clamp(y, -kInputCoordinateLimit, kInputCoordinateLimit)));
}

}  // namespace lumen
