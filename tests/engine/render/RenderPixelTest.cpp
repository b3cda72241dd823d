// Pixels drawn by the GL renderer on the offscreen context: render textures with masks,
// batching, exact fit, shader programs and recovery from a lost context.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenFrame.h"
#include "base/Log.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "render/ImageWriter.h"
#include "render/ShaderProgram.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "scene/RenderTexture.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace lumen {
namespace {

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& p) {
  return out << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

std::vector<uint8_t> solid(int w, int h, Rgba c) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.r;
    px[i + 1] = c.g;
    px[i + 2] = c.b;
    px[i + 3] = c.a;
  }
  return px;
}

// A sprite of one colour covering `size` points centred on `center`.
RefPtr<Sprite> block(Rgba color, Vec2 center, Size size) {
  RefPtr<Texture2D> texture = Texture2D::createWithPixels(solid(16, 16, color), 16, 16);
  RefPtr<Sprite> sprite = Sprite::createWithTexture(texture.get());
  sprite->setPosition(center);
  sprite->setScale(size.width / 16, size.height / 16);
  return sprite;
}

// Pixel (x, y) in design points, y up, of a buffer whose rows run bottom first.
Rgba at(const std::vector<uint8_t>& bottomUp, int width, int x, int y) {
  const uint8_t* p = &bottomUp[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

class OffscreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    graphics_ = OffscreenGraphics::create(1024, 768, &reason_);
    if (!graphics_) reason_ = "no offscreen GL ES context on this machine: " + reason_;
  }
  static void TearDownTestSuite() { graphics_.reset(); }

  void SetUp() override {
    if (!graphics_) GTEST_SKIP() << reason_;
  }

  GLRenderer& renderer() { return graphics_->renderer(); }

  // One frame with the nodes drawn on the window; returns its pixels, bottom row first.
  std::vector<uint8_t> frame(std::initializer_list<Node*> nodes) { return frame(std::vector<Node*>(nodes)); }
  std::vector<uint8_t> frame(const std::vector<Node*>& nodes) { return drawFrame(renderer(), nodes); }

  struct Comparison {
    int worst;  // largest difference of a channel between the two pictures
    double wholeFill, cutFill;
  };
  // Draws the sprites made by `make` (bottom first) twice: as the renderer cuts them, and whole
  // (the default program named explicitly keeps every quad whole and hides nothing), and compares.
  Comparison drawnWholeAndCut(const std::function<std::vector<RefPtr<Sprite>>()>& make) {
    auto draw = [&](bool whole) {
      std::vector<RefPtr<Sprite>> sprites = make();
      std::vector<Node*> nodes;
      for (auto& sprite : sprites) {
        if (whole) sprite->setShaderProgram(ShaderCache::instance().defaultProgram());
        nodes.push_back(sprite.get());
      }
      frame(nodes);  // uploads
      std::vector<uint8_t> shot = frame(nodes);
      return std::make_pair(shot, renderer().lastFrameFill());
    };
    const auto [whole, wholeFill] = draw(true);
    const auto [cut, cutFill] = draw(false);
    int worst = 0;
    for (size_t i = 0; i < whole.size(); ++i) worst = std::max(worst, std::abs(int(whole[i]) - int(cut[i])));
    return {worst, wholeFill, cutFill};
  }
  // One sprite of `texture` placed by `place` over a full-window green block.
  Comparison drawnWholeAndCut(Texture2D* texture, const std::function<void(Sprite&)>& place) {
    return drawnWholeAndCut([&] {
      RefPtr<Sprite> sprite = Sprite::createWithTexture(texture);
      place(*sprite);
      return std::vector<RefPtr<Sprite>>{block(Rgba{0, 255, 0, 255}, Vec2(512, 384), Size(1024, 768)),
                                         sprite};
    });
  }

  static inline std::unique_ptr<OffscreenGraphics> graphics_;
  static inline std::string reason_;
};

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kClear{0, 0, 0, 0};

// The mask node's recipe: picture, then the mask drawn with alpha-only writes and the erasing blend.
void drawMasked(RenderTexture* rt, Node* picture, Sprite* mask, bool clear) {
  if (clear)
    rt->beginWithClear(0, 0, 0, 0);
  else
    rt->begin();
  rt->drawNode(picture);
  rt->setColorMask(ColorMask{false, false, false, true});
  rt->drawNode(mask);
  rt->setColorMask(ColorMask{});
  rt->end();
}

TEST_F(OffscreenTest, OpaqueMaskErasesOnlyWhereItIsOpaque) {
  RefPtr<RenderTexture> rt = RenderTexture::create(1024, 768);
  RefPtr<Sprite> picture = block(kRed, Vec2(512, 384), Size(1024, 768));
  // 200 x 200 mask, opaque in its middle 100 x 100, clear around it.
  std::vector<uint8_t> px = solid(200, 200, kClear);
  for (int y = 50; y < 150; ++y)
    for (int x = 50; x < 150; ++x) px[(y * 200 + x) * 4 + 3] = 255;
  RefPtr<Sprite> mask = Sprite::createWithTexture(Texture2D::createWithPixels(std::move(px), 200, 200));
  mask->setPosition(300, 300);
  mask->setBlendFunc(BlendFunc{blend::Zero, blend::OneMinusSrcAlpha});

  drawMasked(rt.get(), picture.get(), mask.get(), true);
  std::vector<uint8_t> out;
  ASSERT_TRUE(rt->readPixels(out));
  // Opaque part of the mask: design (250..350, 250..350).
  EXPECT_EQ(at(out, 1024, 300, 300).a, 0);
  EXPECT_EQ(at(out, 1024, 255, 345).a, 0);
  // Colour writes were off: only alpha changed there.
  EXPECT_EQ(at(out, 1024, 300, 300).r, 255);
  // Clear part of the mask and outside it: the picture as drawn.
  EXPECT_EQ(at(out, 1024, 220, 300), kRed);
  EXPECT_EQ(at(out, 1024, 300, 380), kRed);
  EXPECT_EQ(at(out, 1024, 10, 10), kRed);
  EXPECT_EQ(at(out, 1024, 1000, 700), kRed);
}

