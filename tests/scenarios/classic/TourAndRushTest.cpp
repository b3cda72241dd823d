// The first-play tutorial and the rush warning.

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ClassicTestSupport.h"
#include "GridPlayarea.h"
#include "HelpLayer.h"
#include "TouchHandlingLayer.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "scene/Label.h"
#include "scene/Menu.h"
#include "scene/Sprite.h"

namespace {

using lumen::Vec2;

struct TourPlaces {
  Vec2 overlay, bubble, ok;
};
// Where the overlay, the bubble and the OK button stand on each of the eleven screens.
const TourPlaces kTour[11] = {
    {{700, 452}, {180, 380}, {190, 470}}, {{680, 452}, {200, 350}, {210, 450}},
    {{684, 152}, {204, 378}, {203, 423}}, {{684, 152}, {706, 376}, {706, 420}},
    {{684, 152}, {847, 386}, {855, 432}}, {{540, 170}, {160, 240}, {230, 340}},
    {{610, 170}, {220, 230}, {230, 340}}, {{680, 170}, {270, 230}, {290, 340}},
    {{540, 100}, {160, 160}, {230, 270}}, {{610, 100}, {220, 160}, {230, 270}},
    {{680, 100}, {300, 160}, {350, 250}},
};

// The tour's nodes in the order it adds them: backdrop menu, overlay, bubble, OK menu.
TourPlaces placesOf(HelpLayer* help) {
  const auto& c = help->getChildren();
  return {c[1]->getPosition(), c[2]->getPosition(), c[3]->getPosition()};
}

HelpLayer* tourOf(MainPlayarea* area) {
  for (lumen::Node* n : area->getChildren())
    if (auto* help = dynamic_cast<HelpLayer*>(n)) return help;
  return nullptr;
}

std::string overlayPicture(int number) {
  return "HintOverLay_" + std::to_string(number) + ".png";
}

// Presses OK on the ten screens before the last, checking each screen's places and that the
// overlay picture a screen no longer shows is not kept.
void pressThroughTenScreens(quillbrook::Driver& driver, HelpLayer* help) {
  const auto& cache = lumen::TextureCache::getInstance();
  for (int screen = 0; screen < 10; ++screen) {
    TourPlaces now = placesOf(help);
    EXPECT_EQ(now.overlay, kTour[screen].overlay) << "screen " << screen + 1;
    EXPECT_EQ(now.bubble, kTour[screen].bubble) << "screen " << screen + 1;
    EXPECT_EQ(now.ok, kTour[screen].ok) << "screen " << screen + 1;
    EXPECT_EQ(help->getTutorialStep(), screen + 1);
    driver.tap(now.ok.x, now.ok.y);
    auto* overlay = dynamic_cast<lumen::Sprite*>(help->getChildren()[1]);
    const int shown = std::min(screen + 2, 6), before = std::min(screen + 1, 6);
    EXPECT_EQ(overlay->getTexture(), cache.textureForKey(overlayPicture(shown))) << "screen " << screen + 2;
    EXPECT_EQ(overlay->getOpacity(), 150);
    if (before != shown) {
      EXPECT_EQ(cache.textureForKey(overlayPicture(before)), nullptr) << "screen " << screen + 2;
    }
    // Mid pop-in the OK button grows where it stands on the next screen.
    driver.frames(3);
    lumen::Node* okMenu = help->getChildren()[3];
    lumen::Node* ok = okMenu->getChildren().front();
    const Vec2 centre = okMenu->convertToWorldSpace(ok->getPosition());
    EXPECT_NEAR(centre.x, kTour[screen + 1].ok.x, 0.5) << "screen " << screen + 2;
    EXPECT_NEAR(centre.y, kTour[screen + 1].ok.y, 0.5) << "screen " << screen + 2;
    EXPECT_LT(ok->getScaleY(), ok->getScaleX()) << "screen " << screen + 2;
    driver.wait(0.25);  // the bubble and the button have popped in
  }
}

TEST_F(ClassicTest, TheTourRunsElevenScreensThenPlayBegins) {
  MainPlayarea* area = start(21, true);
  // The key is set when the tour is scheduled, before it shows.
  EXPECT_TRUE(store().getBoolForKey(StoreKey::kHelpLayerFirstTime));
  driver->wait(0.4);
  EXPECT_EQ(tourOf(area), nullptr);
  driver->wait(0.15);
  HelpLayer* help = tourOf(area);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->getZOrder(), 50);
  EXPECT_TRUE(stopTimer);
  EXPECT_TRUE(area->isPaused());
  const int seconds = area->hud()->secondsLeft;

