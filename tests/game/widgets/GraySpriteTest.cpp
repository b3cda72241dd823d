// The gray sprite: its program's pixels, its own draw calls and its create functions.

#include <string>
#include <vector>

#include "EXGraySprite.h"
#include "WidgetTestSupport.h"
#include "base/Log.h"
#include "render/SpriteFrame.h"
#include "scene/Layer.h"
#include "scene/RenderTexture.h"

namespace {

// Adds a log sink to the offscreen fixture, gathering lines of Warning level or above in
// `problems`, so a test can demand a quiet run or look for one particular report.
class GraySpriteTest : public OffscreenWidgetTest {
 protected:
  void SetUp() override {
    OffscreenWidgetTest::SetUp();
    sink = lumen::addLogSink([this](lumen::LogLevel level, const std::string& text) {
      if (level >= lumen::LogLevel::Warning) problems.push_back(text);
    });
  }
  void TearDown() override {
    // The sink's function holds `this`, so it has to be removed before the fixture is destroyed.
    lumen::removeLogSink(sink);
    // The frame cache is shared by the whole process; without the purge the frame named "known"
    // would still be found by later tests.
    lumen::SpriteFrameCache::getInstance().purge();
  }

  // A gray sprite of a 16 x 16 picture of one colour, centred on `at`.
  EXGraySprite* graySprite(Rgba colour, lumen::Vec2 at) {
    lumen::SpriteFrame* frame =
        lumen::SpriteFrame::create(pictureOf(16, 16, [colour](int, int) { return colour; }));
    EXGraySprite* sprite = EXGraySprite::createWithSpriteFrame(frame);
    // A failed creation is passed on as null, for the caller's own assertion to report with the
    // case name.
    if (sprite) sprite->setPosition(at);
    return sprite;
  }

  std::vector<std::string> problems;
  int sink = 0;
};

TEST_F(GraySpriteTest, DrawsTheLumaKeepsTransparencyAndIgnoresTint) {
  struct Case {
    const char* name;
    Rgba picture;
    lumen::Color3B tint;
    uint8_t opacity;
    int grey, alpha;  // as stored in a picture cleared to transparent
  };
  // Grey is 0.299 red + 0.587 green + 0.114 blue: pure red gives 255 * 0.299 = 76 and pure green
  // 255 * 0.587 = 150. In the last row the sprite's blue tint and opacity of 60 must change
  // nothing, so white stays 255 and opaque.
  const Case cases[] = {
      {"red", {255, 0, 0, 255}, {255, 255, 255}, 255, 76, 255},
      {"green", {0, 255, 0, 255}, {255, 255, 255}, 255, 150, 255},
      {"white", {255, 255, 255, 255}, {255, 255, 255}, 255, 255, 255},
      // Half-transparent white: alpha 0.5, and the grey blended over transparent black.
      {"half white", {255, 255, 255, 128}, {255, 255, 255}, 255, 128, 128},
      {"white, tinted blue and faded", {255, 255, 255, 255}, {0, 0, 255}, 60, 255, 255},
  };
  lumen::RefPtr<lumen::RenderTexture> target = lumen::RenderTexture::create(1024, 768);
  ASSERT_TRUE(target);
  for (const Case& c : cases) {
    lumen::RefPtr<EXGraySprite> sprite = graySprite(c.picture, lumen::Vec2(100, 100));
    ASSERT_TRUE(sprite) << c.name;
    sprite->setColor(c.tint);
    sprite->setOpacity(c.opacity);
    // The target is reused for every case, so it is cleared to transparent black; otherwise the
    // half-transparent row would blend over the previous sprite.
    target->beginWithClear(0, 0, 0, 0);
    target->drawNode(sprite.get());
    target->end();
    std::vector<uint8_t> px;
    ASSERT_TRUE(target->readPixels(px));
    const Rgba p = pixelAt(px, 1024, 100, 100);
    // One step of tolerance allows for rounding to 8 bits, but green and blue must equal red
    // exactly, or the pixel is not grey.
    EXPECT_NEAR(p.r, c.grey, 1) << c.name;
    EXPECT_EQ(p.g, p.r) << c.name;
    EXPECT_EQ(p.b, p.r) << c.name;
    EXPECT_NEAR(p.a, c.alpha, 1) << c.name;
  }
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(GraySpriteTest, EverySpriteIsADrawCallOfItsOwn) {
  lumen::RefPtr<lumen::Layer> layer = lumen::Layer::create();
  lumen::Texture2D* picture = pictureOf(16, 16, [](int, int) { return Rgba{200, 10, 10, 255}; });
  for (int i = 0; i < 3; ++i) {
    EXGraySprite* sprite = EXGraySprite::createWithSpriteFrame(lumen::SpriteFrame::create(picture));
    sprite->setPosition(100 + 40 * i, 300);
    layer->addChild(sprite);
  }
  const std::vector<uint8_t> screen = frame(layer.get());
  // The three sprites share one texture and could be batched, yet each must cost a draw call. The
  // count belongs to the last frame, so it is read after frame() has drawn.
  EXPECT_EQ(renderer().lastFrameDrawCalls(), 3);
  // The third sprite (i = 2) is centred at x = 100 + 40 * 2 = 180.
  const Rgba p = screenAt(screen, 180, 300);
  EXPECT_EQ(p.r, p.g);
  EXPECT_NEAR(p.r, 66, 1);  // 200 * 0.299 + 10 * 0.587 + 10 * 0.114
}

TEST_F(GraySpriteTest, CreateFunctionsGiveNothingForWhatIsMissing) {
  EXPECT_EQ(EXGraySprite::create("no-such-picture.png"), nullptr);
  EXPECT_EQ(EXGraySprite::createWithSpriteFrame(nullptr), nullptr);
  // Forgets whatever the two failed creations above logged, so the report looked for below can
  // come only from the unknown frame name.
  problems.clear();
  EXPECT_EQ(EXGraySprite::createWithSpriteFrameName("no-such-frame"), nullptr);
  bool reported = false;
  for (const std::string& line : problems)
    reported = reported ||
               (line.find("Assert failed: Invalid spriteFrameName: no-such-frame") != std::string::npos &&
                line.find("EXGraySprite") != std::string::npos);
  EXPECT_TRUE(reported);

  lumen::Texture2D* picture = pictureOf(8, 4, [](int, int) { return Rgba{1, 2, 3, 255}; });
  lumen::SpriteFrameCache::getInstance().addSpriteFrame(lumen::SpriteFrame::create(picture), "known");
  EXGraySprite* known = EXGraySprite::createWithSpriteFrameName("known");
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(known->getTexture(), picture);
  // Unequal sides would reveal a swapped width and height.
  EXPECT_EQ(known->getContentSize(), lumen::Size(8, 4));
  // Creation by frame name must also end with the gray program in place, not just the right
  // picture.
  EXPECT_EQ(known->getShaderProgram(), known->grayProgram());
}

}  // namespace
