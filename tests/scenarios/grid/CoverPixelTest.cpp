// The grid level's cover as drawn on the offscreen GL context (skipped when none can be made): the
// mask cuts the window out of the background copy, the cut follows the window, and on the screen
// the case figure shows only through the window.

#include <cstdlib>
#include <cstring>

#include "GridTestSupport.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "scene/RenderTexture.h"

namespace {

using lumen::Vec2;

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& p) {
  return out << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

// Pixel (x, y), y up, of a 1024-wide buffer whose rows run bottom first.
Rgba at(const std::vector<uint8_t>& bottomUp, int x, int y) {
  const uint8_t* p = &bottomUp[(static_cast<size_t>(y) * 1024 + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

class GridCoverTest : public GridTest {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GridTest::SetUp();
    std::string reason;
    graphics = lumen::OffscreenGraphics::create(1024, 768, &reason);
    if (!graphics) GTEST_SKIP() << "no offscreen GL ES context on this machine: " << reason;
  }
  void TearDown() override {
    GridTest::TearDown();
    graphics.reset();
  }

  std::vector<uint8_t> cover() {
    std::vector<uint8_t> px;
    EXPECT_TRUE(grid()->maskNode->getMasked()->readPixels(px));
    return px;
  }
  // The background copy alone, drawn the way the mask node draws it.
  std::vector<uint8_t> backgroundAlone() {
    lumen::RefPtr<lumen::RenderTexture> rt = lumen::RenderTexture::create(1024, 768);
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(grid()->coverSource.get());
    rt->end();
    std::vector<uint8_t> px;
    EXPECT_TRUE(rt->readPixels(px));
    return px;
  }
  std::vector<uint8_t> screen() {
    int w = 0, h = 0;
    std::vector<uint8_t> topDown = graphics->renderer().readScreenPixels(&w, &h);
    std::vector<uint8_t> bottomUp(topDown.size());
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&bottomUp[y * row], &topDown[(h - 1 - y) * row], row);
    return bottomUp;
  }

  std::unique_ptr<lumen::OffscreenGraphics> graphics;
};

TEST_F(GridCoverTest, TheMaskCutsTheWindowOutOfTheBackgroundAndFollowsIt) {
  ASSERT_NE(start(1), nullptr);
  driver->frames(2);
  const std::vector<uint8_t> background = backgroundAlone();
  std::vector<uint8_t> px = cover();
  ASSERT_EQ(px.size(), 1024u * 768 * 4);

  // The window: the opaque disc of the mask picture around the window centre.
  for (Vec2 p : {Vec2(512, 389), Vec2(420, 389), Vec2(512, 480)})
    EXPECT_EQ(at(px, p.x, p.y).a, 0) << p.x << "," << p.y;
  // Elsewhere, the corners of the mask picture included, the cover is the background itself.
  for (Vec2 p : {Vec2(100, 100), Vec2(1000, 700), Vec2(512, 530), Vec2(390, 267), Vec2(633, 510)}) {
    EXPECT_EQ(at(px, p.x, p.y), at(background, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(at(px, p.x, p.y).a, 255) << p.x << "," << p.y;
  }

  dragWindowTo(Vec2(800, 300));
  px = cover();
  EXPECT_EQ(at(px, 512, 389), at(background, 512, 389));
  EXPECT_EQ(at(px, 800, 305).a, 0);
}

TEST_F(GridCoverTest, TheCaseFigureShowsOnlyThroughTheWindow) {
  GridPlayarea* area = start(1);
  driver->frames(2);
  const Vec2 figure = area->caseFigure->getPosition();
  const std::vector<uint8_t> background = backgroundAlone();
  // The window starts 135 above the figure: there the screen shows the cover.
  std::vector<uint8_t> shown = screen();
  EXPECT_EQ(at(shown, figure.x, figure.y), at(background, figure.x, figure.y));

  dragWindowTo(figure);
  driver->frames(1);
  shown = screen();
  EXPECT_NE(at(shown, figure.x, figure.y), at(background, figure.x, figure.y));
  if (const char* file = std::getenv("QB_GRID_SCREENSHOT")) {
    std::string error;
    EXPECT_TRUE(graphics->screenshot(file, &error)) << error;
  }
}

}  // namespace