  // Neither Back nor the HUD's buttons do anything during the tour.
  driver->wait(1.5);
  driver->back();
  EXPECT_EQ(playarea(), area);
  EXPECT_EQ(tourOf(area), help);
  driver->tap(50, 214);
  EXPECT_EQ(gameConfig::getPowerValue(1), 2);

  pressThroughTenScreens(*driver, help);
  EXPECT_EQ(placesOf(help).ok, kTour[10].ok);
  Vec2 ok = placesOf(help).ok;
  driver->tap(ok.x, ok.y);
  driver->frames(1);
  EXPECT_EQ(tourOf(area), nullptr);
  EXPECT_EQ(lumen::TextureCache::getInstance().textureForKey(overlayPicture(6)), nullptr);

  // The drag demonstration: the scene moves, the hint shows, play is still held.
  EXPECT_GT(area->objectLayer()->numberOfRunningActions(), 0u);
  EXPECT_FALSE(area->isTouchEnabled());
  driver->wait(1.0);
  EXPECT_NEAR(area->objectLayer()->getPositionY(), 45, 3);
  driver->wait(2.8);
  EXPECT_TRUE(stopTimer);
  EXPECT_EQ(area->hud()->secondsLeft, seconds);
  driver->wait(0.3);
  EXPECT_FALSE(stopTimer);
  EXPECT_TRUE(area->isTouchEnabled());
  EXPECT_FALSE(area->isPaused());
  driver->wait(0.6);
  EXPECT_EQ(area->objectLayer()->getPositionY(), 0);

  // The level plays.
  tapObject(objectOfEntry(1));
  EXPECT_EQ(area->getFoundCount(), 1);
  driver->wait(1.1);
  EXPECT_LT(area->hud()->secondsLeft, seconds);
}

// The overlay's picture, decoded from the content file the dump names.
struct Picture {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
};

Picture pictureOf(const std::string& file) {
  Picture p;
  std::ifstream in(std::string(QB_CONTENT_DIR) + "/" + file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!lumen::decodeImage(bytes.data(), bytes.size(), p.rgba, p.width, p.height)) p = Picture();
  return p;
}

// The alpha (0..255) the picture shown in `box` (a dump's [x, y, w, h], y up) has at a screen
// point, or 0 outside the box.
int alphaAt(const Picture& p, const lumen::Json& box, double x, double y) {
  const double u = (x - box[0].asNumber()) / box[2].asNumber(),
               v = (y - box[1].asNumber()) / box[3].asNumber();
  if (u < 0 || u >= 1 || v < 0 || v >= 1) return 0;
  const size_t col = static_cast<size_t>(u * p.width), row = static_cast<size_t>((1 - v) * p.height);
  return p.rgba[(row * static_cast<size_t>(p.width) + col) * 4 + 3];
}

// The first node of the dump (depth first) whose texture or class is `name`, or null.
const lumen::Json* nodeNamed(const lumen::Json& node, const std::string& name) {
  if (node["texture"].asString() == name || node["class"].asString() == name) return &node;
  const lumen::Json& children = node["children"];
  for (size_t i = 0; i < children.size(); ++i)
    if (const lumen::Json* found = nodeNamed(children[i], name)) return found;
  return nullptr;
}

// Whether `target`, a node of the tree under `node`, and all its ancestors are visible.
bool shown(const lumen::Json& node, const lumen::Json* target) {
  if (&node == target) return node["visible"].asBool();
  if (!node["visible"].asBool()) return false;
  const lumen::Json& children = node["children"];
  for (size_t i = 0; i < children.size(); ++i)
    if (shown(children[i], target)) return true;
  return false;
}

