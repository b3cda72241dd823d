// The grid level: its layout, the window drag and its bounds, finds only inside the window, the
// mode's timings, its powers and the Back key under the pause popup.

#include <utility>

#include "AmbientAnimations.h"
#include "CaseFigure.h"
#include "GridTestSupport.h"
#include "LevelPause.h"
#include "LevelScreen.h"
#include "scene/ParticleSystem.h"
#include "scene/RenderTexture.h"

namespace {

using lumen::Vec2;

// Gives the child's index in its parent's list, which these tests read as drawing order. It is not
// the z value, so two nodes of equal z still differ. A node that is not in the list gives -1,
// below every real index.
int zOrderOf(lumen::Node* parent, lumen::Node* child) {
  for (size_t i = 0; i < parent->getChildren().size(); ++i)
    if (parent->getChildren()[i] == child) return static_cast<int>(i);
  return -1;
}

TEST_F(GridTest, BuildsTheSceneUnderACoverWithTheWindowInTheMiddle) {
  GridPlayarea* area = start(1);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(HUDLayerrGrid.get(), area->hud());
  EXPECT_EQ(ObjectToFind, 15);
  lumen::Node* layer = area->objectLayer();

  // No foreground overlay: the background, the 15 objects and the case figure are all at z 0.
  EXPECT_EQ(area->upperObject(), nullptr);
  ASSERT_NE(area->caseFigure(), nullptr);
  // The same point as the row for case 1 in the table of CaseFigureTable below.
  EXPECT_EQ(area->caseFigure()->getPosition(), Vec2(495, 249));
  EXPECT_EQ(area->caseFigure()->getZOrder(), 0);

  // The cover (z 5) draws over the figure; the ambient animations come after it, the grid last.
  ASSERT_NE(area->maskNode(), nullptr);
  EXPECT_EQ(area->maskNode()->getZOrder(), GridPlayarea::kCoverZ);
  EXPECT_EQ(area->maskNode()->getParent(), layer);
  EXPECT_GT(zOrderOf(layer, area->maskNode()), zOrderOf(layer, area->caseFigure()));
  ASSERT_NE(area->ambientSprite1(), nullptr);
  EXPECT_GT(zOrderOf(layer, area->ambientSprite1()), zOrderOf(layer, area->maskNode()));
  ASSERT_NE(area->gridOverlay(), nullptr);
  EXPECT_EQ(area->gridOverlay()->getZOrder(), GridPlayarea::kGridZ);
  EXPECT_FLOAT_EQ(area->gridOverlay()->getScaleY(), 1.2f);

  // The cover's sources are kept out of the scene; the mask node draws them.
  EXPECT_EQ(area->coverSource()->getParent(), nullptr);
  EXPECT_EQ(area->maskSprite()->getParent(), nullptr);
  EXPECT_EQ(area->maskNode()->maskSprite(), area->maskSprite());
  EXPECT_EQ(area->maskNode()->getObject(), area->coverSource());
  // The cover picture is placed by its middle, so half of 1024 x 768 makes it fill the screen
  // exactly.
  EXPECT_EQ(area->maskNode()->getMasked()->getPosition(), Vec2(512, 384));

  // Grab area three times the window, find area the window's own rectangle.
  EXPECT_FALSE(area->grabArea()->isVisible());
  EXPECT_FALSE(area->findArea()->isVisible());
  EXPECT_FLOAT_EQ(area->grabArea()->getBoundingBox().size.width,
                  3 * area->findArea()->getBoundingBox().size.width);
  // A find is judged by this rectangle, so it has to match the size of the mask picture that cuts
  // the visible hole.
  EXPECT_EQ(area->findArea()->getBoundingBox().size, area->maskSprite()->getContentSize());
  EXPECT_EQ(windowCentre(), Vec2(512, 384));
}

TEST_F(GridTest, ReportsItsScreenView) {
  // The view is reported while the level starts, so the variable has to be set before start() and
  // is dropped straight after it. Events from booting the game are taken out first and cannot add
  // to the count.
  setenv("QUILLBROOK_ANALYTICS_URL", "http://127.0.0.1:9/collect", 1);
  takeEvents("http");
  start(1);
  unsetenv("QUILLBROOK_ANALYTICS_URL");
  int views = 0;
  // Entries that carry a status are passed over. The closing & in the search text makes the screen
  // name match to its end, so a longer name with the same beginning does not count.
  for (const lumen::Json& e : takeEvents("http"))
    if (!e.has("status") && e["url"].asString().find("cd=Quillbrook_GridPlayarea&") != std::string::npos)
      ++views;
  EXPECT_EQ(views, 1);
}

TEST(CaseFigureTable, PointsByCaseAndTheCentreWithoutARow) {
  // Four cases with a point of their own, then 0, 11 and -4, which have no row and fall back to
  // the middle of the screen.
  const std::pair<int, Vec2> cases[] = {
      {1, {495, 249}}, {3, {886, 99}},   {8, {111, 197}},  {10, {1003, 340}},
      {0, {512, 384}}, {11, {512, 384}}, {-4, {512, 384}},
  };
  for (const auto& [bunch, point] : cases) EXPECT_EQ(CaseFigurePoint(bunch), point) << "case " << bunch;
  EXPECT_EQ(AddCaseFigure(nullptr, 1), nullptr);
}

TEST_F(GridTest, TapOutsideTheWindowFindsNothingAndTheSameTapInsideFinds) {
  GridPlayarea* area = start(1);
  const int object = idleAskedObject();
  ASSERT_NE(object, 0);
  const Vec2 p = hiddenObject(object)->getPosition();

  // Park the window at the corner farthest from the object.
  dragWindowTo(Vec2(p.x < 615 ? 920 : 310, p.y < 375 ? 676 : 75));
  // The park point is picked by halves: an object at (400, 500) sends the window to (920, 75).
  // This check makes sure that the tap below misses because of the window and not because of a bad
  // park point.
  ASSERT_FALSE(area->findArea()->getBoundingBox().containsPoint(p));
  driver->tap(p.x, p.y);
  EXPECT_EQ(area->getFoundCount(), 0);
  EXPECT_TRUE(hiddenObject(object)->isVisible());

  dragWindowTo(p);
  // The window centre is held to its bounds, so for an object near the screen edge it can stop
  // short of p. What the find needs is that the rectangle covers p, not that the two centres meet.
  ASSERT_TRUE(area->findArea()->getBoundingBox().containsPoint(p));
  driver->tap(p.x, p.y);
  EXPECT_EQ(area->getFoundCount(), 1);
  EXPECT_TRUE(area->isFound(object));
}

TEST_F(GridTest, TheWindowFollowsTheFingerWithinItsBounds) {
  GridPlayarea* area = start(1);
  // Grabbed 30 right of and 20 above the centre: the offset is kept inside the bounds.
  driver->down(542, 404);
  // Pressing at (542, 404) with the centre at (512, 384) fixes an offset of (30, 20), so the
  // finger at (630, 420) puts the centre at (600, 400). The mask rides 5 above that centre and the
  // grid 40 below it.
  driver->move(630, 420);
  EXPECT_EQ(windowCentre(), Vec2(600, 400));
  EXPECT_EQ(area->maskSprite()->getPosition(), Vec2(600, 405));
  EXPECT_EQ(area->gridOverlay()->getPosition(), Vec2(600, 360));
  EXPECT_EQ(area->grabArea()->getPosition(), Vec2(600, 400));

  // However far the finger goes, the centre stays in 310..920 x 75..676.
  const std::pair<Vec2, Vec2> table[] = {
      {{1023, 1}, {920, 75}}, {{0, 767}, {310, 676}}, {{1023, 767}, {920, 676}}, {{5, 2}, {310, 75}}};
  for (const auto& [finger, centre] : table) {
    // With the offset kept, the first move asks for a centre on the listed point and the second
    // for one 30 left and 20 below it. For (1023, 1) these are (1023, 1) and (993, -19), and both
    // are held to (920, 75).
    driver->move(finger.x + 30, finger.y + 20);
    driver->move(finger.x, finger.y);
    EXPECT_EQ(windowCentre(), centre) << finger.x << "," << finger.y;
    EXPECT_EQ(area->maskSprite()->getPosition(), centre + Vec2(0, 5));
  }
  driver->up(5, 2);
  EXPECT_FALSE(area->isGrabbing());
  // The scene itself never moves in this mode.
  EXPECT_EQ(area->objectLayer()->getPosition(), Vec2(0, 0));
}

TEST_F(GridTest, ADragStartingOutsideTheGrabAreaMovesNothing) {
  GridPlayarea* area = start(1);
  const lumen::Rect grab = area->grabArea()->getBoundingBox();
  ASSERT_FALSE(grab.containsPoint(Vec2(990, 400)));
  driver->drag(990, 400, 600, 200, 0.3);
  EXPECT_EQ(windowCentre(), Vec2(512, 384));
  // The mask starts level with the window centre. Its 5 upward shows up only once the window has
  // been moved, so an exact (512, 384) here also proves that no move was handled.
  EXPECT_EQ(area->maskSprite()->getPosition(), Vec2(512, 384));
  EXPECT_EQ(area->objectLayer()->getPosition(), Vec2(0, 0));
}

TEST_F(GridTest, ZoomedADragFromTheGrabAreaMovesTheWindowInSightAndOneFromElsewherePans) {
  GridPlayarea* area = start();
  driver->zoom(2, 512, 384);
  driver->wait(0.8);
  ASSERT_FLOAT_EQ(area->viewZoom(), 2);
  // From the window's centre, where it is seen, towards the right edge: the window follows the
  // finger and the view pans so the window stays inside the screen.
  const lumen::Vec2 seen = area->objectLayer()->convertToWorldSpace(windowCentre());
  const lumen::Rect before = area->visibleView();
  driver->drag(seen.x, seen.y, 1010, seen.y, 0.5);
  EXPECT_GT(windowCentre().x, 512 + 100);
  EXPECT_GT(area->visibleView().origin.x, before.origin.x);
  const lumen::Vec2 after = area->objectLayer()->convertToWorldSpace(windowCentre());
  EXPECT_LE(after.x, 1024 - 150);

  // Begun away from the window's grab area (three times the window), a drag pans the view and
  // leaves the window where it is.
  area = start();
  dragWindowTo(lumen::Vec2(310, 75));
  driver->zoom(2, 1000, 700);
  driver->wait(0.8);
  const lumen::Vec2 window = windowCentre();
  ASSERT_EQ(area->visibleView().origin, lumen::Vec2(500, 350));
  driver->drag(600, 500, 800, 600, 0.3);
  EXPECT_EQ(windowCentre(), window);
  EXPECT_NEAR(area->visibleView().origin.x, 400, 0.5);
  EXPECT_NEAR(area->visibleView().origin.y, 300, 0.5);
}

TEST_F(GridTest, AFindKeepsTouchesOffFor1Point2SecondsAndTheClientLeavesOver1Point5) {
  GridPlayarea* area = start(1);
  const int object = idleAskedObject();
  Customer* client = clientOf(object);
  // Read before the find, because the client's exit changes it.
  const float clientX = client->getPositionX();
  const Vec2 p = hiddenObject(object)->getPosition();
  dragWindowTo(p);
  driver->tap(p.x, p.y);
  ASSERT_EQ(area->getFoundCount(), 1);

  EXPECT_FALSE(area->isTouchEnabled());
  // The waits add up from the tap: at 1.0 s touches are still off, at 1.25 s they are back on, and
  // at 1.55 s the client has finished its exit, 300 to the left.
  driver->wait(1.0);
  EXPECT_FALSE(area->isTouchEnabled());
  EXPECT_GT(client->numberOfRunningActions(), 0);
  driver->wait(0.25);
  EXPECT_TRUE(area->isTouchEnabled());
  driver->wait(0.3);
  EXPECT_EQ(client->numberOfRunningActions(), 0);
  EXPECT_FLOAT_EQ(client->getPositionX(), clientX - 300);
}

TEST_F(GridTest, HighlightsSitAboveTheCoverUnderTheirTagAndGoWithTheFind) {
  GridPlayarea* area = start(1);
  gameConfig::AddPower(2, 3);
  // Powers are numbered from 1 and the button table from 0, so power 2 sits at index 1.
  driver->tap(kPowerButtons[1].x, kPowerButtons[1].y);
  ASSERT_TRUE(area->isPowerRunning());
  int highlighted = 0;
  for (int i = 1; i <= 2; ++i) {
    const int n = area->objectOrder()[i - 1];
    const Vec2 p = hiddenObject(n)->getPosition();
    // A highlight is found by a tag made from its object's x, cut to a whole number and multiplied
    // by 100: x 412.7 gives 41200. Any change to how the level builds the tag has to be repeated
    // here.
    lumen::Node* particle = area->objectLayer()->getChildByTag(static_cast<int>(p.x) * 100);
    ASSERT_NE(particle, nullptr) << n;
    EXPECT_EQ(particle->getZOrder(), GridPlayarea::kPowerParticleZ);
    ++highlighted;
  }
  EXPECT_EQ(highlighted, 2);

  // The find removes that object's highlight; its pulse is left running while it fades.
  const int first = area->objectOrder()[0];
  const Vec2 p = hiddenObject(first)->getPosition();
  dragWindowTo(p);
  driver->tap(p.x, p.y);
  ASSERT_TRUE(area->isFound(first));
  EXPECT_EQ(area->objectLayer()->getChildByTag(static_cast<int>(p.x) * 100), nullptr);
  // At least two actions: the pulse that the power started and the fade that the find added.
  EXPECT_GE(hiddenObject(first)->numberOfRunningActions(), 2);
}

TEST_F(GridTest, SuperNovaMovesTheWindowOverEachObjectItFinds) {
  GridPlayarea* area = start(1);
  gameConfig::AddPower(5, 3);
  const int first = area->objectOrder()[0];
  const int second = area->objectOrder()[1];
  takeEvents("audio");
  driver->tap(kPowerButtons[4].x, kPowerButtons[4].y);
  // The first find comes with the tap on the button itself, with no drag beforehand; the power
  // brings the window along.
  ASSERT_TRUE(area->isFound(first));
  const Vec2 p = hiddenObject(first)->getPosition();
  EXPECT_EQ(windowCentre(), p);
  EXPECT_EQ(area->maskSprite()->getPosition(), p + Vec2(0, 5));
  EXPECT_EQ(area->gridOverlay()->getPosition(), p - Vec2(0, 40));
  EXPECT_EQ(area->grabArea()->getPosition(), p);

  // The object fades over 1.2 s; the client is thrown 300 to the left over 1.0 s.
  Customer* client = clientOf(first);
  // Read after the find, when the throw may already have begun, so the check further down asks
  // only that the client went left and not for the full 300.
  const float clientX = client->getPositionX();
  // At 1.05 s the throw of 1.0 s is over while the fade of 1.2 s still runs; 0.25 s later the fade
  // is over too.
  driver->wait(1.05);
  EXPECT_EQ(client->numberOfRunningActions(), 0);
  EXPECT_TRUE(hiddenObject(first)->isVisible());
  driver->wait(0.25);
  EXPECT_FALSE(hiddenObject(first)->isVisible());
  EXPECT_LT(client->getPositionX(), clientX);

  // About 2.05 s after the tap the power has found the second object and moved the window on to
  // it.
  driver->wait(0.75);
  ASSERT_TRUE(area->isFound(second));
  EXPECT_EQ(windowCentre(), hiddenObject(second)->getPosition());
}

TEST_F(GridTest, BackUnderThePausePopupResumesInItsFirstSecondAndLeavesAfterIt) {
  GridPlayarea* area = start(1);
  // The level's own Back key is not on from the start, so the test waits just over a second before
  // relying on it.
  driver->wait(1.05);
  ASSERT_TRUE(area->isKeypadEnabled());

  driver->tap(980, 743);
  ASSERT_NE(area->getChildByTag(GridPlayarea::kPausePopupTag), nullptr);
  EXPECT_TRUE(area->isPaused());
  // Paused before the popup came: the popup runs and its Back key comes on after a second.
  EXPECT_FALSE(area->getChildByTag(GridPlayarea::kPausePopupTag)->isPaused());
  // Half a second in, the popup does not take Back yet, so the level handles it: the popup closes,
  // the clock runs again and the same level stays on.
  driver->wait(0.5);
  driver->back();
  EXPECT_EQ(grid(), area);
  EXPECT_EQ(area->getChildByTag(GridPlayarea::kPausePopupTag), nullptr);
  EXPECT_FALSE(area->isPaused());

  driver->tap(980, 743);
  ASSERT_NE(area->getChildByTag(GridPlayarea::kPausePopupTag), nullptr);
  // Now the popup's first second has passed, and the same key leaves the level.
  driver->wait(1.1);
  driver->back();
  driver->frames(2);
  EXPECT_TRUE(isCaseScreen());
}

TEST_F(GridTest, BackWithNothingOpenLeavesForTheCaseScreen) {
  // Holds a reference of its own, since leaving replaces the scene and the plain pointer from
  // start() would not keep the level alive for the check after Back.
  lumen::RefPtr<GridPlayarea> area = start(1);
  driver->wait(1.05);
  driver->back();
  EXPECT_FALSE(area->isKeypadEnabled());
  driver->frames(2);
  EXPECT_TRUE(isCaseScreen());
}

// Whether another shuffle pass runs: strictly below (r mod 30) + 1.
class ShuffleProbe : public GridPlayarea {
 public:
  using GridPlayarea::continueShuffle;
};

TEST(GridShuffle, PassesRunWhileTheCounterIsBelowTheDrawMod30PlusOne) {
  // The probe is never shown as a scene; only its arithmetic is used. It is reference counted, so
  // it is given back with release() at the end and not deleted.
  auto* probe = new ShuffleProbe();
  const struct {
    int pass;
    uint32_t r;
    bool more;
  } table[] = {{1, 0, false},  {1, 30, false},  {1, 1, true},          {2, 1, false},
               {29, 29, true}, {30, 29, false}, {1, 4294967295u, true}};
  // Worked rows: r 30 gives 30 mod 30 + 1 = 1, and pass 1 is not below 1. The largest r,
  // 4294967295, leaves 15 and gives 16, so pass 1 goes on; taken as a signed number it would be -1
  // and stop the shuffle.
  for (const auto& row : table)
    EXPECT_EQ(probe->continueShuffle(row.pass, row.r), row.more) << row.pass << " " << row.r;
  probe->release();
}

class GridNoCoverTest : public GridTest {
  // SetUp() asks for this list before it launches the game, so the extra folder is in place when
  // case 31 is opened.
  std::vector<std::string> extraContent() const override {
    return {std::string(QB_SOURCE_DIR) + "/tests/fixtures/grid/nocover"};
  }
};

TEST_F(GridNoCoverTest, WithoutItsPicturesTheLevelIsPlayedWithoutACover) {
  takeEvents("log");
  GridPlayarea* area = start(31);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->maskNode(), nullptr);
  bool reported = false;
  for (const lumen::Json& e : takeEvents("log"))
    if (e["text"].asString().find("Invalid sprite for object") != std::string::npos) reported = true;
  EXPECT_TRUE(reported);
  // Lets the level run a few frames with no mask node before it is played.
  driver->frames(3);

  // The window still limits finds.
  const int object = idleAskedObject();
  // 0 means that no client is waiting, and there would be no object to look up.
  ASSERT_NE(object, 0);
  const Vec2 p = hiddenObject(object)->getPosition();
  dragWindowTo(p);
  driver->tap(p.x, p.y);
  EXPECT_EQ(area->getFoundCount(), 1);
}

}  // namespace