TEST_F(OffscreenTest, TransparentMaskLeavesThePictureUntouched) {
  RefPtr<RenderTexture> rt = RenderTexture::create(1024, 768);
  RefPtr<Sprite> picture = block(Rgba{30, 120, 200, 255}, Vec2(400, 300), Size(500, 400));
  RefPtr<Sprite> mask = block(kClear, Vec2(400, 300), Size(800, 600));
  mask->setBlendFunc(BlendFunc{blend::Zero, blend::OneMinusSrcAlpha});

  rt->beginWithClear(0, 0, 0, 0);
  rt->drawNode(picture.get());
  rt->end();
  std::vector<uint8_t> before, after;
  ASSERT_TRUE(rt->readPixels(before));
  drawMasked(rt.get(), picture.get(), mask.get(), true);
  ASSERT_TRUE(rt->readPixels(after));
  EXPECT_TRUE(before == after);
  EXPECT_EQ(at(after, 1024, 400, 300), (Rgba{30, 120, 200, 255}));
}

TEST_F(OffscreenTest, DrawingWithoutClearAccumulatesAndClearStartsAfresh) {
  RefPtr<RenderTexture> rt = RenderTexture::create(1024, 768);
  RefPtr<Sprite> dot = block(kGreen, Vec2(100, 100), Size(50, 50));
  rt->beginWithClear(0, 0, 0, 0);
  rt->drawNode(dot.get());
  rt->end();
  dot->setPosition(600, 500);
  rt->begin();
  rt->drawNode(dot.get());
  rt->end();
  std::vector<uint8_t> out;
  ASSERT_TRUE(rt->readPixels(out));
  EXPECT_EQ(at(out, 1024, 100, 100), kGreen);
  EXPECT_EQ(at(out, 1024, 600, 500), kGreen);

  dot->setPosition(900, 200);
  rt->beginWithClear(0, 0, 0, 0);
  rt->drawNode(dot.get());
  rt->end();
  ASSERT_TRUE(rt->readPixels(out));
  EXPECT_EQ(at(out, 1024, 100, 100), kClear);
  EXPECT_EQ(at(out, 1024, 600, 500), kClear);
  EXPECT_EQ(at(out, 1024, 900, 200), kGreen);

  // Erased areas stay transparent until something is drawn over them again.
  RefPtr<Sprite> eraser = block(Rgba{255, 255, 255, 255}, Vec2(900, 200), Size(20, 20));
  eraser->setBlendFunc(BlendFunc{blend::Zero, blend::OneMinusSrcAlpha});
  rt->begin();
  rt->setColorMask(ColorMask{false, false, false, true});
  rt->drawNode(eraser.get());
  rt->end();
  ASSERT_TRUE(rt->readPixels(out));
  EXPECT_EQ(at(out, 1024, 900, 200).a, 0);
  EXPECT_EQ(at(out, 1024, 920, 200), kGreen);
}

TEST_F(OffscreenTest, AFreshRenderTextureIsTransparentShownOrDrawnInto) {
  // It keeps no pixels of its own: the transparent start is the renderer's storage.
  RefPtr<RenderTexture> shown = RenderTexture::create(256, 256);
  shown->setPosition(128, 128);
  RefPtr<Sprite> under = block(kRed, Vec2(512, 384), Size(1024, 768));
  std::vector<uint8_t> screen = frame({under.get(), shown.get()});
  EXPECT_EQ(at(screen, 1024, 128, 128), kRed);

  RefPtr<RenderTexture> drawn = RenderTexture::create(256, 256);
  RefPtr<Sprite> dot = block(kGreen, Vec2(50, 50), Size(20, 20));
  drawn->begin();
  drawn->drawNode(dot.get());
  drawn->end();
  std::vector<uint8_t> out;
  ASSERT_TRUE(drawn->readPixels(out));
  EXPECT_EQ(at(out, 256, 50, 50), kGreen);
  EXPECT_EQ(at(out, 256, 200, 200), kClear);
}

TEST_F(OffscreenTest, RenderTextureSpriteShowsThePictureUpright) {
  RefPtr<RenderTexture> rt = RenderTexture::create(1024, 768);
  rt->setPosition(512, 384);
  RefPtr<Sprite> dot = block(kGreen, Vec2(100, 600), Size(40, 40));
  rt->beginWithClear(0, 0, 0, 0);
  rt->drawNode(dot.get());
  rt->end();
  std::vector<uint8_t> screen = frame({rt.get()});
  EXPECT_EQ(at(screen, 1024, 100, 600), kGreen);
  EXPECT_EQ(at(screen, 1024, 100, 168), (Rgba{0, 0, 0, 255}));
}

