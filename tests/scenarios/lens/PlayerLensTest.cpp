// The player's lens on the shipped content: it opens where the driver or the player asks, follows
// the pointer, changes nothing in the game, retakes its picture only when the scene changed, gives
// way to popups, and on the screen magnifies the scene under an unchanged HUD.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "CMagnifier.h"
#include "GridPlayarea.h"
#include "HUDLayer.h"
#include "MainPlayarea.h"
#include "PlayerLens.h"
#include "ScenarioSupport.h"
#include "core/DeviceInputDispatcher.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "render/ImageWriter.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace {

using lumen::Vec2;

PlayareaFrame* area() {
  return runningPlayarea<PlayareaFrame>();
}
// The lens node in the running play area's scene layer, or null when it is not shown.
CMagnifier* lensNode() {
  return area() ? findChild<CMagnifier>(area()->objectLayer()) : nullptr;
}
Vec2 centreOf(const lumen::Rect& r) {
  return Vec2(r.getMidX(), r.getMidY());
}

class LensTest : public ScenarioTest {
 protected:
  LensTest() : ScenarioTest("lens") {}
  void SetUp() override {
    ScenarioTest::SetUp();
    if (HasFatalFailure()) return;
    launchGame(contentDirs, 2468);
  }
  // Content folders in front of the generated content.
  std::vector<std::string> contentDirs;

  // Opens level `level` of case 1 with no tutorial or help card.
  PlayareaFrame* start(int level) {
    for (const char* key :
         {StoreKey::kPlayAreaHelpGrid, StoreKey::kPlayAreaHelpName, StoreKey::kPlayAreaHelpNumber})
      store().setBoolForKey(key, false);
    store().setBoolForKey(StoreKey::kHelpLayerFirstTime, true);
    currentBunch = 1;
    currentLevel = level;
    lumen::Director::getInstance().replaceScene(PlayareaFrame::sceneForLevel(level));
    driver->frames(2);
    return area();
  }
  // A point of the scene layer where the player sees it.
  Vec2 onScreen(lumen::Node* node) { return area()->objectLayer()->convertToWorldSpace(node->getPosition()); }
  int pictures() { return area()->playerLens()->picturesTaken(); }
};

TEST_F(LensTest, EveryPlayAreaShowsTheLensOnlyWhileItIsAskedFor) {
  for (int level = 1; level <= 5; ++level) {
    ASSERT_NE(start(level), nullptr) << "level " << level;
    EXPECT_EQ(lensNode(), nullptr) << "level " << level;
    driver->lens(600, 400);
    CMagnifier* lens = lensNode();
    ASSERT_NE(lens, nullptr) << "level " << level;
    EXPECT_EQ(lens->getZOrder(), PlayerLens::kLensZ);
    EXPECT_EQ(lens->getSize(), lumen::Size(240, 240));
    EXPECT_EQ(lens->getScaleFactor(), 2);
    EXPECT_TRUE(lens->isRound());
    EXPECT_EQ(lens->getWorldBoundingBox(), lumen::Rect(480, 280, 240, 240)) << "level " << level;
    driver->lens(300, 250);  // moves it
    EXPECT_EQ(centreOf(lensNode()->getWorldBoundingBox()), Vec2(300, 250)) << "level " << level;
    driver->lensOff();
    EXPECT_EQ(lensNode(), nullptr) << "level " << level;
  }
}

TEST_F(LensTest, TheLensFindsNothingAndLeavesTheClockStoreAndTouchesAlone) {
  MainPlayarea* classic = dynamic_cast<MainPlayarea*>(start(1));
  ASSERT_NE(classic, nullptr);
  driver->wait(2);  // the first clients walk in
  const int object = idleAskedObjectIn(classic);
  ASSERT_NE(object, 0);
  const Vec2 spot = onScreen(classic->objectLayer()->getChildByTag(object));
  const int seconds = classic->hud()->secondsLeft;
  const lumen::Json before = driver->store();

  driver->lens(spot.x, spot.y);
  driver->wait(3);
  driver->lens(spot.x + 5, spot.y - 5);
  driver->lensOff();
  EXPECT_EQ(classic->getFoundCount(), 0);
  EXPECT_EQ(classic->hud()->secondsLeft, seconds - 3);
  EXPECT_EQ(driver->store().dump(), before.dump());

  // With the lens open a tap on the object still finds it.
  driver->lens(spot.x, spot.y);
  driver->tap(spot.x, spot.y);
  EXPECT_EQ(classic->getFoundCount(), 1);
  EXPECT_NE(lensNode(), nullptr);
}

