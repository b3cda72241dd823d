/*
 * Defines three plain colour values that start as opaque white. Byte channels run from 0 to 255,
 * and float channels map that range to 0 to 1. Conversions between bytes and floats are explicit
 * constructors, while the named constants are compile-time values.
 */
#pragma once
// Colours: 8-bit RGB for node tints, 8-bit RGBA and float RGBA.

#include <cstdint>

namespace lumen {

// Color4B's constructor refers to this type before its definition; a reference needs only the
// declaration.
struct Color4F;

struct Color3B {
  uint8_t r = 255, g = 255, b = 255;

  constexpr Color3B() = default;
  constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
  constexpr bool operator==(const Color3B&) const = default;

  static const Color3B WHITE, BLACK, RED, GREEN, BLUE, YELLOW, MAGENTA, ORANGE, GRAY;
};

struct Color4B {
  uint8_t r = 255, g = 255, b = 255, a = 255;

  constexpr Color4B() = default;
  constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr Color4B(const Color3B& c, uint8_t a_) : r(c.r), g(c.g), b(c.b), a(a_) {}
  // Explicit, so clamping and rounding to 256 steps cannot happen through an implicit conversion.
  explicit Color4B(const Color4F& c);
  constexpr bool operator==(const Color4B&) const = default;
  // Drops alpha without scaling the channels by it: {200, 100, 50, 0} gives {200, 100, 50}.
  constexpr Color3B rgb() const { return {r, g, b}; }

  static const Color4B WHITE, BLACK, TRANSPARENT;
};

struct Color4F {
  float r = 1, g = 1, b = 1, a = 1;

  constexpr Color4F() = default;
  constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  explicit Color4F(const Color4B& c);
  explicit Color4F(const Color3B& c, float a_ = 1);
  // Compares floats exactly, so a channel that went through arithmetic may differ from an
  // apparently equal constant.
  constexpr bool operator==(const Color4F&) const = default;

  static const Color4F WHITE, BLACK;
};

// A class is incomplete inside its own body, so constants of its own type are defined out here;
// inline lets several source files include them.
inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::MAGENTA{255, 0, 255};
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};
inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4B Color4B::TRANSPARENT{0, 0, 0, 0};
inline constexpr Color4F Color4F::WHITE{1, 1, 1, 1};
inline constexpr Color4F Color4F::BLACK{0, 0, 0, 1};

}  // namespace lumen