TEST_F(OffscreenTest, ExactFitStretchesTheDesignAreaToTheWindow) {
  // With a design area twice the window's size, its lower-left quarter fills the window's.
  renderer().setDesignSize(Size(2048, 1536));
  RefPtr<Sprite> quarter = block(kRed, Vec2(512, 384), Size(1024, 768));
  std::vector<uint8_t> screen = frame({quarter.get()});
  renderer().setDesignSize(Size(1024, 768));
  EXPECT_EQ(at(screen, 1024, 5, 5), kRed);
  EXPECT_EQ(at(screen, 1024, 505, 378), kRed);
  EXPECT_EQ(at(screen, 1024, 518, 100), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(at(screen, 1024, 100, 390), (Rgba{0, 0, 0, 255}));
}

TEST_F(OffscreenTest, ConsecutiveSpritesOfOneTextureShareADrawCall) {
  std::vector<RefPtr<Texture2D>> textures;
  for (int i = 0; i < 5; ++i)
    textures.emplace_back(
        Texture2D::createWithPixels(solid(32, 32, Rgba{uint8_t(50 * i), 0, 0, 255}), 32, 32));
  RefPtr<Node> root = Node::create();
  // 150 sprites in five runs of 30, one texture per run.
  for (int i = 0; i < 150; ++i) {
    Sprite* s = Sprite::createWithTexture(textures[static_cast<size_t>(i / 30)].get());
    s->setPosition(static_cast<float>(20 + (i % 30) * 32), static_cast<float>(20 + (i / 30) * 40));
    root->addChild(s);
  }
  frame({root.get()});
  EXPECT_EQ(renderer().lastFrameDrawCalls(), 5);
  EXPECT_EQ(renderer().lastFrameQuads(), 150);

  RefPtr<Node> one = Node::create();
  for (int i = 0; i < 500; ++i) {
    Sprite* s = Sprite::createWithTexture(textures[0].get());
    s->setPosition(static_cast<float>(i % 1000), static_cast<float>(i % 700));
    s->setOpacity(static_cast<uint8_t>(60 + i % 190));  // overlapping sprites blend in their order
    one->addChild(s);
  }
  const std::vector<uint8_t> batched = frame({one.get()});
  EXPECT_EQ(renderer().lastFrameDrawCalls(), 1);
  EXPECT_EQ(renderer().lastFrameQuads(), 500);
  // However many draws the batch goes out in, the pixels are those of one draw per sprite.
  renderer().setBatchingEnabled(false);
  EXPECT_EQ(frame({one.get()}), batched);
  renderer().setBatchingEnabled(true);

  // A different blend function breaks a run.
  static_cast<Sprite*>(one->getChildren()[250])->setBlendFunc(BlendFunc{blend::SrcAlpha, blend::One});
  frame({one.get()});
  EXPECT_EQ(renderer().lastFrameDrawCalls(), 3);

  renderer().setBatchingEnabled(false);
  frame({root.get()});
  renderer().setBatchingEnabled(true);
  EXPECT_EQ(renderer().lastFrameDrawCalls(), 150);
}

// A program of the test's own: the texture's channels turned round (red shows as green, green as
// blue, blue as red), alpha kept, so a picture drawn through it cannot look like the default.
constexpr const char* kRotateFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  vec4 c = texture2D(u_texture, v_texCoord);
  gl_FragColor = vec4(c.b, c.r, c.g, c.a);
}
)";

TEST_F(OffscreenTest, CustomProgramDrawsAndABrokenOneIsLoggedNotFatal) {
  RefPtr<ShaderProgram> rotate =
      ShaderProgram::create(ShaderProgram::positionTextureColorVertexSource(), kRotateFragment);
  rotate->bindAttribLocation(ShaderProgram::kAttributeNamePosition, ShaderProgram::kAttribPosition);
  rotate->bindAttribLocation(ShaderProgram::kAttributeNameColor, ShaderProgram::kAttribColor);
  rotate->bindAttribLocation(ShaderProgram::kAttributeNameTexCoord, ShaderProgram::kAttribTexCoord);
  ASSERT_TRUE(rotate->link());
  RefPtr<Sprite> red = block(kRed, Vec2(200, 200), Size(100, 100));
  red->setShaderProgram(rotate.get());
  RefPtr<Sprite> white = block(Rgba{255, 255, 255, 255}, Vec2(600, 200), Size(100, 100));
  white->setShaderProgram(rotate.get());
  std::vector<uint8_t> screen = frame({red.get(), white.get()});
  EXPECT_EQ(at(screen, 1024, 200, 200), kGreen);
  EXPECT_EQ(at(screen, 1024, 600, 200), (Rgba{255, 255, 255, 255}));

  std::vector<std::string> errors;
  int sink = addLogSink([&](LogLevel level, const std::string& text) {
    if (level == LogLevel::Error) errors.push_back(text);
  });
  RefPtr<ShaderProgram> broken = ShaderProgram::create(ShaderProgram::positionTextureColorVertexSource(),
                                                       "void main() { gl_FragColor = undefined_thing; }");
  EXPECT_FALSE(broken->link());
  red->setShaderProgram(broken.get());
  std::vector<uint8_t> after = frame({red.get()});
  removeLogSink(sink);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("Fragment shader failed to compile"), std::string::npos);
  EXPECT_EQ(at(after, 1024, 200, 200), (Rgba{0, 0, 0, 255}));
}

TEST_F(OffscreenTest, LostContextIsRebuiltAndTheNextFrameLooksTheSame) {
  // A picture file, a render texture redrawn every frame and a custom program.
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qb_render_restore_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<uint8_t> px(64 * 64 * 4);
  for (int i = 0; i < 64 * 64; ++i) {
    px[i * 4] = static_cast<uint8_t>(i % 64 * 4);
    px[i * 4 + 1] = static_cast<uint8_t>(i / 64 * 4);
    px[i * 4 + 2] = 90;
    px[i * 4 + 3] = 255;
  }
  ASSERT_TRUE(writePng((dir / "gradient.png").string(), px, 64, 64));
  FileUtils::instance().addSearchPath(dir.string(), true);

  RefPtr<Sprite> picture = Sprite::create("gradient.png");
  ASSERT_TRUE(picture);
  picture->setPosition(300, 300);
  picture->setScale(4);
  RefPtr<RenderTexture> rt = RenderTexture::create(1024, 768);
  rt->setPosition(512, 384);
  RefPtr<Sprite> dot = block(kGreen, Vec2(800, 600), Size(60, 60));
  RefPtr<ShaderProgram> rotate =
      ShaderProgram::create(ShaderProgram::positionTextureColorVertexSource(), kRotateFragment);
  rotate->link();
  RefPtr<Sprite> rotatedDot = block(kRed, Vec2(800, 150), Size(60, 60));
  rotatedDot->setShaderProgram(rotate.get());

  auto draw = [&] {
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(dot.get());
    rt->end();
    return frame({picture.get(), rt.get(), rotatedDot.get()});
  };
  std::vector<uint8_t> before = draw();
  renderer().restoreGraphics();
  EXPECT_FALSE(picture->getTexture()->gpuValid);
  std::vector<uint8_t> after = draw();
  EXPECT_TRUE(picture->getTexture()->gpuValid);
  EXPECT_TRUE(before == after);
  EXPECT_EQ(at(after, 1024, 800, 600), kGreen);
  EXPECT_EQ(at(after, 1024, 800, 150), kGreen);  // the red dot, through the rebuilt program
  EXPECT_EQ(at(after, 1024, 300, 300), at(before, 1024, 300, 300));
  EXPECT_NE(at(after, 1024, 300, 300), (Rgba{0, 0, 0, 255}));

  FileUtils::instance().setSearchPaths({});
  TextureCache::getInstance().removeAllTextures();
  fs::remove_all(dir);
}