TEST_F(LensTest, AFingerHeldStillShowsTheLensAboveItAndItsLiftIsTheTapItWouldHaveBeen) {
  // A finger (not the mouse) held 0.35 s on the scene without moving 10 points shows the lens above
  // it, magnifying what lies under the finger; moves then move only the lens; the lift ends it and,
  // without a long move, is a tap.
  struct Press {
    const char* what;
    lumen::TouchSource source;
    bool onHud;
    Vec2 earlyMove;  // before the long press is due
    Vec2 lateMove;   // while the lens shows
    bool lens;
    bool finds;
  };
  const Press presses[] = {
      {"held still", lumen::TouchSource::Finger, false, {}, {}, true, true},
      {"lens moved about", lumen::TouchSource::Finger, false, {}, {40, 30}, true, false},
      {"lens moved a little", lumen::TouchSource::Finger, false, {}, {4, 3}, true, true},
      {"moved before it was due", lumen::TouchSource::Finger, false, {15, 0}, {}, false, false},
      {"the mouse", lumen::TouchSource::Mouse, false, {}, {}, false, true},
      {"on the HUD", lumen::TouchSource::Finger, true, {}, {}, false, false},
  };
  for (const Press& press : presses) {
    MainPlayarea* classic = dynamic_cast<MainPlayarea*>(start(1));
    ASSERT_NE(classic, nullptr);
    driver->wait(2);
    const int object = idleAskedObjectIn(classic);
    ASSERT_NE(object, 0);
    const Vec2 spot = press.onHud ? Vec2(124, 741) : onScreen(classic->objectLayer()->getChildByTag(object));
    auto& director = lumen::Director::getInstance();
    const auto phase = [&](lumen::TouchPhase p, Vec2 at) {
      director.queueTouch(p, 1, director.convertToUI(at), press.source);
      driver->frames(1);
    };
    phase(lumen::TouchPhase::Began, spot);
    phase(lumen::TouchPhase::Moved, spot + press.earlyMove);
    driver->wait(0.3);
    EXPECT_EQ(lensNode(), nullptr) << press.what;
    driver->wait(0.1);
    ASSERT_EQ(lensNode() != nullptr, press.lens) << press.what;
    const float sceneY = classic->objectLayer()->getPositionY();
    if (press.lens) {
      const Vec2 centre = centreOf(lensNode()->getWorldBoundingBox());
      EXPECT_NEAR(centre.x, spot.x, 0.5) << press.what;
      EXPECT_NEAR(std::fabs(centre.y - spot.y), PlayareaFrame::kFingerLensLift, 0.5) << press.what;
      EXPECT_EQ(centreOf(lensNode()->getTextureRect()), spot) << press.what;
      phase(lumen::TouchPhase::Moved, spot + press.lateMove);
      EXPECT_NEAR(centreOf(lensNode()->getWorldBoundingBox()).x, spot.x + press.lateMove.x, 0.5)
          << press.what;
      EXPECT_EQ(classic->objectLayer()->getPositionY(), sceneY) << press.what;
    }
    const Vec2 end = spot + press.earlyMove + press.lateMove;
    phase(lumen::TouchPhase::Ended, end);
    EXPECT_EQ(lensNode(), nullptr) << press.what;
    EXPECT_EQ(classic->getFoundCount(), press.finds ? 1 : 0) << press.what;
  }
}

TEST_F(LensTest, AFingersLensBesideTheFindPanelStandsClearOfIt) {
  MainPlayarea* classic = dynamic_cast<MainPlayarea*>(start(1));
  ASSERT_NE(classic, nullptr);
  driver->wait(2);
  auto& director = lumen::Director::getInstance();
  const Vec2 spot(262, 300);  // on the scene, just right of the panel
  ASSERT_FALSE(classic->hud()->covers(spot));
  director.queueTouch(lumen::TouchPhase::Began, 1, director.convertToUI(spot), lumen::TouchSource::Finger);
  driver->wait(0.5);
  ASSERT_NE(lensNode(), nullptr);
  const lumen::Rect box = lensNode()->getWorldBoundingBox();
  EXPECT_FALSE(classic->hud()->covers(Vec2(box.getMinX(), box.getMidY())));
  EXPECT_LT(box.getMinX(), spot.x) << "it stays beside the finger";
  EXPECT_EQ(centreOf(lensNode()->getTextureRect()), spot) << "it magnifies what is under the finger";
  director.queueTouch(lumen::TouchPhase::Ended, 1, director.convertToUI(spot), lumen::TouchSource::Finger);
  driver->frames(1);
  EXPECT_EQ(lensNode(), nullptr);
}