lumen::Vec2 centreOf(const lumen::Json& node) {
  const lumen::Json& box = node["box"];
  return {static_cast<float>(box[0].asNumber() + box[2].asNumber() / 2),
          static_cast<float>(box[1].asNumber() + box[3].asNumber() / 2)};
}

TEST_F(ClassicTest, EachTourScreenLeavesTheHudPartItExplainsClearAndCoversTheRest) {
  // What each screen explains, by the picture or class of its node in the play area: the first
  // client, the power meter's bar, the counter, the timer, the coins and the six powers.
  const char* parts[11] = {"SIngle_Customer_Box.png",
                           "ProgressTimer",
                           "CustomerNo_Bg.png",
                           "Timer_Bg.png",
                           "PauseButton_Coin_Bg.png",
                           "Power_1.png",
                           "Power_2.png",
                           "Power_3.png",
                           "Power_4.png",
                           "Power_5.png",
                           "Power_6.png"};
  MainPlayarea* area = start(21, true);
  driver->wait(0.6);
  HelpLayer* help = tourOf(area);
  ASSERT_NE(help, nullptr);
  for (int screen = 0; screen < 11; ++screen) {
    SCOPED_TRACE("screen " + std::to_string(screen + 1));
    const lumen::Json tree = driver->dump();
    const lumen::Json* tour = nodeNamed(tree, "HelpLayer");
    ASSERT_NE(tour, nullptr);
    const lumen::Json* overlay = nullptr;
    for (const lumen::Json& child : (*tour)["children"].items())
      if (child["texture"].asString().starts_with("HintOverLay_")) overlay = &child;
    ASSERT_NE(overlay, nullptr);
    const Picture picture = pictureOf((*overlay)["texture"].asString());
    ASSERT_GT(picture.width, 0) << (*overlay)["texture"].asString();
    const lumen::Json& box = (*overlay)["box"];
    const lumen::Json* part = nodeNamed(tree, parts[screen]);
    ASSERT_NE(part, nullptr) << parts[screen];
    const lumen::Vec2 at = centreOf(*part);
    // A part shown on the screen shows through a clear hole; one hidden during the tour (the power
    // meter's bar) is drawn by the overlay itself, so the screen names something there too.
    if (shown(tree, part))
      EXPECT_LT(alphaAt(picture, box, at.x, at.y), 40) << parts[screen] << " at " << at.x << "," << at.y;
    else
      EXPECT_GT(alphaAt(picture, box, at.x, at.y), 200)
          << parts[screen] << " drawn at " << at.x << "," << at.y;
    // The rest of the window is covered: the middle of the scene and the four corners.
    for (auto [x, y] : {std::pair{600.0, 420.0}, {2.0, 2.0}, {1022.0, 2.0}, {2.0, 766.0}, {1022.0, 766.0}}) {
      if (std::hypot(x - at.x, y - at.y) < 220) continue;
      EXPECT_GT(alphaAt(picture, box, x, y), 200) << x << "," << y;
    }
    if (screen == 10) break;
    const lumen::Vec2 ok = placesOf(help).ok;
    driver->tap(ok.x, ok.y);
    driver->wait(0.3);
  }
}

TEST_F(ClassicTest, TheTourShowsOncePerInstallation) {
  start(21, true);
  driver->wait(0.2);
  // Leaving before the tour even opens still counts as shown.
  lumen::Director::getInstance().replaceScene(lumen::Scene::create());
  driver->frames(2);
  MainPlayarea* area = start(21, true);
  driver->wait(1.0);
  EXPECT_EQ(tourOf(area), nullptr);
  EXPECT_FALSE(stopTimer);
}