// A large picture file of one flat colour outside a box (a dimming overlay with a lit spot) keeps
// only the box on the GPU and draws, scaled, turned, tinted and in a render texture, the same
// pixels as the whole picture made from its pixels.
TEST_F(OffscreenTest, LargeFlatPictureStoresOnlyItsBoxAndDrawsTheSame) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qb_render_flat_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  constexpr int W = 1200, H = 1000;
  std::vector<uint8_t> px(static_cast<size_t>(W) * H * 4);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * W + x) * 4];
      const bool spot = x >= 200 && x < 320 && y >= 600 && y < 700;
      p[0] = spot ? static_cast<uint8_t>(x) : 20;
      p[1] = spot ? static_cast<uint8_t>(y) : 30;
      p[2] = 60;
      p[3] = spot ? static_cast<uint8_t>((x + y) % 200) : 150;
    }
  }
  ASSERT_TRUE(writePng((dir / "overlay.png").string(), px, W, H));
  FileUtils::instance().addSearchPath(dir.string(), true);
  RefPtr<Texture2D> whole = Texture2D::createWithPixels(px, W, H);

  struct Case {
    const char* name;
    float scale, rotation;
    uint8_t opacity;
    bool intoTarget;
  };
  for (const Case& c :
       {Case{"1:1", 1, 0, 255, false}, Case{"shrunk, turned", 0.7f, 17, 255, false},
        Case{"magnified, faded", 1.9f, 0, 120, false}, Case{"in a render texture", 0.8f, 5, 255, true}}) {
    SCOPED_TRACE(c.name);
    auto draw = [&](RefPtr<Sprite> sprite) {
      sprite->setPosition(520, 380);
      sprite->setScale(c.scale);
      sprite->setRotation(c.rotation);
      sprite->setOpacity(c.opacity);
      if (!c.intoTarget) return frame({sprite.get()});
      RefPtr<RenderTexture> rt = RenderTexture::create(1024, 768);
      rt->setPosition(512, 384);
      rt->beginWithClear(0, 0, 0, 0);
      rt->drawNode(sprite.get());
      rt->end();
      return frame({rt.get()});
    };
    RefPtr<Sprite> file = Sprite::create("overlay.png");
    ASSERT_TRUE(file);
    const std::vector<uint8_t> fromFile = draw(file);
    EXPECT_GT(file->getTexture()->storedW, 0);
    EXPECT_LT(file->getTexture()->storedW * file->getTexture()->storedH, W * H / 50);
    const std::vector<uint8_t> fromPixels = draw(Sprite::createWithTexture(whole.get()));
    int worst = 0, differing = 0;
    for (size_t i = 0; i < fromFile.size(); ++i) {
      const int d = std::abs(int(fromFile[i]) - int(fromPixels[i]));
      worst = std::max(worst, d);
      differing += d > 0;
    }
    // Coordinates moved into the box round a little differently when the picture is turned.
    EXPECT_LE(worst, 1);
    EXPECT_LT(differing, 100);
  }
  FileUtils::instance().setSearchPaths({});
  TextureCache::getInstance().removeAllTextures();
  fs::remove_all(dir);
}

TEST_F(OffscreenTest, ScreenshotWritesTheCurrentFrameAsPng) {
  RefPtr<Sprite> dot = block(kGreen, Vec2(100, 700), Size(20, 20));
  // Translucent drawing leaves alpha below 255 in the framebuffer; the screen, and its picture, are
  // opaque all the same.
  RefPtr<Sprite> veil = block(Rgba{255, 255, 255, 255}, Vec2(500, 400), Size(20, 20));
  veil->setOpacity(128);
  frame({dot.get(), veil.get()});
  namespace fs = std::filesystem;
  fs::path file = fs::temp_directory_path() / ("qb_shot_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(graphics_->screenshot(file.string()));
  auto bytes = FileUtils::instance().getData(file.string());
  fs::remove(file);
  ASSERT_TRUE(bytes);
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(decodeImage(bytes->data(), bytes->size(), rgba, w, h));
  ASSERT_EQ(w, 1024);
  ASSERT_EQ(h, 768);
  // PNG rows run top down: design y 700 is row 67.
  const uint8_t* p = &rgba[(67 * 1024 + 100) * 4];
  EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), kGreen);
  for (size_t i = 3; i < rgba.size(); i += 4) ASSERT_EQ(rgba[i], 255) << "pixel " << i / 4;
  // A folder where the file should go cannot be written over.
  std::string error;
  EXPECT_FALSE(graphics_->screenshot(fs::temp_directory_path().string(), &error));
  EXPECT_FALSE(error.empty());
}

