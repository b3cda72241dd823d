/*
 * Converts colour channels between bytes and floats by a factor of 255.
 */
#include "base/Color.h"

#include <algorithm>
#include <cmath>

namespace lumen {

namespace {
uint8_t toByte(float v) {
  // Clamping first keeps the cast in range: 1.2 gives 255, and 0.5 rounds up to 128.
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Color4B::Color4B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)), a(toByte(c.a)) {}

Color4F::Color4F(const Color4B& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

Color4F::Color4F(const Color3B& c, float a_) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(a_) {}

}  // namespace lumen
