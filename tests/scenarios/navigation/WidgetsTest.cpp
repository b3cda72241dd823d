// The paged scroll layer, the scroll view and the drawing helpers behind the scroll view.

#include <cmath>
#include <vector>

#include "CCScrollLayer.h"
#include "ClipRenderer.h"
#include "NavigationTestSupport.h"
#include "NineSliceSprite.h"
#include "VEScrollView.h"
#include "render/RecordingRenderer.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"

namespace {

lumen::Vertex vertex(float x, float y, float u, float v) {
  lumen::Vertex out;
  out.x = x, out.y = y, out.u = u, out.v = v;
  return out;
}

// A 100 x 100 picture quad at (x, y); u runs left to right, v top to bottom.
lumen::Quad square(float x, float y) {
  return {vertex(x, y, 0, 1), vertex(x + 100, y, 1, 1), vertex(x, y + 100, 0, 0),
          vertex(x + 100, y + 100, 1, 0)};
}

}  // namespace

TEST(ClipRendererTest, CutsQuadsToTheRectangleWithTheirPicture) {
  lumen::RecordingRenderer target;
  ClipRenderer clip(target, lumen::Rect(50, 20, 200, 60));
  const lumen::Quad quads[] = {square(0, 0), square(400, 0)};
  clip.drawQuads(nullptr, nullptr, {}, quads, 2);
  const std::vector<lumen::Quad> drawn = target.quads();
  ASSERT_EQ(drawn.size(), 1u);  // the second lies outside
  const lumen::Quad& q = drawn[0];
  EXPECT_FLOAT_EQ(q.bl.x, 50);
  EXPECT_FLOAT_EQ(q.bl.y, 20);
  EXPECT_FLOAT_EQ(q.tr.x, 100);
  EXPECT_FLOAT_EQ(q.tr.y, 80);
  EXPECT_FLOAT_EQ(q.bl.u, 0.5f);
  EXPECT_FLOAT_EQ(q.bl.v, 0.8f);
  EXPECT_FLOAT_EQ(q.tr.v, 0.2f);

  // A mirrored quad keeps its mirrored picture.
  lumen::Quad mirrored = square(0, 0);
  std::swap(mirrored.bl.x, mirrored.br.x);
  std::swap(mirrored.tl.x, mirrored.tr.x);
  lumen::Quad cut;
  ASSERT_TRUE(ClipRenderer::clipQuad(mirrored, lumen::Rect(50, 0, 100, 100), cut));
  EXPECT_FLOAT_EQ(std::fmin(cut.bl.x, cut.br.x), 50);
  EXPECT_FLOAT_EQ(cut.bl.x, 100);  // bl stays on the picture's left edge, now on the right
  EXPECT_FLOAT_EQ(cut.br.u, 0.5f);
}

class WidgetTest : public NavigationTest {
 protected:
  // A running scene holding one plain layer at the origin for the widget under test.
  lumen::Layer* stage() {
    boot();
    lumen::Scene* scene = lumen::Scene::create();
    lumen::Layer* layer = lumen::Layer::create();
    scene->addChild(layer);
    lumen::Director::getInstance().replaceScene(scene);
    driver->frames(1);
    return layer;
  }

  // A vertical list 200 x 100 at the window centre with `count` cells of 200 x 40.
  VEScrollView* list(int count) {
    lumen::Layer* layer = stage();
    VEScrollView* view = VEScrollView::create();
    view->setPosition(512, 384);
    view->setViewSize(lumen::Size(200, 100));
    view->scrollType = VEScrollView::kVertical;
    for (int i = 0; i < count; ++i) {
      lumen::Sprite* cell = lumen::Sprite::create();
      cell->setContentSize(lumen::Size(200, 40));
      cell->setTag(i);
      view->addCell(cell);
    }
    view->tapTarget = layer;
    view->tapCallback = [this](lumen::Ref* cell) {
      tapped.push_back(dynamic_cast<lumen::Node*>(cell)->getTag());
    };
    layer->addChild(view);
    driver->frames(1);
    return view;
  }
  float offset(VEScrollView* view) const { return view->getContentOffset().y; }

  CCScrollLayer* pages(int count, int widthOffset = 0) {
    lumen::Layer* layer = stage();
    std::vector<lumen::Node*> list;
    for (int i = 0; i < count; ++i) list.push_back(lumen::Layer::create());
    CCScrollLayer* scroller = CCScrollLayer::create(list, widthOffset, lumen::Rect(0, 0, 1024, 768));
    layer->addChild(scroller);
    driver->frames(1);
    return scroller;
  }
  int scrollSounds() {
    int n = 0;
    for (const lumen::Json& e : takeEvents("audio")) n += e["file"].asString() == "scroll.mp3";
    return n;
  }

  std::vector<int> tapped;
};