// Pictures the renderer packs onto shared pages look as they do with textures of their own (edges
// filtered alike), and interleaved pictures of one page go out in one draw call.
TEST_F(OffscreenTest, PackedPicturesLookAsLooseOnesAndShareOneDrawCall) {
  PoolManager::getInstance().drain();
  frame({});
  // Six 400 x 400 pictures, each a gradient with a translucent edge.
  auto picture = [](int seed) {
    std::vector<uint8_t> px(400 * 400 * 4);
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 400; ++x) {
        uint8_t* p = &px[(static_cast<size_t>(y) * 400 + x) * 4];
        p[0] = static_cast<uint8_t>(x * 7 + seed * 40);
        p[1] = static_cast<uint8_t>(y * 5 + seed * 20);
        p[2] = static_cast<uint8_t>((x ^ y) + seed);
        p[3] = x < 3 || y > 396 ? 100 : 255;
      }
    return px;
  };
  std::vector<std::vector<uint8_t>> pixels;
  for (int i = 0; i < 6; ++i) pixels.push_back(picture(i));
  auto draw = [&](bool packable) {
    RefPtr<Node> root = Node::create();
    std::vector<RefPtr<Texture2D>> textures;
    for (int i = 0; i < 6; ++i) {
      textures.emplace_back(Texture2D::createWithPixels(pixels[static_cast<size_t>(i)], 400, 400));
      textures.back()->packable = packable;
    }
    // Interleaved: 0 5 1 4 2 3 ..., magnified corners, turned and shrunk whole pictures.
    const int order[] = {0, 5, 1, 4, 2, 3, 5, 0};
    for (int k = 0; k < 8; ++k) {
      Sprite* s =
          Sprite::createWithTexture(textures[static_cast<size_t>(order[k])].get(), Rect(0, 380, 20, 20));
      s->setPosition(static_cast<float>(70 + k * 120), 600);
      s->setScale(5.3f);
      root->addChild(s);
      Sprite* whole = Sprite::createWithTexture(textures[static_cast<size_t>(order[k])].get());
      whole->setPosition(static_cast<float>(70 + k * 120), 250);
      whole->setScale(0.27f);
      whole->setRotation(static_cast<float>(k * 11));
      root->addChild(whole);
    }
    // The frame that uploads them: the page grows under quads already queued for it.
    std::vector<uint8_t> shot = frame({root.get()});
    frame({root.get()});
    return std::make_pair(shot, renderer().lastFrameDrawCalls());
  };
  const auto [loose, looseCalls] = draw(false);
  const auto [packed, packedCalls] = draw(true);
  EXPECT_GT(looseCalls, 4);  // texture switches that no reordering avoids
  EXPECT_EQ(packedCalls, 1);
  int worst = 0;
  for (size_t i = 0; i < loose.size(); ++i) worst = std::max(worst, std::abs(int(loose[i]) - int(packed[i])));
  EXPECT_LE(worst, 2);
  // Once nobody shows them, their places are free again: no page beyond the first is kept.
  PoolManager::getInstance().drain();
  frame({});
  EXPECT_LE(renderer().pageCount(), 1u);
}

