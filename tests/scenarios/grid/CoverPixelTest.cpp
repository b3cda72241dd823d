// The grid level's cover as drawn on the offscreen GL context (skipped when none can be made): the
// mask cuts the window out of the background copy, the cut follows the window, and on the screen
// the case figure shows only through the window; and the mask node's own operations on plain
// one-colour sprites.

#include <cstdlib>
#include <cstring>
#include <functional>

#include "GridTestSupport.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "render/Texture2D.h"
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
    EXPECT_TRUE(grid()->maskNode()->getMasked()->readPixels(px));
    return px;
  }
  // The background copy alone, drawn the way the mask node draws it.
  std::vector<uint8_t> backgroundAlone() {
    lumen::RefPtr<lumen::RenderTexture> rt = lumen::RenderTexture::create(1024, 768);
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(grid()->coverSource());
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

// A `size` x `size` sprite of one colour at `centre`, not part of any scene.
lumen::RefPtr<lumen::Sprite> solid(Rgba colour, int size, Vec2 centre) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < size * size; ++i) rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
  lumen::RefPtr<lumen::Sprite> sprite = lumen::Sprite::createWithTexture(
      lumen::Texture2D::createWithPixels(std::move(rgba), size, size), lumen::Rect(0, 0, size, size));
  sprite->setPosition(centre);
  return sprite;
}