TEST_F(LensTest, InAZoomedViewTheLensKeepsItsSizeAndMagnifiesTwiceWhatTheScreenShows) {
  MainPlayarea* classic = dynamic_cast<MainPlayarea*>(start(1));
  ASSERT_NE(classic, nullptr);
  driver->zoom(2, 600, 400);
  driver->wait(1);
  ASSERT_FLOAT_EQ(classic->viewZoom(), 2);
  driver->lens(600, 400);
  CMagnifier* lens = lensNode();
  ASSERT_NE(lens, nullptr);
  EXPECT_EQ(lens->getWorldBoundingBox(), lumen::Rect(480, 280, 240, 240));
  // 240 points of lens over 60 points of the 1x scene: twice the 2x view.
  EXPECT_EQ(lens->getTextureRect().size, lumen::Size(60, 60));
  EXPECT_EQ(centreOf(lens->getTextureRect()), classic->zoomNode()->convertToNodeSpace(Vec2(600, 400)));
  driver->lensOff();
}

TEST_F(LensTest, ThePictureIsRetakenOnlyWhenTheSceneChanged) {
  MainPlayarea* classic = dynamic_cast<MainPlayarea*>(start(1));
  ASSERT_NE(classic, nullptr);
  ASSERT_NE(classic->ambientSprite1(), nullptr);  // case 1's bird keeps flapping
  driver->wait(2);
  driver->lens(600, 400);
  EXPECT_EQ(pictures(), 1);
  driver->wait(2);
  EXPECT_EQ(pictures(), 1);

  // Dragging the scene: new pictures, and the lens stays where the pointer is, over the moved scene.
  const float sceneY = classic->objectLayer()->getPositionY();
  driver->drag(700, 300, 700, 330, 0.25);
  ASSERT_NE(classic->objectLayer()->getPositionY(), sceneY);
  EXPECT_GT(pictures(), 1);
  EXPECT_EQ(centreOf(lensNode()->getWorldBoundingBox()), Vec2(600, 400));
  const lumen::Rect shown = lensNode()->getTextureRect();
  EXPECT_EQ(centreOf(shown), Vec2(600, 400));  // the picture is of the play area as it is now
  int settled = pictures();
  driver->wait(1);
  EXPECT_EQ(pictures(), settled);

  // A find: pictures while the object fades and its client changes, then none.
  const int object = idleAskedObjectIn(classic);
  ASSERT_NE(object, 0);
  const Vec2 spot = onScreen(classic->objectLayer()->getChildByTag(object));
  driver->tap(spot.x, spot.y);
  ASSERT_EQ(classic->getFoundCount(), 1);
  driver->wait(3);
  EXPECT_GT(pictures(), settled);
  settled = pictures();
  driver->wait(1);
  EXPECT_EQ(pictures(), settled);
}

TEST_F(LensTest, MovingTheGridWindowRetakesThePicture) {
  auto* grid = dynamic_cast<GridPlayarea*>(start(2));
  ASSERT_NE(grid, nullptr);
  driver->lens(300, 300);
  driver->wait(1);
  EXPECT_EQ(pictures(), 1);
  const Vec2 window = onScreen(grid->findArea());
  driver->drag(window.x, window.y, window.x + 150, window.y - 60, 0.25);
  ASSERT_NE(onScreen(grid->findArea()), window);
  EXPECT_GT(pictures(), 1);
}

TEST_F(LensTest, APopupClosesTheLensAndKeepsItClosed) {
  PlayareaFrame* classic = start(1);
  ASSERT_NE(classic, nullptr);
  driver->wait(1.1);
  driver->lens(600, 400);
  ASSERT_NE(lensNode(), nullptr);
  const Vec2 pause = classic->hud()->convertToWorldSpace(classic->hud()->pauseButton->getPosition());
  driver->tap(pause.x, pause.y);
  ASSERT_TRUE(classic->hasModalPopup());
  driver->frames(1);
  EXPECT_EQ(lensNode(), nullptr);
  driver->lens(500, 300);
  EXPECT_EQ(lensNode(), nullptr);

  driver->wait(1.1);
  driver->back();
  ASSERT_FALSE(classic->hasModalPopup());
  driver->lens(500, 300);
  EXPECT_NE(lensNode(), nullptr);
}