// Batches of one texture split by another join where nothing drawn between them overlaps: the
// later one is drawn earlier (or the earlier later), and overlapping pictures keep their order.
TEST_F(OffscreenTest, SplitBatchesJoinWhereNothingBetweenOverlapsThem) {
  PoolManager::getInstance().drain();
  frame({});
  struct Case {
    const char* name;
    float redX[2], greenX;  // centres of two red blocks and a green one drawn between them
    int calls;
  };
  // Blocks are 100 points wide at y 300: 100 apart they touch, 50 apart they overlap.
  const Case cases[] = {
      {"apart", {100, 500}, 300, 2},
      {"green over the first red", {100, 500}, 150, 2},
      {"second red over green", {100, 500}, 450, 2},
      {"green between overlapping both", {250, 350}, 300, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loose = [](Rgba color, float x) {
      RefPtr<Texture2D> texture = Texture2D::createWithPixels(solid(16, 16, color), 16, 16);
      texture->packable = false;
      RefPtr<Sprite> sprite = Sprite::createWithTexture(texture.get());
      sprite->setPosition(Vec2(x, 300));
      sprite->setScale(100.0f / 16);
      return sprite;
    };
    RefPtr<Sprite> red1 = loose(kRed, c.redX[0]);
    RefPtr<Sprite> green = loose(kGreen, c.greenX);
    RefPtr<Sprite> red2 = loose(kRed, c.redX[1]);
    // The two red blocks share one texture.
    red2->setTexture(red1->getTexture());
    frame({red1.get(), green.get(), red2.get()});
    std::vector<uint8_t> shot = frame({red1.get(), green.get(), red2.get()});
    EXPECT_EQ(renderer().lastFrameDrawCalls(), c.calls);
    // Where green overlaps a red block, what was drawn later shows.
    for (float x = 5; x < 1024; x += 10) {  // never on an edge
      const bool inRed1 = std::abs(x - c.redX[0]) < 48, inRed2 = std::abs(x - c.redX[1]) < 48;
      const bool inGreen = std::abs(x - c.greenX) < 48;
      if (!inRed1 && !inRed2 && !inGreen) continue;
      const Rgba want = inRed2 ? kRed : inGreen ? kGreen : kRed;
      EXPECT_EQ(at(shot, 1024, static_cast<int>(x), 300), want) << "at x " << x;
    }
  }
}

TEST_F(OffscreenTest, UnusedTexturesLeaveTheGpuAtTheEndOfTheFrame) {
  PoolManager::getInstance().drain();
  frame({});
  size_t base = renderer().uploadedTextureCount();
  {
    RefPtr<Sprite> temporary = block(kRed, Vec2(100, 100), Size(10, 10));
    frame({temporary.get()});
    EXPECT_EQ(renderer().uploadedTextureCount(), base + 1);
  }
  PoolManager::getInstance().drain();
  frame({});
  EXPECT_EQ(renderer().uploadedTextureCount(), base);
}

TEST_F(OffscreenTest, OpaquePicturesCoverWhatIsBelowAndFadedOrTranslucentOnesBlend) {
  struct Case {
    const char* name;
    Rgba picture;
    uint8_t opacity;
    Rgba expected;
  };
  const Case cases[] = {
      {"opaque", kRed, 255, kRed},
      {"opaque, faded", kRed, 128, Rgba{128, 127, 0, 255}},
      {"translucent", Rgba{255, 0, 0, 128}, 255, Rgba{128, 127, 0, 255}},
  };
  for (const Case& c : cases) {
    RefPtr<Sprite> below = block(kGreen, Vec2(100, 100), Size(50, 50));
    RefPtr<Sprite> above = block(c.picture, Vec2(100, 100), Size(50, 50));
    above->setOpacity(c.opacity);
    // The first frame uploads the picture; the second draws it as it is known from then on.
    for (int f = 0; f < 2; ++f) {
      const Rgba p = at(frame({below.get(), above.get()}), 1024, 100, 100);
      EXPECT_NEAR(p.r, c.expected.r, 1) << c.name << ", frame " << f;
      EXPECT_NEAR(p.g, c.expected.g, 1) << c.name << ", frame " << f;
      EXPECT_EQ(p.b, 0) << c.name << ", frame " << f;
    }
  }
}

TEST_F(OffscreenTest, FillIsTheDrawnAreaOnTheScreenOverTheScreenArea) {
  struct Case {
    const char* name;
    Vec2 center;
    Size size;
    float rotation;
    double fill;
  };
  const Case cases[] = {
      {"whole screen", Vec2(512, 384), Size(1024, 768), 0, 1.0},
      {"half off the left edge", Vec2(0, 384), Size(1024, 768), 0, 0.5},
      {"past every edge", Vec2(512, 384), Size(3000, 3000), 0, 1.0},
      {"turned, inside", Vec2(512, 384), Size(200, 200), 45, 40000.0 / (1024 * 768)},
      {"turned, on a corner", Vec2(0, 0), Size(200, 200), 45, 10000.0 / (1024 * 768)},
      {"off the screen", Vec2(-500, 384), Size(100, 100), 0, 0},
  };
  for (const Case& c : cases) {
    RefPtr<Sprite> sprite = block(kRed, c.center, c.size);
    sprite->setRotation(c.rotation);
    frame({sprite.get(), sprite.get()});
    EXPECT_NEAR(renderer().lastFrameFill(), 2 * c.fill, 1e-4) << c.name;
  }
  // What goes into a render texture is not on the screen.
  RefPtr<RenderTexture> rt = RenderTexture::create(256, 256);
  RefPtr<Sprite> inside = block(kRed, Vec2(128, 128), Size(256, 256));
  renderer().beginFrame();
  rt->beginWithClear(0, 0, 0, 0);
  rt->drawNode(inside.get());
  rt->end();
  renderer().flush();
  EXPECT_EQ(renderer().lastFrameFill(), 0);
}

TEST_F(OffscreenTest, PicturesWithTransparentMarginsLookTheSameDrawnWithoutThem) {
  // 32 x 32 texels, visible only in a 6 x 4 patch off centre (a soft edge on one side).
  std::vector<uint8_t> px = solid(32, 32, kClear);
  for (int y = 5; y < 9; ++y)
    for (int x = 20; x < 26; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * 32 + x) * 4];
      p[0] = static_cast<uint8_t>(x * 9);
      p[1] = static_cast<uint8_t>(y * 20);
      p[2] = 200;
      p[3] = x == 25 ? 90 : 255;
    }
  RefPtr<Texture2D> texture = Texture2D::createWithPixels(px, 32, 32);
  struct Case {
    const char* name;
    float scale, rotation;
    bool flipX, flipY;
  };
  const Case cases[] = {{"scaled", 7, 0, false, false},
                        {"turned and squashed", 5, 30, false, false},
                        {"flipped", 6, 0, true, true},
                        {"small", 0.8f, 10, false, false}};
  for (const Case& c : cases) {
    const Comparison seen = drawnWholeAndCut(texture.get(), [&c](Sprite& sprite) {
      sprite.setPosition(500, 380);
      sprite.setScale(c.scale, c.scale * 0.8f);
      sprite.setRotation(c.rotation);
      sprite.setFlipX(c.flipX);
      sprite.setFlipY(c.flipY);
    });
    const double wholeFill = seen.wholeFill, cutFill = seen.cutFill;
    // Texture coordinates interpolated across a smaller quad round a little differently.
    EXPECT_LE(seen.worst, 2) << c.name;
    // The visible patch and its rim are 8 x 6 of the 32 x 32 texels.
    EXPECT_NEAR(cutFill - 1, (wholeFill - 1) * (8.0 * 6) / (32 * 32), 1e-3) << c.name;
  }
}

TEST_F(OffscreenTest, LargePicturesWithScatteredObjectsAreDrawnOnlyWhereTheyHoldSomething) {
  // 512 x 384 texels, clear but for three small objects far apart (soft edges, one on the corner of
  // two squares) and a lone texel at the edge of a square, where filtering reaches the next one.
  std::vector<uint8_t> px = solid(512, 384, kClear);
  auto paint = [&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        uint8_t* p = &px[(static_cast<size_t>(y) * 512 + x) * 4];
        p[0] = static_cast<uint8_t>(x * 3);
        p[1] = static_cast<uint8_t>(y * 5);
        p[2] = 180;
        p[3] = x == x0 || y == y0 ? 100 : 255;
      }
  };
  paint(40, 30, 20, 16);
  paint(250, 180, 30, 30);
  paint(440, 300, 40, 50);
  paint(159, 95, 1, 1);
  RefPtr<Texture2D> texture = Texture2D::createWithPixels(px, 512, 384);
  struct Case {
    const char* name;
    float scale, rotation;
  };
  // At 1:1 on whole pixels, magnified, shrunk, and turned (drawn whole: only upright quads are cut).
  const Case cases[] = {{"one to one", 1, 0}, {"magnified", 1.7f, 0}, {"shrunk", 0.6f, 0}, {"turned", 1, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Comparison seen = drawnWholeAndCut(texture.get(), [&c](Sprite& sprite) {
      sprite.setPosition(512, 384);
      sprite.setScale(c.scale);
      sprite.setRotation(c.rotation);
    });
    EXPECT_LE(seen.worst, 2);
    if (c.rotation == 0)
      EXPECT_LT(seen.cutFill - 1, (seen.wholeFill - 1) * 0.25);  // a few squares of the visible box
    else
      EXPECT_GT(seen.cutFill - 1, (seen.wholeFill - 1) * 0.25);  // the visible box only
  }
}