TEST_F(ClassicTest, TheTourHandsOverOnlyToAClassicPlayareaThatIsRunning) {
  // The last OK starts the drag demonstration only in the classic play area that opened the tour
  // while it is the running scene's play area; otherwise the tour just goes.
  enum class Opener { ClassicRetagged, Grid };
  for (Opener opener : {Opener::Grid, Opener::ClassicRetagged}) {
    PlayareaFrame* area = nullptr;
    HelpLayer* help = nullptr;
    if (opener == Opener::ClassicRetagged) {
      area = start(21, true);
      driver->wait(0.55);
      help = tourOf(playarea());
    } else {
      store().setBoolForKey(StoreKey::kPlayAreaHelpGrid, false);
      currentBunch = 21;
      currentLevel = 2;
      lumen::Director::getInstance().replaceScene(GridPlayarea::scene());
      driver->frames(1);
      area = runningPlayarea<GridPlayarea>();
      ASSERT_NE(area, nullptr);
      help = HelpLayer::create();
      help->setOpener(area, area);
      area->addChild(help, PlayareaFrame::kPopupZ);
    }
    ASSERT_NE(help, nullptr) << static_cast<int>(opener);
    const lumen::RefPtr<HelpLayer> kept(help);
    for (int screen = 1; screen < HelpLayer::kLastStep; ++screen) help->Ok_Method();
    if (opener == Opener::ClassicRetagged) area->setTag(7);
    help->Ok_Method();
    driver->frames(1);
    EXPECT_EQ(help->getParent(), nullptr) << static_cast<int>(opener);
    EXPECT_EQ(area->objectLayer()->numberOfRunningActions(), 0u) << static_cast<int>(opener);
    if (opener == Opener::ClassicRetagged) {
      // Nothing resumes the paused play.
      driver->wait(4.5);
      EXPECT_TRUE(stopTimer);
      EXPECT_TRUE(area->isPaused());
    }
  }
}

class ClassicFixedViewTest : public ClassicTest {
 protected:
  std::vector<std::string> extraContent() const override { return {classicFixture("grading")}; }
};

TEST_F(ClassicFixedViewTest, WithoutScrollingPlayResumesShortlyAfterTheTour) {
  MainPlayarea* area = start(21, true);
  driver->wait(0.55);
  HelpLayer* help = tourOf(area);
  ASSERT_NE(help, nullptr);
  pressThroughTenScreens(*driver, help);
  Vec2 ok = placesOf(help).ok;
  driver->tap(ok.x, ok.y);
  EXPECT_EQ(area->objectLayer()->numberOfRunningActions(), 0u);
  driver->wait(0.25);
  EXPECT_TRUE(stopTimer);
  driver->wait(0.1);
  EXPECT_FALSE(stopTimer);
  EXPECT_FALSE(area->isPaused());
  // Dragging moves nothing here.
  driver->drag(600, 400, 600, 500, 0.2);
  EXPECT_EQ(area->objectLayer()->getPositionY(), 0);
}

TEST_F(ClassicTest, EightQuickTapsInTheSceneShowTheRushWarning) {
  MainPlayarea* area = start(21);
  auto* rush = findChild<TouchHandlingLayer>(area);
  ASSERT_NE(rush, nullptr);
  EXPECT_EQ(rush->getZOrder(), 18);
  auto quickTaps = [&](int count, float x, float y) {
    for (int i = 0; i < count; ++i) {
      driver->tap(x, y);
      driver->frames(4);
    }
  };

  // Seven, a pause longer than 0.3 s, one more: the count started again.
  quickTaps(7, 600, 690);
  driver->wait(0.4);
  quickTaps(1, 600, 690);
  EXPECT_FALSE(rush->isWarningShown());
  driver->wait(0.4);

  // Above the scene band (the top bar) or below it, taps never count.
  quickTaps(8, 600, 740);
  quickTaps(8, 600, 150);
  EXPECT_FALSE(rush->isWarningShown());
  driver->wait(0.4);

  quickTaps(8, 600, 690);
  EXPECT_TRUE(rush->isWarningShown());
  // While it shows, taps reach nothing.
  tapObject(objectOfEntry(1));
  EXPECT_EQ(area->getFoundCount(), 0);
  driver->wait(2.0);
  EXPECT_TRUE(rush->isWarningShown());
  driver->wait(0.4);
  EXPECT_FALSE(rush->isWarningShown());
  tapObject(objectOfEntry(1));
  EXPECT_EQ(area->getFoundCount(), 1);
}

}  // namespace