TEST_F(LensTest, TheZKeyHoldsTheLensAtThePointerAsTheRightButtonDoes) {
  ASSERT_NE(start(1), nullptr);
  auto& director = lumen::Director::getInstance();
  auto pointer = [&](float x, float y) { director.queuePointerMoved(director.convertToUI({x, y})); };
  pointer(400, 300);
  driver->frames(1);
  EXPECT_EQ(lensNode(), nullptr);  // moving alone opens nothing
  director.queueKey('x', true);
  driver->frames(1);
  EXPECT_EQ(lensNode(), nullptr);
  director.queueKey(PlayerLens::kLensKey, true);
  driver->frames(1);
  ASSERT_NE(lensNode(), nullptr);
  EXPECT_EQ(centreOf(lensNode()->getWorldBoundingBox()), Vec2(400, 300));
  pointer(650, 500);
  driver->frames(1);
  EXPECT_EQ(centreOf(lensNode()->getWorldBoundingBox()), Vec2(650, 500));

  // Both held: letting go of one keeps the lens.
  driver->lens(650, 500);
  director.queueKey(PlayerLens::kLensKey, false);
  driver->frames(1);
  EXPECT_NE(lensNode(), nullptr);
  driver->lensOff();
  EXPECT_EQ(lensNode(), nullptr);

  // Leaving the play area forgets what was held.
  director.queueKey(PlayerLens::kLensKey, true);
  driver->frames(1);
  ASSERT_NE(lensNode(), nullptr);
  ASSERT_NE(start(1), nullptr);
  EXPECT_EQ(lensNode(), nullptr);
  pointer(500, 500);
  driver->frames(1);
  EXPECT_EQ(lensNode(), nullptr);
}

// On the offscreen context: the lens magnifies the scene and leaves the HUD's panels as they are.
class LensPixelTest : public LensTest {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    LensTest::SetUp();
    if (HasFatalFailure()) return;
    std::string reason;
    graphics = lumen::OffscreenGraphics::create(1024, 768, &reason);
    if (!graphics) GTEST_SKIP() << "no offscreen GL ES context on this machine: " << reason;
  }
  void TearDown() override {
    LensTest::TearDown();
    graphics.reset();
  }
  std::vector<uint8_t> screen() {
    int w = 0, h = 0;
    std::vector<uint8_t> topDown = graphics->renderer().readScreenPixels(&w, &h);
    return topDown;
  }
  // The colour of design point p (y up) on a screen read top row first.
  static const uint8_t* at(const std::vector<uint8_t>& topDown, Vec2 p) {
    return &topDown[((767 - static_cast<size_t>(p.y)) * 1024 + static_cast<size_t>(p.x)) * 4];
  }
  // Sum of absolute colour differences between `a` at the points `inA(q)` and `b` at `inB(q)`, for
  // q on a 12 x 12 grid of points from `from`.
  template <class MapA, class MapB>
  static long difference(const std::vector<uint8_t>& a, MapA inA, const std::vector<uint8_t>& b, MapB inB,
                         Vec2 from) {
    long sum = 0;
    for (int dy = 0; dy < 12; ++dy)
      for (int dx = 0; dx < 12; ++dx) {
        const Vec2 q = from + Vec2(dx, dy);
        const uint8_t* pa = at(a, inA(q));
        const uint8_t* pb = at(b, inB(q));
        for (int c = 0; c < 3; ++c) sum += std::abs(static_cast<int>(pa[c]) - static_cast<int>(pb[c]));
      }
    return sum;
  }
  std::unique_ptr<lumen::OffscreenGraphics> graphics;
};