TEST_F(OffscreenTest, FramesLookTheSameDrawnAroundTheirTransparentInside) {
  // 96 x 80 texels: a ring 6 texels wide with a soft inner edge, and a dot inside the ring that
  // the left-out part must go around.
  std::vector<uint8_t> px = solid(96, 80, kClear);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 96; ++x) {
      const int edge = std::min(std::min(x, 95 - x), std::min(y, 79 - y));
      const bool dot = x >= 70 && x < 74 && y >= 14 && y < 18;
      if (edge >= 7 && !dot) continue;
      uint8_t* p = &px[(static_cast<size_t>(y) * 96 + x) * 4];
      p[0] = static_cast<uint8_t>(x * 2);
      p[1] = static_cast<uint8_t>(y * 3);
      p[2] = 150;
      p[3] = edge == 6 ? 100 : 255;
    }
  RefPtr<Texture2D> texture = Texture2D::createWithPixels(px, 96, 80);
  struct Case {
    const char* name;
    float scale, rotation;
    bool flipX;
    Rect part;  // texels drawn; empty for the whole picture
  };
  const Case cases[] = {{"scaled", 7, 0, false, Rect()},
                        {"turned", 4, 20, false, Rect()},
                        {"flipped and squashed", 5, 0, true, Rect()},
                        {"part over the inside", 6, 0, false, Rect(40, 0, 56, 50)}};
  for (const Case& c : cases) {
    const Comparison seen = drawnWholeAndCut(texture.get(), [&c](Sprite& sprite) {
      if (c.part.size.width > 0) sprite.setTextureRect(c.part);
      sprite.setPosition(500, 380);
      sprite.setScale(c.scale, c.scale * 0.9f);
      sprite.setRotation(c.rotation);
      sprite.setFlipX(c.flipX);
    });
    const double wholeFill = seen.wholeFill, cutFill = seen.cutFill;
    EXPECT_LE(seen.worst, 2) << c.name;
    // Most of the inside is left out of upright frames; a turned one is drawn whole, as cuts across
    // its slanted edges could move a pixel on them.
    if (c.rotation == 0)
      EXPECT_LT(cutFill - 1, (wholeFill - 1) * 0.6) << c.name;
    else
      EXPECT_NEAR(cutFill, wholeFill, 1e-4) << c.name;
  }
}

TEST_F(OffscreenTest, WhatAnOpaquePanelHidesIsLeftOutAndTheWindowLooksTheSame) {
  // 120 x 90 texels: opaque, with a soft rim 3 texels wide.
  std::vector<uint8_t> px = solid(120, 90, Rgba{200, 150, 40, 255});
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x)
      if (std::min(std::min(x, 119 - x), std::min(y, 89 - y)) < 3)
        px[(static_cast<size_t>(y) * 120 + x) * 4 + 3] = 120;
  RefPtr<Texture2D> panel = Texture2D::createWithPixels(px, 120, 90);
  struct Case {
    const char* name;
    float rotation;
    uint8_t opacity;
    bool hides;
  };
  const Case cases[] = {{"upright", 0, 255, true}, {"turned", 15, 255, false}, {"faded", 0, 200, false}};
  for (const Case& c : cases) {
    const Comparison seen = drawnWholeAndCut([&] {
      RefPtr<Sprite> over = Sprite::createWithTexture(panel.get());
      over->setPosition(500, 400);
      over->setScale(4);
      over->setRotation(c.rotation);
      over->setOpacity(c.opacity);
      RefPtr<Sprite> turned = block(Rgba{255, 0, 0, 255}, Vec2(300, 300), Size(200, 120));
      turned->setRotation(30);
      return std::vector<RefPtr<Sprite>>{
          block(Rgba{0, 0, 255, 255}, Vec2(512, 384), Size(1024, 768)),  // cut around the panel
          block(Rgba{0, 255, 0, 128}, Vec2(512, 384), Size(1024, 768)),  // a dim, cut too
          block(Rgba{255, 255, 0, 255}, Vec2(480, 420), Size(60, 60)),   // wholly hidden
          turned,                                                        // across the edge, kept
          over,
          block(Rgba{255, 0, 255, 200}, Vec2(700, 500), Size(150, 150)),  // above the panel
      };
    });
    EXPECT_LE(seen.worst, 1) << c.name;
    // The panel's opaque body less a texel for filtering is 112 x 82 texels, drawn 4 times as large
    // less a pixel around: 446 x 326 pixels left out of the two window-sized blocks, and the small
    // block goes whole.
    const double hidden = c.hides ? (2 * 446.0 * 326.0 + 60 * 60) / (1024 * 768) : 0;
    EXPECT_NEAR(seen.wholeFill - seen.cutFill, hidden, 1e-4) << c.name;
  }
}

