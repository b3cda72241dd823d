// What upload learns from a picture's texels, without a GL context.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/Ref.h"
#include "render/PictureAnalysis.h"
#include "render/Texture2D.h"

namespace lumen {
namespace {

struct Box {
  int x0, y0, x1, y1;
  bool operator==(const Box&) const = default;
};

// A width x height picture, transparent but for the opaque boxes, less the transparent ones; every
// opaque texel a shade of its column when `shaded`.
std::vector<uint8_t> pixels(int width, int height, std::vector<Box> opaque, std::vector<Box> clear = {},
                            bool shaded = true) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
  auto paint = [&](const Box& b, uint8_t alpha) {
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = shaded ? static_cast<uint8_t>(x) : 90;
        p[1] = 40;
        p[2] = 20;
        p[3] = alpha;
        if (!alpha) p[0] = p[1] = p[2] = 0;
      }
  };
  for (const Box& b : opaque) paint(b, 255);
  for (const Box& b : clear) paint(b, 0);
  return rgba;
}

TEST(PictureAnalysisTest, FindsOpacityTheVisibleBoxAFramesHoleAndAPanelsBody) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<uint8_t> rgba;
    bool flat, opaque;
    Box visible, hole, body;
  };
  const Box none{0, 0, 0, 0};
  const Case cases[] = {
      {"opaque", 40, 30, pixels(40, 30, {{0, 0, 40, 30}}), false, true, {0, 0, 40, 30}, none, {0, 0, 40, 30}},
      {"flat",
       40,
       30,
       pixels(40, 30, {{0, 0, 40, 30}}, {}, false),
       true,
       true,
       {0, 0, 40, 30},
       none,
       {0, 0, 40, 30}},
      // Transparent margins around a small mark: no hole, no body worth cutting.
      {"margins", 100, 80, pixels(100, 80, {{10, 5, 30, 25}}), false, false, {10, 5, 30, 25}, none, none},
      // A frame 8 texels wide: its inside, less a one-texel rim, is the hole.
      {"frame",
       128,
       128,
       pixels(128, 128, {{0, 0, 128, 128}}, {{8, 8, 120, 120}}),
       false,
       false,
       {0, 0, 128, 128},
       {9, 9, 119, 119},
       none},
      // A panel with a transparent margin: its opaque inside, less a rim, is the body.
      {"panel",
       128,
       128,
       pixels(128, 128, {{4, 4, 124, 124}}),
       false,
       false,
       {4, 4, 124, 124},
       none,
       {5, 5, 123, 123}},
  };
  for (const Case& c : cases) {
    RefPtr<Texture2D> texture = Texture2D::createWithPixels(c.rgba, c.width, c.height);
    EXPECT_EQ(analysePicture(*texture, c.rgba.data(), 1e9), c.flat) << c.name;
    EXPECT_EQ(texture->opaque, c.opaque) << c.name;
    EXPECT_TRUE(texture->visibleKnown) << c.name;
    EXPECT_EQ((Box{texture->visibleX0, texture->visibleY0, texture->visibleX1, texture->visibleY1}),
              c.visible)
        << c.name;
    EXPECT_EQ((Box{texture->holeX0, texture->holeY0, texture->holeX1, texture->holeY1}), c.hole) << c.name;
    EXPECT_EQ((Box{texture->bodyX0, texture->bodyY0, texture->bodyX1, texture->bodyY1}), c.body) << c.name;
    EXPECT_TRUE(texture->inkTiles.empty()) << c.name;
  }
  PoolManager::getInstance().drain();
}

TEST(PictureAnalysisTest, ALargeSparsePictureKeepsTheSquaresItsInkIsOn) {
  constexpr int T = Texture2D::kInkTile;
  // Marks at two corners and the centre of a large transparent picture (the centre inked: not a
  // frame).
  const std::vector<uint8_t> rgba = pixels(8 * T, 8 * T,
                                           {{T, T, T + 4, T + 4},
                                            {4 * T - 2, 4 * T - 2, 4 * T + 2, 4 * T + 2},
                                            {7 * T - 4, 7 * T - 4, 7 * T, 7 * T}});
  RefPtr<Texture2D> texture = Texture2D::createWithPixels(rgba, 8 * T, 8 * T);
  analysePicture(*texture, rgba.data(), 1e9);
  EXPECT_TRUE(texture->inkTiles.empty()) << "below the size that is worth it";
  analysePicture(*texture, rgba.data(), 1);
  ASSERT_EQ(texture->inkTilesWide, 8);
  auto inked = [&](int tx, int ty) { return texture->inkTiles[static_cast<size_t>(ty) * 8 + tx] != 0; };
  for (auto [tx, ty] : {std::pair{1, 1}, {3, 3}, {4, 4}, {6, 6}})
    EXPECT_TRUE(inked(tx, ty)) << tx << "," << ty;
  // A mark on a square's edge inks the neighbour its filtering reaches.
  EXPECT_TRUE(inked(0, 0));
  EXPECT_TRUE(inked(7, 7));
  for (auto [tx, ty] : {std::pair{2, 2}, {5, 5}, {1, 6}, {7, 1}})
    EXPECT_FALSE(inked(tx, ty)) << tx << "," << ty;
  PoolManager::getInstance().drain();
}

}  // namespace
}  // namespace lumen