std::vector<uint8_t> pixelsOf(CCMask* node) {
  std::vector<uint8_t> px;
  EXPECT_TRUE(node->getMasked()->readPixels(px));
  return px;
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kOpaque{0, 0, 0, 255};
constexpr Rgba kClear{0, 0, 0, 0};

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

TEST_F(GridCoverTest, AClearMaskLeavesTheObjectAndAnOpaqueOneErasesIt) {
  ASSERT_NE(start(1), nullptr);
  struct Case {
    Rgba mask;
    uint8_t alphaUnderMask;
  };
  for (const Case& c : {Case{kClear, 255}, Case{kOpaque, 0}, Case{Rgba{0, 0, 0, 128}, 127}}) {
    lumen::RefPtr<lumen::Sprite> object = solid(kRed, 64, Vec2(200, 200));
    lumen::RefPtr<CCMask> node =
        CCMask::createMaskForObject(object.get(), solid(c.mask, 32, Vec2(200, 200)).get());
    ASSERT_TRUE(node);
    node->maskWithClear(0, 0, 0, 0);
    const std::vector<uint8_t> px = pixelsOf(node.get());
    const int alpha = at(px, 200, 200).a;
    EXPECT_NEAR(alpha, c.alphaUnderMask, 1) << "mask alpha " << int(c.mask.a);
    // The colours are never written by the mask, and the object outside the mask is untouched.
    EXPECT_EQ(at(px, 200, 200).r, 255) << "mask alpha " << int(c.mask.a);
    EXPECT_EQ(at(px, 225, 200), kRed) << "mask alpha " << int(c.mask.a);
    EXPECT_EQ(at(px, 300, 300), kClear) << "mask alpha " << int(c.mask.a);
  }
}

TEST_F(GridCoverTest, WithoutAClearAMovedObjectLeavesItsEarlierDrawing) {
  ASSERT_NE(start(1), nullptr);
  lumen::RefPtr<lumen::Sprite> object = solid(kRed, 40, Vec2(100, 100));
  lumen::RefPtr<CCMask> node =
      CCMask::createMaskForObject(object.get(), solid(kClear, 8, Vec2(600, 600)).get());
  ASSERT_TRUE(node);
  node->maskWithClear(0, 0, 0, 0);
  object->setPosition(300, 300);
  node->mask();
  std::vector<uint8_t> px = pixelsOf(node.get());
  EXPECT_EQ(at(px, 100, 100), kRed);
  EXPECT_EQ(at(px, 300, 300), kRed);

  node->maskWithClear(0, 0, 0, 0);
  px = pixelsOf(node.get());
  EXPECT_EQ(at(px, 100, 100), kClear);
  EXPECT_EQ(at(px, 300, 300), kRed);
}

TEST_F(GridCoverTest, ErasedAreasStayTransparentUntilDrawnOverAgain) {
  ASSERT_NE(start(1), nullptr);
  lumen::RefPtr<lumen::Sprite> object = solid(kRed, 100, Vec2(500, 500));
  lumen::RefPtr<lumen::Sprite> mask = solid(kOpaque, 20, Vec2(470, 500));
  lumen::RefPtr<CCMask> node = CCMask::createMaskForObject(object.get(), mask.get());
  ASSERT_TRUE(node);
  node->maskWithClear(0, 0, 0, 0);
  EXPECT_EQ(at(pixelsOf(node.get()), 470, 500).a, 0);

  // The mask alone, moved: both places are erased, the object is not drawn again.
  mask->setPosition(530, 500);
  node->reDrawMask();
  std::vector<uint8_t> px = pixelsOf(node.get());
  EXPECT_EQ(at(px, 470, 500).a, 0);
  EXPECT_EQ(at(px, 530, 500).a, 0);
  EXPECT_EQ(at(px, 500, 500), kRed);

  // Drawing the object again fills the old hole; the mask's current place stays cut.
  node->mask();
  px = pixelsOf(node.get());
  EXPECT_EQ(at(px, 470, 500), kRed);
  EXPECT_EQ(at(px, 530, 500).a, 0);
}

TEST_F(GridCoverTest, TheCoverIsDrawnAgainOnlyWhenItWouldChange) {
  ASSERT_NE(start(1), nullptr);
  lumen::RefPtr<lumen::Sprite> object = solid(kRed, 100, Vec2(500, 500));
  lumen::RefPtr<lumen::Sprite> mask = solid(kOpaque, 20, Vec2(470, 500));
  lumen::RefPtr<CCMask> node = CCMask::createMaskForObject(object.get(), mask.get());
  ASSERT_TRUE(node);
  lumen::GLRenderer& renderer = graphics->renderer();
  // Draw calls the call makes into the cover.
  auto drawsOf = [&](const std::function<void()>& change) {
    change();
    renderer.beginFrame();
    node->maskWhenChanged();
    const int calls = renderer.currentDrawCalls();
    renderer.flush();
    return calls;
  };
  EXPECT_GT(drawsOf([] {}), 0) << "first";
  EXPECT_EQ(drawsOf([] {}), 0) << "unchanged";
  EXPECT_GT(drawsOf([&] { mask->setPosition(530, 500); }), 0) << "mask moved";
  EXPECT_EQ(drawsOf([] {}), 0) << "unchanged";
  EXPECT_GT(drawsOf([&] { object->setOpacity(100); }), 0) << "object faded";
  EXPECT_GT(drawsOf([&] { object->setVisible(false); }), 0) << "object hidden";
  EXPECT_GT(drawsOf([&] {
              object->setVisible(true);
              object->setOpacity(255);
            }),
            0)
      << "object back";
  EXPECT_GT(drawsOf([&] { mask->setScale(2); }), 0) << "mask grown";
  // Graphics restored: the cover's picture starts empty and is drawn again.
  EXPECT_GT(drawsOf([&] { renderer.restoreGraphics(); }), 0) << "graphics restored";
  const std::vector<uint8_t> px = pixelsOf(node.get());
  EXPECT_EQ(at(px, 470, 500), kRed);  // the first hole was drawn over
  EXPECT_EQ(at(px, 530, 500).a, 0);
}

TEST_F(GridCoverTest, TheMaskNodeKeepsItsPartsAndSwapsItsPicture) {
  ASSERT_NE(start(1), nullptr);
  lumen::RefPtr<lumen::Sprite> object = solid(kRed, 16, Vec2(50, 50));
  lumen::RefPtr<lumen::Sprite> mask = solid(kOpaque, 16, Vec2(50, 50));
  lumen::RefPtr<CCMask> node = CCMask::createMaskForObject(object.get(), mask.get());
  ASSERT_TRUE(node);
  EXPECT_EQ(node->getObject(), object.get());
  EXPECT_EQ(node->maskSprite(), mask.get());
  EXPECT_EQ(node->getChildrenCount(), 1u);
  lumen::RefPtr<lumen::RenderTexture> first = node->getMasked();
  EXPECT_EQ(first->getParent(), node.get());
  EXPECT_EQ(first->getPosition(), Vec2(512, 384));

  // The same picture again changes nothing.
  node->setMasked(first.get());
  EXPECT_EQ(node->getMasked(), first.get());
  EXPECT_EQ(node->getChildrenCount(), 1u);

  lumen::RefPtr<lumen::RenderTexture> second = lumen::RenderTexture::create(64, 64);
  node->setMasked(second.get());
  EXPECT_EQ(node->getMasked(), second.get());
  EXPECT_EQ(second->getParent(), node.get());
  EXPECT_EQ(first->getParent(), nullptr);
  EXPECT_EQ(node->getChildrenCount(), 1u);

  // A new object and a new mask replace the old ones.
  lumen::RefPtr<lumen::Sprite> otherObject = solid(kRed, 8, Vec2(10, 10));
  lumen::RefPtr<lumen::Sprite> otherMask = solid(kOpaque, 8, Vec2(10, 10));
  node->setObject(otherObject.get());
  node->setMask(otherMask.get());
  EXPECT_EQ(node->getObject(), otherObject.get());
  EXPECT_EQ(node->maskSprite(), otherMask.get());
}

TEST_F(GridCoverTest, TheCaseFigureShowsOnlyThroughTheWindow) {
  // Case 5's figure lies at its point (other cases draw theirs offset in a larger picture).
  GridPlayarea* area = start(5);
  driver->frames(2);
  const Vec2 figure = area->caseFigure()->getPosition();
  const std::vector<uint8_t> background = backgroundAlone();
  // The window starts away from the figure: there the screen shows the cover, dimmed by the frame's
  // surround to at most 60 % of the room's light.
  std::vector<uint8_t> shown = screen();
  const Rgba dim = at(shown, figure.x, figure.y), room = at(background, figure.x, figure.y);
  for (auto [s, r] : {std::pair{dim.r, room.r}, {dim.g, room.g}, {dim.b, room.b}}) EXPECT_LE(s, r * 0.6 + 2);
  EXPECT_GT(dim.r + dim.g + dim.b, 0) << "the room still shows outside the window";

  dragWindowTo(figure);
  driver->frames(1);
  shown = screen();
  // Through the window the chalk outline shows over the room.
  int drawn = 0;
  for (int y = -30; y <= 30; y += 2)
    for (int x = -60; x <= 60; x += 2)
      drawn += at(shown, figure.x + x, figure.y + y) != at(background, figure.x + x, figure.y + y);
  EXPECT_GT(drawn, 50);
  if (const char* file = std::getenv("QB_GRID_SCREENSHOT")) {
    std::string error;
    EXPECT_TRUE(graphics->screenshot(file, &error)) << error;
  }
}

}  // namespace