// A picture drawn texel for pixel on whole pixels is sampled nearest (the same texels, less work);
// any other placement keeps linear filtering, so a half-pixel shift still blends neighbours.
TEST_F(OffscreenTest, PicturesAtOneToOneOnWholePixelsAreSampledNearest) {
  // 16 x 16 texels, every texel different from its neighbours.
  std::vector<uint8_t> px = solid(16, 16, kClear);
  for (int i = 0; i < 16 * 16; ++i) {
    const int x = i % 16, y = i / 16;
    uint8_t* p = &px[static_cast<size_t>(i) * 4];
    p[0] = static_cast<uint8_t>(x * 16);
    p[1] = static_cast<uint8_t>(y * 16);
    p[2] = (x + y) % 2 ? 255 : 0;
    p[3] = 255;
  }
  RefPtr<Texture2D> texture = Texture2D::createWithPixels(px, 16, 16);
  struct Case {
    const char* name;
    float x, scale;
    bool flip, nearest;
  };
  const Case cases[] = {{"1:1", 500, 1, false, true},
                        {"1:1 flipped", 500, 1, true, true},
                        {"half a pixel off", 500.5f, 1, false, false},
                        {"scaled", 500, 2, false, false}};
  for (const Case& c : cases) {
    RefPtr<Sprite> sprite = Sprite::createWithTexture(texture.get());
    sprite->setPosition(c.x, 380);
    sprite->setScale(c.scale);
    sprite->setFlipX(c.flip);
    frame({sprite.get()});
    std::vector<uint8_t> shot = frame({sprite.get()});
    EXPECT_EQ(texture->gpuNearest, c.nearest) << c.name;
    if (c.scale != 1 || c.x != 500) continue;
    // The corner is at (492, 372): every pixel is its texel (rows of the texture run top down).
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const int tx = c.flip ? 15 - x : x;
        const uint8_t* t = &px[(static_cast<size_t>(15 - y) * 16 + tx) * 4];
        ASSERT_EQ(at(shot, 1024, 492 + x, 372 + y), (Rgba{t[0], t[1], t[2], t[3]}))
            << c.name << " " << x << "," << y;
      }
  }
}

TEST_F(OffscreenTest, FilePicturesLeaveMemoryOnceUploadedAndComeBackAfterALostContext) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lumen-upload-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_TRUE(writePng((dir / "red.png").string(), solid(16, 16, kRed), 16, 16));
  const std::vector<std::string> oldPaths = FileUtils::instance().searchPaths();
  FileUtils::instance().addSearchPath(dir.string(), true);
  {
    RefPtr<Sprite> file = Sprite::create("red.png");
    ASSERT_TRUE(file);
    file->setPosition(100, 100);
    RefPtr<Sprite> made = block(kGreen, Vec2(300, 100), Size(16, 16));
    std::vector<uint8_t> px = frame({file.get(), made.get()});
    EXPECT_EQ(at(px, 1024, 100, 100), kRed);
    EXPECT_FALSE(file->getTexture()->hasDecodedPixels());
    // Pictures made from pixels have nothing to decode them again from: they keep them.
    EXPECT_TRUE(made->getTexture()->hasDecodedPixels());

    renderer().restoreGraphics();
    px = frame({file.get(), made.get()});
    EXPECT_EQ(at(px, 1024, 100, 100), kRed);
    EXPECT_EQ(at(px, 1024, 300, 100), kGreen);
    EXPECT_FALSE(file->getTexture()->hasDecodedPixels());
  }
  FileUtils::instance().setSearchPaths(oldPaths);
  fs::remove_all(dir);
}

TEST_F(OffscreenTest, ASceneChangeDropsThePicturesOnlyTheOldSceneShowed) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lumen-purge-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* name : {"old.png", "both.png", "new.png"})
    ASSERT_TRUE(writePng((dir / name).string(), solid(8, 8, kRed), 8, 8));
  const std::vector<std::string> oldPaths = FileUtils::instance().searchPaths();
  FileUtils::instance().addSearchPath(dir.string(), true);
  auto sceneOf = [](std::initializer_list<const char*> pictures) {
    Scene* scene = Scene::create();
    for (const char* p : pictures) scene->addChild(Sprite::create(p));
    return scene;
  };
  Director& director = Director::getInstance();
  auto& cache = TextureCache::getInstance();
  director.runWithScene(sceneOf({"old.png", "both.png"}));
  director.stepFrame(1.0f / 60);
  Texture2D* shared = cache.textureForKey("both.png");
  ASSERT_NE(shared, nullptr);
  const size_t uploaded = renderer().uploadedTextureCount();

  director.replaceScene(sceneOf({"both.png", "new.png"}));
  director.stepFrame(1.0f / 60);
  EXPECT_EQ(cache.textureForKey("old.png"), nullptr);
  EXPECT_EQ(cache.textureForKey("both.png"), shared);
  EXPECT_NE(cache.textureForKey("new.png"), nullptr);
  director.stepFrame(1.0f / 60);  // the renderer lets go of the old picture's GPU copy
  EXPECT_EQ(renderer().uploadedTextureCount(), uploaded);

  director.reset();
  director.setRenderer(&renderer());
  FileUtils::instance().setSearchPaths(oldPaths);
  fs::remove_all(dir);
}

// Resident memory of this process in kB.
long residentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

TEST_F(OffscreenTest, FramesNobodyReadsBackKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer holds freed memory in its quarantine, so resident memory says nothing";
#endif
  // An offscreen context has no buffer swap to end a frame; frames the headless driver draws and
  // never reads back once made Mesa keep every frame's work (hundreds of kB a frame).
  RefPtr<Sprite> sprite = block(kGreen, Vec2(20, 20), Size(16, 16));
  auto draw = [&](int frames) {
    for (int f = 0; f < frames; ++f) {
      renderer().beginFrame();
      for (int i = 0; i < 2000; ++i)
        sprite->visit(renderer(),
                      AffineTransform::makeTranslation(static_cast<float>(i % 50) * 20, (i / 50) * 19.0f),
                      255);
      renderer().flush();
    }
  };
  draw(200);  // the driver's own pools fill up first
  const long before = residentKb();
  draw(200);
  EXPECT_LT(residentKb() - before, 20 * 1024) << "kB grown over 200 frames";
}

}  // namespace
}  // namespace lumen
