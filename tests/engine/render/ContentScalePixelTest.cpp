// Pictures at twice the resolution on the offscreen context: drawn at their size in points with
// every texel sampled, into the window and into a render texture of two texels per point, and
// their GPU copies let go when the scale goes back to 1.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenFrame.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "render/ImageWriter.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// A checker of single texels: black where x + y is even, white elsewhere; opaque.
void writeChecker(const fs::path& file, int width, int height) {
  fs::create_directories(file.parent_path());
  std::vector<uint8_t> rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t v = (x + y) % 2 ? 255 : 0;
      rgba.insert(rgba.end(), {v, v, v, 255});
    }
  writePng(file.string(), rgba, width, height);
}

void writeFlat(const fs::path& file, int width, int height, uint8_t grey) {
  fs::create_directories(file.parent_path());
  std::vector<uint8_t> rgba;
  for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {grey, grey, grey, 255});
  writePng(file.string(), rgba, width, height);
}

// Grey level of pixel (x, y), y up, of rows that run bottom first.
int grey(const std::vector<uint8_t>& bottomUp, int width, int x, int y) {
  return bottomUp[(static_cast<size_t>(y) * width + x) * 4];
}

class ContentScalePixelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A window of twice the design each way.
    graphics_ = OffscreenGraphics::create(2048, 1536, &reason_);
    if (!graphics_) reason_ = "no offscreen GL ES context on this machine: " + reason_;
  }
  static void TearDownTestSuite() { graphics_.reset(); }

  void SetUp() override {
    if (!graphics_) GTEST_SKIP() << reason_;
    dir_ = fs::temp_directory_path() / ("lumen-scale-pixels-" + std::to_string(::getpid()));
    // 8 x 4 points: a flat grey 1x picture, a checker of single texels at 2x.
    writeFlat(dir_ / "detail.png", 8, 4, 128);
    writeChecker(dir_ / "2x" / "detail.png", 16, 8);
    oldPaths_ = FileUtils::instance().searchPaths();
    FileUtils::instance().setSearchPaths({dir_.string()});
    Director::getInstance().setRenderer(&renderer());
    // The large surface asked for the 2x set: each test starts from the 1x set.
    TextureCache::getInstance().setContentScale(1);
  }
  void TearDown() override {
    if (!graphics_) return;
    TextureCache::getInstance().removeAllTextures();
    TextureCache::getInstance().setContentScale(1);
    renderer().collectTextures();
    FileUtils::instance().setSearchPaths(oldPaths_);
    fs::remove_all(dir_);
  }

  GLRenderer& renderer() { return graphics_->renderer(); }

  std::vector<uint8_t> frame(Node* node) { return drawFrame(renderer(), {node}); }

  static std::unique_ptr<OffscreenGraphics> graphics_;
  static std::string reason_;

 private:
  fs::path dir_;
  std::vector<std::string> oldPaths_;
};

std::unique_ptr<OffscreenGraphics> ContentScalePixelTest::graphics_;
std::string ContentScalePixelTest::reason_;

TEST_F(ContentScalePixelTest, ATwiceResolutionPictureShowsEveryTexelAtItsSizeInPoints) {
  TextureCache::getInstance().setContentScale(2);
  RefPtr<Sprite> sprite = Sprite::create("detail.png");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->getContentSize(), Size(8, 4));
  sprite->setAnchorPoint(Vec2());
  sprite->setPosition(100, 100);
  const std::vector<uint8_t> pixels = frame(sprite.get());
  // 8 x 4 points from (100, 100) are 16 x 8 window pixels from (200, 200), one texel each (the
  // picture's rows run top down, the window's bottom up: both checkers start black at a corner
  // whose row parity is the picture's height's).
  int matching = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const int expected = (x + (7 - y)) % 2 ? 255 : 0;
      matching += grey(pixels, 2048, 200 + x, 200 + y) == expected;
    }
  EXPECT_EQ(matching, 16 * 8);
  EXPECT_EQ(grey(pixels, 2048, 199, 200), 0);  // the clear colour just outside
  EXPECT_EQ(grey(pixels, 2048, 216, 200), 0);
  EXPECT_NE(grey(pixels, 2048, 215, 200), grey(pixels, 2048, 214, 200));
}

TEST_F(ContentScalePixelTest, ARenderTextureOfTwoTexelsPerPointHoldsTheTwiceResolutionTexels) {
  TextureCache::getInstance().setContentScale(2);
  RefPtr<Sprite> sprite = Sprite::create("detail.png");
  ASSERT_TRUE(sprite);
  sprite->setAnchorPoint(Vec2());
  sprite->setPosition(2, 3);
  RefPtr<RenderTexture> target = RenderTexture::create(20, 10, 2);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->getPixelsWide(), 40);
  EXPECT_EQ(target->getSprite()->getContentSize(), Size(20, 10));
  target->beginWithClear(0, 0, 0, 0);
  EXPECT_EQ(renderer().pixelsPerPoint(), Vec2(2, 2));
  target->drawNode(sprite.get());
  target->end();
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(target->readPixels(rgba));
  ASSERT_EQ(rgba.size(), 40u * 20 * 4);
  int matching = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) matching += grey(rgba, 40, 4 + x, 6 + y) == ((x + (7 - y)) % 2 ? 255 : 0);
  EXPECT_EQ(matching, 16 * 8);
  EXPECT_EQ(rgba[(static_cast<size_t>(5) * 40 + 4) * 4 + 3], 0);  // nothing below the picture
  // The picture shown on the window measures its points.
  EXPECT_EQ(target->getSprite()->getBoundingBox().size, Size(20, 10));
}

TEST_F(ContentScalePixelTest, BackAtScaleOneTheTwiceResolutionCopiesLeaveTheGpu) {
  TextureCache& cache = TextureCache::getInstance();
  RefPtr<Sprite> sprite = Sprite::create("detail.png");
  ASSERT_TRUE(sprite);
  sprite->setAnchorPoint(Vec2());
  sprite->setPosition(100, 100);
  frame(sprite.get());
  const size_t uploaded = renderer().uploadedTextureCount();
  Texture2D* texture = sprite->getTexture();

  cache.setContentScale(2);
  EXPECT_FALSE(texture->gpuValid);  // let go at the reload, uploaded afresh when drawn
  std::vector<uint8_t> pixels = frame(sprite.get());
  EXPECT_NE(grey(pixels, 2048, 200, 200), grey(pixels, 2048, 201, 200));
  EXPECT_EQ(texture->getPixelsWide(), 16);

  cache.setContentScale(1);
  EXPECT_EQ(sprite->getTexture(), texture);
  EXPECT_FALSE(texture->gpuValid);
  EXPECT_EQ(renderer().uploadedTextureCount(), uploaded - 1);
  pixels = frame(sprite.get());
  EXPECT_EQ(grey(pixels, 2048, 200, 200), 128);
  EXPECT_EQ(grey(pixels, 2048, 201, 200), 128);
  EXPECT_EQ(texture->getPixelsWide(), 8);
  EXPECT_EQ(renderer().uploadedTextureCount(), uploaded);
}

}  // namespace
}  // namespace lumen
