#pragma once
// Support of the widget tests: an offscreen GL context shared by a suite (tests skip without one),
// pictures made from pixels, and pixels read back bottom row first.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/Director.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "render/Texture2D.h"
#include "scene/Sprite.h"

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Rgba& p) {
  return out << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

// Pixel (x, y), y up, of a `width`-wide buffer whose rows run bottom first.
inline Rgba pixelAt(const std::vector<uint8_t>& bottomUp, int width, int x, int y) {
  const uint8_t* p = &bottomUp[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// A texture of `w` x `h` pixels whose pixel (x, y), y down, has `colour(x, y)`.
template <class F>
lumen::Texture2D* pictureOf(int w, int h, F colour) {
  std::vector<uint8_t> rgba;
  rgba.reserve(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgba c = colour(x, y);
      rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    }
  return lumen::Texture2D::createWithPixels(std::move(rgba), w, h);
}

class OffscreenWidgetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    graphics_ = lumen::OffscreenGraphics::create(1024, 768, &reason_);
  }
  static void TearDownTestSuite() {
    lumen::Director::getInstance().setRenderer(nullptr);
    graphics_.reset();
  }
  void SetUp() override {
    if (!graphics_) GTEST_SKIP() << "no offscreen GL ES context on this machine: " << reason_;
  }

  lumen::GLRenderer& renderer() { return graphics_->renderer(); }

  // One frame with `node` drawn on the window; its pixels, top row first.
  std::vector<uint8_t> frame(lumen::Node* node) {
    renderer().beginFrame();
    node->visit(renderer(), lumen::AffineTransform::identity(), 255);
    renderer().flush();
    return renderer().readScreenPixels(nullptr, nullptr);
  }
  // Pixel (x, y), y up, of a frame.
  static Rgba screenAt(const std::vector<uint8_t>& topDown, int x, int y) {
    return pixelAt(topDown, 1024, x, 767 - y);
  }

  static inline std::unique_ptr<lumen::OffscreenGraphics> graphics_;
  static inline std::string reason_;
};
