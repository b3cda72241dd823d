// Pictures at twice the resolution: which file the texture cache reads at each content scale, sizes
// that stay in design points, reloads in place, the missing-variant hook and the Director's choice.

#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "data/FileUtils.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "scene/MenuItem.h"
#include "scene/Sprite.h"

namespace lumen::test {
namespace {

namespace fs = std::filesystem;

// A picture whose every texel has red = `tag`, so a test can tell which file was decoded.
void writePicture(const fs::path& file, int width, int height, uint8_t tag) {
  fs::create_directories(file.parent_path());
  std::vector<uint8_t> rgba;
  for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {tag, 0, 0, 255});
  stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4);
}

class ContentScaleTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    root_ = fs::temp_directory_path() / ("lumen-scale-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    oldPaths_ = FileUtils::instance().searchPaths();
    FileUtils::instance().setSearchPaths({front().string(), back().string()});
  }
  void TearDown() override {
    TextureCache::getInstance().setMissingVariantHook(nullptr);
    FileUtils::instance().setSearchPaths(oldPaths_);
    CoreTest::TearDown();
    fs::remove_all(root_);
  }
  fs::path front() const { return root_ / "front"; }
  fs::path back() const { return root_ / "back"; }
  static TextureCache& cache() { return TextureCache::getInstance(); }
  // The red value of a texture's first texel: which file it was decoded from.
  static int tagOf(Texture2D* texture) {
    const std::vector<uint8_t>* pixels = texture ? texture->pixels() : nullptr;
    return pixels && !pixels->empty() ? (*pixels)[0] : -1;
  }

 private:
  fs::path root_;
  std::vector<std::string> oldPaths_;
};

TEST_F(ContentScaleTest, EachSearchPathOffersItsTwiceResolutionPictureBeforeItsOwn) {
  // Tags: 1x in front 10, 2x in front 20, 1x behind 30, 2x behind 40.
  writePicture(front() / "early1x.png", 4, 2, 10);
  writePicture(back() / "2x" / "early1x.png", 8, 4, 40);
  writePicture(front() / "both.png", 4, 2, 10);
  writePicture(front() / "2x" / "both.png", 8, 4, 20);
  writePicture(back() / "behind.png", 4, 2, 30);
  writePicture(back() / "2x" / "behind.png", 8, 4, 40);
  writePicture(back() / "plain.png", 4, 2, 30);
  writePicture(front() / "2x" / "only2x.png", 8, 4, 20);
  writePicture(front() / "wrongsize.png", 4, 2, 10);
  writePicture(front() / "2x" / "wrongsize.png", 6, 4, 20);

  struct Case {
    const char* name;
    int scale;
    int tag;  // -1: no texture
    int texelsPerPoint;
  };
  const Case cases[] = {
      {"early1x.png", 2, 10, 1},    // a 1x picture earlier in the paths wins over a later 2x one
      {"both.png", 2, 20, 2},       // within one path the 2x picture comes first
      {"behind.png", 2, 40, 2},     // the first path holding either decides
      {"plain.png", 2, 30, 1},      // no 2x picture anywhere: the 1x one
      {"only2x.png", 2, 20, 2},     // a 2x picture alone
      {"wrongsize.png", 2, 10, 1},  // not twice the 1x picture: left aside
      {"both.png", 1, 10, 1},       // at scale 1 nothing in 2x/ is read
      {"behind.png", 1, 30, 1},    {"only2x.png", 1, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(c.scale));
    cache().removeAllTextures();
    cache().setContentScale(c.scale);
    Texture2D* texture = cache().addImage(c.name);
    ASSERT_EQ(texture != nullptr, c.tag >= 0);
    if (!texture) continue;
    EXPECT_EQ(tagOf(texture), c.tag);
    EXPECT_EQ(texture->getTexelsPerPoint(), c.texelsPerPoint);
    // Whatever file it came from, the picture measures its 1x size in points.
    EXPECT_EQ(texture->getContentSize(), Size(4, 2));
  }
  // One line names the wrong picture, however often it is loaded.
  errors.clear();
  cache().removeAllTextures();
  cache().setContentScale(2);
  cache().removeTexture(cache().addImage("wrongsize.png"));
  cache().addImage("wrongsize.png");
  EXPECT_EQ(std::count_if(
                errors.begin(), errors.end(),
                [](const std::string& e) { return e.find("2x/wrongsize.png is 6x4") != std::string::npos; }),
            1);
}