// Texels of the cover outside the box it declares see-through that are not fully opaque.
int translucentOutsideBox(const lumen::RenderTexture& picture, const std::vector<uint8_t>& px) {
  const lumen::Texture2D& t = *picture.getTexture();
  int found = 0;
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) {
      const bool inBox =
          x >= t.seeThroughX0 && x < t.seeThroughX1 && y >= t.seeThroughY0 && y < t.seeThroughY1;
      if (!inBox && at(px, x, y).a != 255) ++found;
    }
  return found;
}

TEST_F(GridCoverTest, TheCoverIsOpaqueOutsideTheBoxItDeclaresSeeThrough) {
  ASSERT_NE(start(1), nullptr);
  driver->frames(2);
  lumen::RenderTexture* picture = grid()->maskNode()->getMasked();
  const lumen::Texture2D& t = *picture->getTexture();
  ASSERT_TRUE(t.opaqueAroundSeeThrough);
  EXPECT_EQ(translucentOutsideBox(*picture, cover()), 0);
  // The box is the window's, not the whole picture.
  EXPECT_LT((t.seeThroughX1 - t.seeThroughX0) * (t.seeThroughY1 - t.seeThroughY0), 1024 * 768 / 4);

  dragWindowTo(Vec2(800, 300));
  ASSERT_TRUE(t.opaqueAroundSeeThrough);
  EXPECT_EQ(translucentOutsideBox(*picture, cover()), 0);
  EXPECT_GT(t.seeThroughX0, 512);

  // Erasing at a second place without drawing the background again keeps both holes in the box.
  grid()->maskSprite()->setPosition(300, 500);
  grid()->maskNode()->reDrawMask();
  ASSERT_TRUE(t.opaqueAroundSeeThrough);
  EXPECT_EQ(translucentOutsideBox(*picture, cover()), 0);
}