TEST_F(WidgetTest, ReleasedListSlidesOnLosingOnePointAFrame) {
  VEScrollView* view = list(5);
  ASSERT_EQ(view->contentExtent.height, 200);
  driver->down(512, 384);
  driver->move(512, 396);
  EXPECT_FLOAT_EQ(offset(view), 12);
  driver->up(512, 396);
  float previous = offset(view);
  EXPECT_FLOAT_EQ(previous, 23);
  for (int step = 10; step >= 0; --step) {
    driver->frames(1);
    EXPECT_FLOAT_EQ(offset(view) - previous, static_cast<float>(step));
    previous = offset(view);
  }
  EXPECT_TRUE(tapped.empty());
}

TEST_F(WidgetTest, TapsUnderTenPointsReportTheCellUnderThem) {
  VEScrollView* view = list(5);
  driver->down(512, 384);
  driver->up(512, 393);  // 9 points
  ASSERT_EQ(tapped.size(), 1u);
  EXPECT_EQ(tapped[0], 1);  // rows of 40 from the top edge at 434
  driver->down(512, 384);
  driver->up(512, 394);  // 10 points
  EXPECT_EQ(tapped.size(), 1u);
  driver->down(512, 300);  // outside the view: no drag, no tap
  driver->up(512, 300);
  EXPECT_EQ(tapped.size(), 1u);
  EXPECT_FALSE(view->dragging);
}

TEST_F(WidgetTest, PullsPastTheEndsAreDampedAndSpringBack) {
  VEScrollView* view = list(5);
  driver->down(512, 384);
  view->container->setPositionY(-50);  // half the view past the top
  driver->move(512, 374);
  EXPECT_FLOAT_EQ(offset(view), -50);  // damping factor 0
  driver->up(512, 374);
  driver->wait(1.5);
  EXPECT_EQ(offset(view), 0);  // lands exactly
  ASSERT_NE(view->scrollBar, nullptr);
  EXPECT_EQ(view->scrollBar->getOpacity(), 0);  // faded after the drag
  EXPECT_FLOAT_EQ(view->barSize.height, 50);

  // Past the far end, the same from below.
  view->setContentOffset(lumen::Vec2(0, 130));
  driver->wait(1.5);
  EXPECT_EQ(offset(view), 100);
}

TEST_F(WidgetTest, APullStaysDampedAfterComingBackInsideTheRange) {
  VEScrollView* view = list(5);
  driver->down(512, 384);
  driver->move(512, 354);
  EXPECT_FLOAT_EQ(offset(view), -30);  // from the start: undamped
  driver->move(512, 384);
  EXPECT_FLOAT_EQ(offset(view), -18);  // 30 past the top: factor 0.4
  driver->move(512, 414);
  EXPECT_NEAR(offset(view), 1.2f, 1e-4);  // 18 past: factor 0.64, back inside
  driver->move(512, 424);
  EXPECT_NEAR(offset(view), 7.6f, 1e-4);  // still 0.64 for the rest of the touch
  driver->up(512, 424);
  // The next touch starts undamped.
  driver->wait(1.5);
  const float rest = offset(view);
  driver->down(512, 384);
  driver->move(512, 394);
  EXPECT_FLOAT_EQ(offset(view) - rest, 10);
  driver->up(512, 394);
}

TEST_F(WidgetTest, ASqueezedScreenCutsTheClipAtTheTopAndRaisesTheTouchBand) {
  VEScrollView* view = list(5);
  lumen::Node* screen = view->getParent()->getParent();
  const lumen::AffineTransform plain = view->nodeToWorldTransform();
  EXPECT_EQ(view->viewBoundingBox(), plain.apply(lumen::Rect(-100, -50, 200, 100)));
  EXPECT_EQ(view->clipRect(plain), plain.apply(lumen::Rect(-100, -50, 200, 100)));

  screen->setScaleY(0.89f);
  const lumen::AffineTransform squeezed = view->nodeToWorldTransform();
  EXPECT_EQ(view->viewBoundingBox(), squeezed.apply(lumen::Rect(-100, 10, 200, 100)));
  EXPECT_EQ(view->clipRect(squeezed), squeezed.apply(lumen::Rect(-100, -50, 200, 40)));
  // A touch in the band given up at the bottom starts no drag; one above it does.
  const lumen::Vec2 low = squeezed.apply(lumen::Vec2(0, -40));
  driver->down(low.x, low.y);
  EXPECT_FALSE(view->dragging);
  driver->up(low.x, low.y);
  const lumen::Vec2 high = squeezed.apply(lumen::Vec2(0, 20));
  driver->down(high.x, high.y);
  EXPECT_TRUE(view->dragging);
  driver->up(high.x, high.y);
}

TEST_F(WidgetTest, ShortListsShowNoBarYetFollowTheFingerAndSpringBack) {
  VEScrollView* view = list(2);
  driver->down(512, 384);
  EXPECT_TRUE(view->scrollBar == nullptr || !view->scrollBar->isVisible());
  driver->move(512, 364);
  EXPECT_FLOAT_EQ(offset(view), -20);
  driver->move(512, 374);
  EXPECT_GT(offset(view), -20);  // damped, but the same way as the finger
  driver->up(512, 374);
  driver->wait(1.5);
  EXPECT_EQ(offset(view), 0);
}

