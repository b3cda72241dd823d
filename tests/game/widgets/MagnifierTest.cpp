// The magnifier: what its lens shows on the screen, a second picture in the same texture, the
// round lens, and following a claimed touch.

#include <vector>

#include "CMagnifier.h"
#include "WidgetTestSupport.h"
#include "core/Touch.h"
#include "core/TouchDispatcher.h"
#include "scene/Layer.h"
#include "scene/RenderTexture.h"
#include "scene/Scene.h"

namespace {

using lumen::Vec2;

// The scene: 16-point cells, each of its own colour.
constexpr int kCell = 16;
Rgba cellColour(int x, int y) {
  const int cx = x / kCell, cy = y / kCell;
  return {static_cast<uint8_t>(cx * 4), static_cast<uint8_t>(cy * 5),
          static_cast<uint8_t>(((cx + cy) % 2) ? 255 : 96), 255};
}

class MagnifierTest : public OffscreenWidgetTest {
 protected:
  void SetUp() override {
    OffscreenWidgetTest::SetUp();
    if (IsSkipped()) return;
    // Picture rows run top down; the scene's y runs up.
    lumen::Sprite* picture = lumen::Sprite::createWithTexture(
        pictureOf(1024, 768, [](int x, int y) { return cellColour(x, 767 - y); }));
    picture->setPosition(512, 384);
    parent = lumen::Layer::create();
    parent->addChild(picture);
    magnifier = CMagnifier::create();
    magnifier->setSize(lumen::Size(200, 200));
    magnifier->setScaleFactor(2);
    parent->addChild(magnifier.get());
  }

  lumen::RefPtr<lumen::Layer> parent;
  lumen::RefPtr<CMagnifier> magnifier;
};

// The centre of cell (x, y) holds point p: lens points 2d away from a centre show d away.
constexpr Vec2 kFinger(25 * kCell + 8, 18 * kCell + 8);

TEST_F(MagnifierTest, AFactorOfTwoShowsTheHundredPointRegionAroundTheFingerAcrossTheLens) {
  const lumen::Rect region = magnifier->rectFromCoordinates(kFinger);
  EXPECT_EQ(region, lumen::Rect(kFinger.x - 50, kFinger.y - 50, 100, 100));

  magnifier->initWithCurrentScreen();
  magnifier->showAt(kFinger);
  EXPECT_EQ(magnifier->getBoundingBox(), lumen::Rect(kFinger.x - 100, kFinger.y - 100, 200, 200));
  const std::vector<uint8_t> screen = frame(parent.get());
  for (int m = -3; m <= 3; ++m)
    for (int n = -3; n <= 3; ++n) {
      const Vec2 d(m * kCell, n * kCell);
      const Vec2 shown = kFinger + d * 2;
      EXPECT_EQ(screenAt(screen, shown.x, shown.y), cellColour(kFinger.x + d.x, kFinger.y + d.y))
          << "d = " << d.x << "," << d.y;
    }
  // Beyond the lens the scene is itself.
  for (Vec2 outside : {kFinger + Vec2(104, 0), kFinger + Vec2(0, -104), Vec2(20, 20)})
    EXPECT_EQ(screenAt(screen, outside.x, outside.y), cellColour(outside.x, outside.y));
}

TEST_F(MagnifierTest, ASecondPictureReusesTheTextureShowsTheNewSceneAndLeavesTheLensOut) {
  magnifier->initWithCurrentScreen();
  magnifier->showAt(kFinger);
  lumen::RenderTexture* snapshot = magnifier->getSnapshot();
  lumen::Texture2D* texture = magnifier->getTexture();
  ASSERT_NE(snapshot, nullptr);
  ASSERT_EQ(texture, snapshot->getTexture());

  // A white block lands 30 points right of the finger, under the lens.
  lumen::Sprite* block = lumen::Sprite::createWithTexture(pictureOf(16, 16, [](int, int) {
    return Rgba{255, 255, 255, 255};
  }));
  block->setScale(4);
  block->setPosition(kFinger + Vec2(30, 0));
  parent->addChild(block);
  magnifier->initWithCurrentScreen();
  magnifier->showAt(kFinger);
  EXPECT_EQ(magnifier->getSnapshot(), snapshot);
  EXPECT_EQ(magnifier->getTexture(), texture);

  const std::vector<uint8_t> screen = frame(parent.get());
  EXPECT_EQ(screenAt(screen, kFinger.x + 60, kFinger.y), (Rgba{255, 255, 255, 255}));
  // Where the old lens was drawn the picture holds the scene, not the lens's view (which showed the
  // scene 40 points nearer the finger there).
  std::vector<uint8_t> picture;
  ASSERT_TRUE(snapshot->readPixels(picture));
  const Vec2 p = kFinger + Vec2(80, 8);
  EXPECT_EQ(pixelAt(picture, 1024, p.x, p.y), cellColour(p.x, p.y));
}

TEST_F(MagnifierTest, ARoundLensShowsTheSceneItselfOutsideItsDisc) {
  struct Case {
    bool round;
    bool cornerMagnified;
  };
  // (88, 88) from the centre lies inside the 200-point square but outside its inscribed disc.
  const Vec2 corner = kFinger + Vec2(88, 88);
  const Rgba magnified = cellColour(kFinger.x + 44, kFinger.y + 44);
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    magnifier->setRound(c.round);
    magnifier->initWithCurrentScreen();
    magnifier->showAt(kFinger);
    const std::vector<uint8_t> screen = frame(parent.get());
    EXPECT_EQ(screenAt(screen, corner.x, corner.y),
              c.cornerMagnified ? magnified : cellColour(corner.x, corner.y))
        << "round " << c.round;
    const Vec2 inside = kFinger + Vec2(64, -32);
    EXPECT_EQ(screenAt(screen, inside.x, inside.y), cellColour(kFinger.x + 32, kFinger.y - 16))
        << "round " << c.round;
  }
}

TEST(MagnifierTouchTest, ATouchIsClaimedAndTheLensFollowsIt) {
  auto& director = lumen::Director::getInstance();
  director.reset();
  lumen::Scene* scene = lumen::Scene::create();
  director.runWithScene(scene);
  CMagnifier* magnifier = CMagnifier::create();
  magnifier->setSize(lumen::Size(120, 80));
  magnifier->setScaleFactor(4);
  scene->addChild(magnifier);
  director.getTouchDispatcher()->addTargetedDelegate(magnifier, 0, true);

  struct Step {
    lumen::TouchPhase phase;
    Vec2 at;
  };
  for (const Step s :
       {Step{lumen::TouchPhase::Began, Vec2(300, 200)}, Step{lumen::TouchPhase::Moved, Vec2(320, 260)},
        Step{lumen::TouchPhase::Moved, Vec2(10, 700)}}) {
    director.queueTouch(s.phase, 0, director.convertToUI(s.at));
    director.stepFrame(1.0f / 60);
    EXPECT_EQ(magnifier->getPosition(), s.at);
    EXPECT_EQ(magnifier->getTextureRect(), lumen::Rect(s.at.x - 15, s.at.y - 10, 30, 20));
  }
  director.getTouchDispatcher()->removeDelegate(magnifier);
  director.reset();
}

}  // namespace
