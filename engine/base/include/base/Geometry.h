#pragma once
// Points, sizes, rectangles and 2D affine transforms in design space (y up).

#include <cmath>
#include <optional>

namespace lumen {

struct Vec2 {
  float x = 0, y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(const Vec2& o) { return *this = *this + o; }
  Vec2& operator-=(const Vec2& o) { return *this = *this - o; }
  Vec2& operator*=(float s) { return *this = *this * s; }
  Vec2& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const Vec2&) const = default;

  float length() const { return std::sqrt(x * x + y * y); }
  constexpr float lengthSquared() const { return x * x + y * y; }
  float distance(const Vec2& o) const { return (*this - o).length(); }
  constexpr float dot(const Vec2& o) const { return x * o.x + y * o.y; }
  // Unit vector in the same direction; the zero vector stays zero.
  Vec2 normalized() const;
  // Equality within a tolerance, for values that went through float arithmetic.
  bool fuzzyEquals(const Vec2& o, float tolerance) const;
};

constexpr Vec2 operator*(float s, const Vec2& v) {
  return v * s;
}
using Point = Vec2;

struct Size {
  float width = 0, height = 0;

  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}

  constexpr Size operator+(const Size& o) const { return {width + o.width, height + o.height}; }
  constexpr Size operator-(const Size& o) const { return {width - o.width, height - o.height}; }
  constexpr Size operator*(float s) const { return {width * s, height * s}; }
  constexpr Size operator/(float s) const { return {width / s, height / s}; }
  constexpr bool operator==(const Size&) const = default;
};

struct Rect {
  Vec2 origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
  constexpr bool operator==(const Rect&) const = default;

  constexpr float getMinX() const { return origin.x; }
  constexpr float getMidX() const { return origin.x + size.width / 2; }
  constexpr float getMaxX() const { return origin.x + size.width; }
  constexpr float getMinY() const { return origin.y; }
  constexpr float getMidY() const { return origin.y + size.height / 2; }
  constexpr float getMaxY() const { return origin.y + size.height; }

  // Edges count as inside.
  bool containsPoint(const Vec2& p) const;
  // True when the rectangles overlap or touch.
  bool intersectsRect(const Rect& r) const;
  // The smallest rectangle holding both.
  Rect unionWithRect(const Rect& r) const;
};

// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
  float a = 1, b = 0, c = 0, d = 1;
  float tx = 0, ty = 0;

  static constexpr AffineTransform identity() { return {}; }
  static constexpr AffineTransform make(float a, float b, float c, float d, float tx, float ty) {
    AffineTransform t;
    t.a = a, t.b = b, t.c = c, t.d = d, t.tx = tx, t.ty = ty;
    return t;
  }
  static AffineTransform makeTranslation(float x, float y) { return make(1, 0, 0, 1, x, y); }
  static AffineTransform makeScale(float sx, float sy) { return make(sx, 0, 0, sy, 0, 0); }
  // Rotation by `degrees` clockwise (y up).
  static AffineTransform makeRotation(float degrees);

  // `first` applied, then `second`.
  static AffineTransform concat(const AffineTransform& first, const AffineTransform& second);

  // Each of these puts the operation in front: the result applies it first, then this transform.
  AffineTransform translate(float x, float y) const { return concat(makeTranslation(x, y), *this); }
  AffineTransform rotate(float degrees) const { return concat(makeRotation(degrees), *this); }
  AffineTransform scale(float sx, float sy) const { return concat(makeScale(sx, sy), *this); }

  // The inverse; a singular transform (a zero scale) gives the identity, so callers never divide
  // by zero.
  AffineTransform invert() const;
  bool isInvertible() const { return a * d - b * c != 0; }

  Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The axis-aligned box enclosing the transformed rectangle.
  Rect apply(const Rect& r) const;

  bool operator==(const AffineTransform&) const = default;
};

// Positions that come from outside the engine (a window, the host, a script): a coordinate that is
// not finite is refused (nullopt), one beyond +-kInputCoordinateLimit is clamped to it, so that no
// later arithmetic on it (a conversion to int, a difference) overflows. Others are unchanged.
inline constexpr double kInputCoordinateLimit = 1e6;
std::optional<Vec2> inputPoint(double x, double y);

}  // namespace lumen