TEST_F(WidgetTest, PagesChangeBeyondAThirdOfAPageAndOnlyByOne) {
  CCScrollLayer* scroller = pages(3);
  ASSERT_EQ(scroller->getPageWidth(), 1024);
  struct Swipe {
    float dx;
    int page;
    int sounds;
  };
  // From page 1 each time: 341 snaps back, 342 turns, a swipe right from the first page snaps back,
  // nearly a width still turns one page.
  const Swipe swipes[] = {{-341, 1, 0}, {-342, 2, 1}, {400, 1, 0}, {-990, 2, 1}};
  for (const Swipe& s : swipes) {
    scroller->moveToPage(1);
    driver->wait(0.4);
    takeEvents("audio");
    driver->drag(s.dx < 0 ? 1000 : 100, 400, (s.dx < 0 ? 1000 : 100) + s.dx, 400, 0.2);
    driver->wait(0.4);
    EXPECT_EQ(scroller->getCurrentPage(), s.page) << s.dx;
    EXPECT_EQ(scroller->getPositionX(), -1024.0f * static_cast<float>(s.page - 1)) << s.dx;
    EXPECT_EQ(scrollSounds(), s.sounds) << s.dx;
  }
  // Past the last page: back to it, silently.
  scroller->moveToPage(3);
  driver->wait(0.4);
  takeEvents("audio");
  driver->drag(900, 400, 100, 400, 0.2);
  driver->wait(0.4);
  EXPECT_EQ(scroller->getCurrentPage(), 3);
  EXPECT_EQ(scroller->getPositionX(), -2048);
  EXPECT_EQ(scrollSounds(), 0);
  scroller->Page_CHeck();
  EXPECT_EQ(Which_Page, 3);
}

// Positions far beyond any screen, handed to the layer directly (input is clamped before it gets
// here): no overflow, and the layer snaps back to its page as for any touch that leaves it.
TEST_F(WidgetTest, TouchesFarOffTheLayerAreSafe) {
  CCScrollLayer* scroller = pages(3);
  for (float far : {3e38f, -3e38f, 2.5e9f}) {
    lumen::Touch touch(0, {512, 384});
    ASSERT_TRUE(scroller->touchBegan(&touch, nullptr));
    touch.moveTo({far, 384});
    scroller->touchMoved(&touch, nullptr);
    scroller->touchEnded(&touch, nullptr);
    driver->wait(0.4);
    EXPECT_EQ(scroller->getCurrentPage(), 1) << far;
    EXPECT_EQ(scroller->getPositionX(), 0) << far;
  }
}

TEST_F(WidgetTest, SwipesOfSeveralPagesTurnOnePage) {
  CCScrollLayer* scroller = pages(4, 700);
  ASSERT_EQ(scroller->getPageWidth(), 324);
  driver->drag(1000, 400, 10, 400, 0.2);
  driver->wait(0.4);
  EXPECT_EQ(scroller->getCurrentPage(), 2);
  EXPECT_EQ(scroller->getPositionX(), -324);
}

TEST_F(WidgetTest, OnePageNeverMoves) {
  CCScrollLayer* scroller = pages(1);
  driver->drag(900, 400, 100, 400, 0.2);
  driver->wait(0.4);
  EXPECT_EQ(scroller->getPositionX(), 0);
  EXPECT_EQ(scroller->getCurrentPage(), 1);
}

TEST_F(WidgetTest, NineSliceBarKeepsItsEndsAndStretchesItsMiddle) {
  stage();
  NineSliceSprite* bar = NineSliceSprite::create("scrollbar_vertical.png", lumen::Rect(5, 5, 1, 1));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(NineSliceSprite::create("no such bar.png", lumen::Rect(5, 5, 1, 1)), nullptr);
  bar->setContentSize(lumen::Size(11, 60));
  lumen::RecordingRenderer renderer;
  bar->draw(renderer, lumen::AffineTransform::identity(), 255);
  const std::vector<lumen::Quad> quads = renderer.quads();
  ASSERT_EQ(quads.size(), 9u);
  const lumen::Quad& topLeft = quads[0];
  EXPECT_FLOAT_EQ(topLeft.tl.y, 60);
  EXPECT_FLOAT_EQ(topLeft.bl.y, 55);
  EXPECT_FLOAT_EQ(topLeft.br.x, 5);
  EXPECT_FLOAT_EQ(topLeft.br.u, 5.0f / 11);
  const lumen::Quad& middle = quads[4];
  EXPECT_FLOAT_EQ(middle.tl.y - middle.bl.y, 50);
  EXPECT_FLOAT_EQ(middle.tl.v, 5.0f / 11);
  EXPECT_FLOAT_EQ(middle.bl.v, 6.0f / 11);
}