TEST_F(GridCoverTest, TheScreenIsTheSameWhenWhatTheCoverHidesIsLeftOut) {
  ASSERT_NE(start(1), nullptr);
  dragWindowTo(Vec2(700, 450));
  driver->frames(2);
  // Frames that advance no time, so both draw the same scene.
  lumen::Director::getInstance().stepFrame(0);
  lumen::GLRenderer& renderer = graphics->renderer();
  const std::vector<uint8_t> cut = screen();
  const double cutFill = renderer.lastFrameFill();
  // The same frame with the cover drawn whole over everything below it.
  lumen::Texture2D* t = grid()->maskNode()->getMasked()->getTexture();
  ASSERT_TRUE(t->opaqueAroundSeeThrough);
  t->opaqueAroundSeeThrough = false;
  lumen::Director::getInstance().stepFrame(0);
  const std::vector<uint8_t> whole = screen();
  EXPECT_GT(renderer.lastFrameFill(), cutFill + 0.5);
  ASSERT_EQ(cut.size(), whole.size());
  EXPECT_TRUE(cut == whole);
}

TEST_F(GridCoverTest, NoBoxIsDeclaredForACoverThatMayShowThroughElsewhere) {
  ASSERT_NE(start(1), nullptr);
  struct Case {
    const char* what;
    int size;
    uint8_t alpha, opacity;
  };
  for (const Case& c :
       {Case{"a picture smaller than the cover", 256, 255, 255},
        Case{"a translucent picture", 1100, 200, 255}, Case{"a faded picture", 1100, 255, 100},
        Case{"an opaque picture over all of it", 1100, 255, 255}}) {
    lumen::RefPtr<lumen::Sprite> object = solid(Rgba{255, 0, 0, c.alpha}, c.size, Vec2(512, 384));
    object->setOpacity(c.opacity);
    lumen::RefPtr<CCMask> node =
        CCMask::createMaskForObject(object.get(), solid(kOpaque, 32, Vec2(200, 200)).get());
    ASSERT_TRUE(node);
    node->maskWithClear(0, 0, 0, 0);
    const lumen::Texture2D& t = *node->getMasked()->getTexture();
    const bool whole = c.size > 1024 && c.alpha == 255 && c.opacity == 255;
    EXPECT_EQ(t.opaqueAroundSeeThrough, whole) << c.what;
    if (whole) {
      EXPECT_EQ(translucentOutsideBox(*node->getMasked(), pixelsOf(node.get())), 0) << c.what;
      EXPECT_LE(t.seeThroughX0, 184) << c.what;
      EXPECT_GE(t.seeThroughX1, 216) << c.what;
    }
  }
}