TEST_F(LensPixelTest, TheSceneIsMagnifiedUnderTheLensAndThePanelsStayAsTheyAre) {
  PlayareaFrame* classic = start(1);
  ASSERT_NE(classic, nullptr);
  driver->wait(2);
  const std::vector<uint8_t> before = screen();
  // The lens reaches under the client panel on the left (which ends at x 235).
  const Vec2 centre(300, 420);
  driver->lens(centre.x, centre.y);
  driver->frames(1);
  const std::vector<uint8_t> after = screen();
  if (const char* file = std::getenv("QB_LENS_SCREENSHOT")) {
    std::string error;
    EXPECT_TRUE(graphics->screenshot(file, &error)) << error;
  }

  // What was at q now shows at centre + 2 (q - centre); it matches far better than what was there.
  const auto magnified = [centre](Vec2 q) { return centre + (q - centre) * 2; };
  const auto same = [](Vec2 q) { return q; };
  for (Vec2 from : {centre + Vec2(10, -30), centre + Vec2(20, 20)}) {
    const long lens = difference(after, magnified, before, same, from);
    const long unchanged = difference(after, magnified, before, magnified, from);
    EXPECT_LT(lens * 4, unchanged) << from.x << "," << from.y;
  }
  // The client panel's pixels over the lens's left part are untouched.
  EXPECT_EQ(difference(after, same, before, same, Vec2(196, 376)), 0);
}

// The lens over a scene whose background has a 2x picture of single-texel detail (a checker):
// the 1x screen cannot show it, the lens shows it texel for pixel.
class LensDetailTest : public LensPixelTest {
 protected:
  void SetUp() override {
    detail_ = std::filesystem::temp_directory_path() / ("qb_lens_detail_" + std::to_string(::getpid()));
    std::filesystem::create_directories(detail_ / "2x");
    const std::string background = "View1_Background.png";
    auto size = lumen::readImageFileSize(std::string(QB_CONTENT_DIR) + "/" + background);
    ASSERT_TRUE(size);
    const int w = size->width * 2, h = size->height * 2;
    std::vector<uint8_t> checker(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) checker[(static_cast<size_t>(y) * w + x) * 4 + c] = (x + y) % 2 ? 255 : 0;
    ASSERT_TRUE(lumen::writePng((detail_ / "2x" / background).string(), checker, w, h));
    contentDirs = {detail_.string()};
    LensPixelTest::SetUp();
  }
  void TearDown() override {
    LensPixelTest::TearDown();
    std::filesystem::remove_all(detail_);
  }
  // The mean difference of neighbouring pixels' red across the square of `side` points around
  // `centre`: about 255 for a checker shown texel for pixel, near 0 for a smooth picture.
  static double detail(const std::vector<uint8_t>& topDown, Vec2 centre, int side) {
    double sum = 0;
    int n = 0;
    for (int dy = -side / 2; dy < side / 2; ++dy)
      for (int dx = -side / 2; dx < side / 2; ++dx) {
        const Vec2 p = centre + Vec2(static_cast<float>(dx), static_cast<float>(dy));
        sum +=
            std::abs(static_cast<int>(at(topDown, p)[0]) - static_cast<int>(at(topDown, p + Vec2(1, 0))[0]));
        ++n;
      }
    return sum / n;
  }

 private:
  std::filesystem::path detail_;
};

TEST_F(LensDetailTest, TheLensShowsTheTwiceResolutionDetailTheScreenDoesNot) {
  ASSERT_NE(start(1), nullptr);
  lumen::Texture2D* background = lumen::TextureCache::getInstance().textureForKey("View1_Background.png");
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->getTexelsPerPoint(), 1);  // at the design size the 1x set only
  driver->wait(1);
  const Vec2 centre(600, 450);
  const double screenDetail = detail(screen(), centre, 60);

  driver->lens(centre.x, centre.y);
  driver->frames(1);
  EXPECT_EQ(lumen::Director::getInstance().getContentScale(), 2);
  EXPECT_EQ(lumen::TextureCache::getInstance().textureForKey("View1_Background.png"), background);
  EXPECT_EQ(background->getTexelsPerPoint(), 2);
  ASSERT_NE(lensNode(), nullptr);
  ASSERT_NE(lensNode()->getSnapshot(), nullptr);
  EXPECT_EQ(lensNode()->getSnapshot()->getPixelsWide(), 2048);
  // Its sizes stay in points: the lens covers 240 points on the screen.
  EXPECT_EQ(lensNode()->getWorldBoundingBox(), lumen::Rect(480, 330, 240, 240));
  const double lensDetail = detail(screen(), centre, 60);
  EXPECT_GT(lensDetail, 100) << "screen " << screenDetail;
  EXPECT_LT(screenDetail * 4, lensDetail);

  driver->lensOff();
  EXPECT_EQ(lumen::Director::getInstance().getContentScale(), 1);
  EXPECT_EQ(background->getTexelsPerPoint(), 1);
}

}  // namespace