TEST_F(ContentScaleTest, ASpriteOfATwiceResolutionPictureMeasuresPointsAndReportsTexels) {
  writePicture(front() / "box.png", 6, 4, 10);
  writePicture(front() / "2x" / "box.png", 12, 8, 20);
  writePicture(front() / "button.png", 6, 4, 10);
  writePicture(front() / "2x" / "button.png", 12, 8, 20);
  cache().setContentScale(2);

  Sprite* whole = Sprite::create("box.png");
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->getContentSize(), Size(6, 4));
  // A part given in points samples the texels of that part: the right half is u 0.5 to 1.
  Sprite* half = Sprite::create("box.png", Rect(3, 0, 3, 4));
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->getContentSize(), Size(3, 4));
  const Quad q = half->makeQuad(AffineTransform::identity(), 255);
  EXPECT_FLOAT_EQ(q.bl.u, 0.5f);
  EXPECT_FLOAT_EQ(q.br.u, 1.0f);
  EXPECT_FLOAT_EQ(q.bl.v, 1.0f);
  EXPECT_FLOAT_EQ(q.tl.v, 0.0f);
  EXPECT_FLOAT_EQ(q.br.x, 3.0f);

  Json whole1 = dumpNode(whole), half1 = dumpNode(half);
  EXPECT_EQ(whole1["texture"].asString(), "box.png");
  EXPECT_EQ(whole1["size"][0].asNumber(), 6);
  EXPECT_EQ(whole1["texels"][0].asInteger(), 12);
  EXPECT_EQ(whole1["texels"][1].asInteger(), 8);
  EXPECT_EQ(half1["texels"][0].asInteger(), 6);
  MenuItemImage* item = MenuItemImage::create("button.png", "button.png");
  ASSERT_NE(item, nullptr);
  Json button = dumpNode(item);
  EXPECT_EQ(button["size"][0].asNumber(), 6);
  EXPECT_EQ(button["texels"][0].asInteger(), 12);

  cache().setContentScale(1);
  EXPECT_EQ(dumpNode(whole)["texels"][0].asInteger(), 6);
}

TEST_F(ContentScaleTest, AScaleChangeReloadsThePicturesInPlace) {
  writePicture(front() / "scene.png", 6, 4, 10);
  writePicture(front() / "2x" / "scene.png", 12, 8, 20);
  writePicture(front() / "plain.png", 6, 4, 30);
  Sprite* sprite = Sprite::create("scene.png");
  Sprite* plain = Sprite::create("plain.png");
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(plain, nullptr);
  Texture2D* texture = sprite->getTexture();
  ASSERT_EQ(tagOf(texture), 10);
  ASSERT_TRUE(texture->hasDecodedPixels());

  cache().setContentScale(2);
  EXPECT_EQ(sprite->getTexture(), texture);
  EXPECT_EQ(cache().textureForKey("scene.png"), texture);
  EXPECT_EQ(texture->getPixelsWide(), 12);
  EXPECT_EQ(texture->getTexelsPerPoint(), 2);
  EXPECT_FALSE(texture->hasDecodedPixels());  // decoded again, from the new file, when drawn
  EXPECT_EQ(tagOf(texture), 20);
  EXPECT_EQ(sprite->getContentSize(), Size(6, 4));
  EXPECT_EQ(plain->getTexture()->getTexelsPerPoint(), 1);

  cache().setContentScale(1);
  EXPECT_EQ(sprite->getTexture(), texture);
  EXPECT_EQ(texture->getPixelsWide(), 6);
  EXPECT_EQ(tagOf(texture), 10);
}

TEST_F(ContentScaleTest, MissingTwiceResolutionPicturesAreReportedOnceUntilNewFilesArrive) {
  writePicture(front() / "late.png", 6, 4, 10);
  writePicture(front() / "ready.png", 6, 4, 10);
  writePicture(front() / "2x" / "ready.png", 12, 8, 20);
  std::vector<std::string> asked;
  cache().setMissingVariantHook([&](const std::string& name) { asked.push_back(name); });

  Sprite* late = Sprite::create("late.png");
  Sprite::create("ready.png");
  EXPECT_TRUE(asked.empty());  // scale 1 wants none
  cache().setContentScale(2);
  EXPECT_EQ(asked, std::vector<std::string>{"late.png"});
  cache().removeTexture(late->getTexture());
  Sprite* again = Sprite::create("late.png");
  EXPECT_EQ(asked.size(), 1u);

  // The package holding it arrives.
  writePicture(front() / "2x" / "late.png", 12, 8, 20);
  Texture2D* texture = again->getTexture();
  cache().refreshVariants();
  EXPECT_EQ(again->getTexture(), texture);
  EXPECT_EQ(texture->getTexelsPerPoint(), 2);
  EXPECT_EQ(tagOf(texture), 20);
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ContentScaleTest, TheDirectorPicksTheSetFromTheSurfaceAndTheZoomWithHysteresis) {
  struct Step {
    float width, height, zoom;
    int scale;
  };
  // Each row follows the one before it.
  const Step steps[] = {
      {1024, 768, 1, 1},     {1024, 768, 1.45f, 1}, {1024, 768, 1.5f, 2}, {1024, 768, 1.31f, 2},
      {1024, 768, 1.29f, 1}, {1536, 1152, 1, 2},    {1400, 1050, 1, 2},   {1300, 975, 1, 1},
      {1400, 1050, 1, 1},    {2048, 900, 1, 1},     {2048, 1536, 1, 2},   {2048, 1536, 0.6f, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + " zoom " +
                 std::to_string(s.zoom));
    director().setFrameSize(s.width, s.height);
    director().setContentZoom(s.zoom);
    EXPECT_EQ(director().getContentScale(), s.scale);
    EXPECT_EQ(cache().contentScale(), s.scale);
  }
  // A HiDPI window: its drawable has twice the window's pixels.
  director().setContentZoom(1);
  director().setFrameSize(1024, 768);
  EXPECT_EQ(director().getContentScale(), 1);
  director().setSurfacePixels(2048, 1536);
  EXPECT_EQ(director().getContentScale(), 2);
  director().setFrameSize(1000, 750);  // the drawable stays what the platform said
  EXPECT_EQ(director().getContentScale(), 2);
  director().reset();
  EXPECT_EQ(director().getContentScale(), 1);
}

}  // namespace
}  // namespace lumen::test
