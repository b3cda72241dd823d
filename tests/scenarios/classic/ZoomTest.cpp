// The zoom of the play area: a pinch zooms about the point between the fingers and its touches
// end as nothing, a zoomed tap finds what lies under it, the zoomed view pans within the scene, and
// at 1x the scene's drag is as it always was.

#include <cmath>

#include "ClassicTestSupport.h"
#include "LevelPause.h"
#include "core/Touch.h"
#include "scene/ParticleSystem.h"

namespace {

using lumen::Vec2;

class ZoomTest : public ClassicTest {
 protected:
  // One phase of finger `id` at design point `at`, then one frame.
  void finger(lumen::TouchPhase phase, int id, Vec2 at) {
    auto& director = lumen::Director::getInstance();
    director.queueTouch(phase, id, director.convertToUI(at), lumen::TouchSource::Finger);
    driver->frames(1);
  }
  // Where the player sees the hidden object now.
  Vec2 seen(int object) { return screenPointOf(object); }
};

TEST_F(ZoomTest, APinchZoomsAboutItsMidpointAndItsTouchesEndAsNeitherTapNorPress) {
  // Fingers that start on an object, a power button or the pause button: the pinch zooms, and its
  // ends find nothing, use no power and open no popup.
  enum class Start { Object, Power, Pause };
  for (Start start : {Start::Object, Start::Power, Start::Pause}) {
    MainPlayarea* area = this->start(21);
    driver->wait(1.1);
    const int n = idleAskedObject();
    ASSERT_NE(n, 0);
    const Vec2 a = start == Start::Object ? seen(n) : start == Start::Power ? Vec2(50, 214) : Vec2(980, 743);
    const Vec2 b = a + Vec2(start == Start::Pause ? -60 : 60, 0);
    const Vec2 middle = (a + b) * 0.5f;
    finger(lumen::TouchPhase::Began, 1, a);
    finger(lumen::TouchPhase::Began, 2, b);
    // Twice the distance: twice the zoom, at once, the scene point between the fingers kept there.
    const Vec2 sceneMiddle = area->zoomNode()->convertToNodeSpace(middle);
    finger(lumen::TouchPhase::Moved, 2, a + (b - a) * 2);
    finger(lumen::TouchPhase::Moved, 1, a - (b - a) * 0.0f);
    EXPECT_NEAR(area->viewZoom(), 2, 1e-3) << static_cast<int>(start);
    const Vec2 newMiddle = (a + a + (b - a) * 2) * 0.5f;
    const Vec2 held = area->zoomNode()->convertToWorldSpace(sceneMiddle);
    if (start == Start::Object) {
      EXPECT_NEAR(held.x, newMiddle.x, 0.5);
      EXPECT_NEAR(held.y, newMiddle.y, 0.5);
    }
    finger(lumen::TouchPhase::Ended, 1, a);
    finger(lumen::TouchPhase::Ended, 2, a + (b - a) * 2);
    driver->frames(2);
    EXPECT_EQ(area->getFoundCount(), 0) << static_cast<int>(start);
    EXPECT_EQ(gameConfig::getPowerValue(1), 2) << static_cast<int>(start);
    EXPECT_FALSE(area->isPowerRunning());
    EXPECT_EQ(findChild<LevelPause>(area), nullptr) << static_cast<int>(start);
    // Back at 1x, the next single touch is a tap again.
    driver->zoom(0.1f, 512, 384);
    driver->wait(0.8);
    const Vec2 p = seen(n);
    driver->tap(p.x, p.y);
    EXPECT_EQ(area->getFoundCount(), 1) << static_cast<int>(start);
  }
}

TEST_F(ZoomTest, ASecondFingerThatTapsWhileTheFirstRestsFindsAsATapDoes) {
  MainPlayarea* area = start(21);
  driver->wait(1.1);
  const int n = idleAskedObject();
  ASSERT_NE(n, 0);
  finger(lumen::TouchPhase::Began, 1, Vec2(900, 100));
  finger(lumen::TouchPhase::Began, 2, seen(n));
  finger(lumen::TouchPhase::Moved, 2, seen(n) + Vec2(3, 2));
  finger(lumen::TouchPhase::Ended, 2, seen(n) + Vec2(3, 2));
  EXPECT_EQ(area->getFoundCount(), 1);
  EXPECT_FLOAT_EQ(area->viewZoom(), 1);
  finger(lumen::TouchPhase::Ended, 1, Vec2(900, 100));
}

TEST_F(ZoomTest, AZoomedTapFindsTheObjectUnderItAndItsCoinStartsUnderTheFinger) {
  MainPlayarea* area = start(21);
  driver->wait(1.1);
  const int n = idleAskedObject();
  ASSERT_NE(n, 0);
  const Vec2 before = seen(n);
  // Zoomed 2x about a pivot 150 away from the object, towards the centre: the object stands 150
  // further out, where a tap at 1x would have found nothing.
  const Vec2 pivot = before + Vec2(before.x < 600 ? 150 : -150, before.y < 400 ? 150 : -150);
  driver->zoom(2, pivot.x, pivot.y);
  driver->wait(0.8);
  EXPECT_FLOAT_EQ(area->viewZoom(), 2);
  const Vec2 now = seen(n);
  EXPECT_NEAR(now.distance(before), std::sqrt(2.0f) * 150, 1);
  // The HUD does not zoom.
  EXPECT_FLOAT_EQ(area->hud()->getScale(), 1);
  driver->tap(now.x + 40, now.y + 40);  // inside the object's 64 x 64 area, zoomed to 128 x 128
  EXPECT_EQ(area->getFoundCount(), 1);
  lumen::ParticleSystem* coin = nullptr;
  for (lumen::Node* node : area->hud()->getChildren())
    if (auto* particle = dynamic_cast<lumen::ParticleSystem*>(node); particle && node->getZOrder() == 15)
      coin = particle;
  ASSERT_NE(coin, nullptr);
  // One frame of its flight has passed since the tap.
  EXPECT_NEAR(coin->getPositionX(), now.x + 40, 25);
  EXPECT_NEAR(coin->getPositionY(), now.y + 40, 25);
}

TEST_F(ZoomTest, AZoomedAutomaticFindFliesItsCoinFromWhereTheObjectIsSeen) {
  MainPlayarea* area = start(21);
  driver->wait(1.1);
  const int first = objectOfEntry(1);
  driver->zoom(2, 400, 300);
  driver->wait(0.8);
  const Vec2 seenAt = seen(first);
  const Vec2 atOneX = area->zoomNode()->convertToNodeSpace(seenAt);
  ASSERT_GT(seenAt.distance(atOneX), 100);
  tapPower(5);
  ASSERT_TRUE(area->isFound(first));
  lumen::ParticleSystem* coin = nullptr;
  for (lumen::Node* node : area->hud()->getChildren())
    if (auto* particle = dynamic_cast<lumen::ParticleSystem*>(node); particle && node->getZOrder() == 15)
      coin = particle;
  ASSERT_NE(coin, nullptr);
  EXPECT_LT(coin->getPosition().distance(seenAt), 25);
}

TEST_F(ZoomTest, TheZoomedViewPansWithinTheSceneAndAtOneXTheDragIsAsBefore) {
  MainPlayarea* area = start(21);
  driver->wait(1.1);
  // The wheel and the keys step the zoom, eased, and never past 3x.
  for (int i = 0; i < 8; ++i) driver->zoom(1.5f, 512, 384);
  driver->frames(2);
  EXPECT_GT(area->viewZoom(), 1);
  EXPECT_LT(area->viewZoom(), 3);
  driver->wait(1);
  EXPECT_FLOAT_EQ(area->viewZoom(), SceneDrag::kMaxZoom);

  // Zoomed, a drag pans the view both ways, held to the scene; the scene layer itself stays.
  for (int i = 0; i < 2; ++i) driver->drag(300, 300, 900, 700, 0.3);
  lumen::Rect view = area->visibleView();
  EXPECT_FLOAT_EQ(view.origin.x, 0);
  EXPECT_FLOAT_EQ(view.origin.y, 0);
  EXPECT_FLOAT_EQ(view.size.width, 1024 / 3.0f);
  for (int i = 0; i < 5; ++i) driver->drag(900, 700, 300, 300, 0.3);
  view = area->visibleView();
  EXPECT_NEAR(view.getMaxX(), 1024, 1e-3);
  EXPECT_NEAR(view.getMaxY(), 768, 1e-3);
  EXPECT_EQ(area->objectLayer()->getPosition(), Vec2(0, 0));

  // Back at 1x the zoom node stands at the origin unscaled, and the drag is the vertical drag of
  // the scene layer with its old limits.
  lumen::Director::getInstance().queueKey('-', true);
  driver->frames(1);
  for (int i = 0; i < 6; ++i) driver->zoom(0.5f, 100, 700);
  driver->wait(1);
  EXPECT_FLOAT_EQ(area->viewZoom(), 1);
  EXPECT_EQ(area->zoomNode()->getPosition(), Vec2(0, 0));
  driver->drag(600, 300, 650, 500, 0.3);
  EXPECT_EQ(area->objectLayer()->getPosition(), Vec2(0, 45));
  driver->drag(600, 500, 600, 300, 0.3);
  EXPECT_EQ(area->objectLayer()->getPosition(), Vec2(0, -41));
  EXPECT_EQ(area->zoomNode()->getPosition(), Vec2(0, 0));
}

TEST_F(ZoomTest, NoZoomUnderAPopup) {
  MainPlayarea* area = start(21);
  driver->wait(1.1);
  tapPause();
  driver->zoom(2, 512, 384);
  lumen::Director::getInstance().queueKey('+', true);
  driver->wait(0.5);
  EXPECT_FLOAT_EQ(area->viewZoom(), 1);
}

}  // namespace
