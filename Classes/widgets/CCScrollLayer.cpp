/*
 * Lays pages out in a row and slides the whole row sideways to bring one into view. A touch
 * records its starting x, dragging shifts the row by the finger's distance, and the release picks
 * the next, the previous or the same page. Page changes and snaps end in the same eased slide. The
 * current page changes as soon as a slide starts, so it names the destination, not what is on
 * screen.
 */
#include "CCScrollLayer.h"

#include <cmath>

#include "Globals.h"
#include "NodeFactory.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "core/Director.h"
#include "core/Touch.h"

using lumen::Vec2;

CCScrollLayer* CCScrollLayer::create(const std::vector<lumen::Node*>& pages, int widthOffset,
                                     lumen::Rect touchRect) {
  auto* layer = new CCScrollLayer();
  return NodeFactory::adoptBuilt(layer, layer->init(pages, widthOffset, touchRect));
}

bool CCScrollLayer::init(const std::vector<lumen::Node*>& pages, int widthOffset, lumen::Rect rect) {
  currentPage = 1;
  s = NodeFactory::windowSize();
  touchRect = rect;
  pageWidth = static_cast<int>(s.width - static_cast<float>(widthOffset));
  int i = 0;
  for (lumen::Node* page : pages) {
    // Null entries take no slot, so the remaining pages stay contiguous and pageCount matches what
    // was added.
    if (!page) continue;
    page->setAnchorPoint(Vec2(0, 0));
    page->setPosition(static_cast<float>(i * pageWidth), 0);
    addChild(page);
    ++i;
  }
  pageCount = i;
  swipeEnabled = true;
  setTouchMode(TouchMode::OneByOne);
  setTouchPriority(0);
  setSwallowsTouches(false);
  setTouchEnabled(true);
  return true;
}

// Measured in the parent's space because the layer itself moves during a drag; its own space would
// shift under the finger.
Vec2 CCScrollLayer::inParent(const lumen::Touch* touch) const {
  const Vec2 world = touch->getLocation();
  return getParent() ? getParent()->convertToNodeSpace(world) : world;
}

void CCScrollLayer::slideTo(float x) {
  stopAllActions();
  const Vec2 target(x, 0);
  // The ease overshoots; the closing Place pins x to the exact value Page_CHeck compares with.
  runAction(lumen::Sequence::create({lumen::EaseBackOut::create(lumen::MoveTo::create(kMoveSeconds, target)),
                                     lumen::Place::create(target)}));
}

void CCScrollLayer::moveToPage(int page) {
  slideTo(static_cast<float>(pageWidth * (1 - page)));
  currentPage = page;
}

void CCScrollLayer::moveToNextPage() {
  // Uses the page number before the increment: on page 1 with 640-wide pages the target is -640,
  // where page 2 rests. The range is checked by touchEnded, not here.
  slideTo(static_cast<float>(-(currentPage * pageWidth)));
  ++currentPage;
}

void CCScrollLayer::moveToPreviousPage() {
  slideTo(static_cast<float>(pageWidth * (2 - currentPage)));
  --currentPage;
}

void CCScrollLayer::SetTouchOff(bool off) {
  setTouchEnabled(!off);
  swipeEnabled = !off;
}

void CCScrollLayer::Page_CHeck() {
  const float x = getPositionX();
  for (int i = 0; i < pageCount; ++i) {
    if (x == -static_cast<float>(i * pageWidth)) {
      Which_Page = i + 1;
      return;
    }
  }
}

bool CCScrollLayer::touchBegan(lumen::Touch* touch, lumen::Event*) {
  if (pageCount <= 1) return false;
  // Whole pixels as before, kept in float: a touch far off the layer cannot overflow an int.
  swipeStartX = std::trunc(inParent(touch).x);
  return true;
}

void CCScrollLayer::touchMoved(lumen::Touch* touch, lumen::Event*) {
  if (pageCount <= 1 || !swipeEnabled) return;
  const Vec2 p = inParent(touch);
  if (!touchRect.containsPoint(p)) return;
  // The finger takes over from a snap still under way.
  stopAllActions();
  // With 640-wide pages, page 2 rests at -640; a finger going from 500 to 400 puts the layer at
  // -740.
  setPosition(static_cast<float>(pageWidth * (1 - currentPage)) + (p.x - swipeStartX), 0);
}

void CCScrollLayer::touchEnded(lumen::Touch* touch, lumen::Event*) {
  if (pageCount <= 1) return;
  if (swipeEnabled) {
    const Vec2 p = inParent(touch);
    if (touchRect.containsPoint(p)) {
      const float dx = std::trunc(p.x) - swipeStartX;
      // Integer division: 640 gives 213, so a drag of 213 snaps back and 214 turns the page.
      const auto threshold = static_cast<float>(pageWidth / 3);
      if (dx < -threshold && currentPage < pageCount) {
        NodeFactory::playEffect("scroll.mp3");
        moveToNextPage();
      } else if (dx > threshold && currentPage > 1) {
        NodeFactory::playEffect("scroll.mp3");
        moveToPreviousPage();
      } else {
        moveToPage(currentPage);
      }
    } else if (p.y > s.height * (1.0f / 1024) * 390) {
      moveToPage(currentPage);
    }
  }
  swipeEnabled = true;
}

void CCScrollLayer::touchCancelled(lumen::Touch* touch, lumen::Event*) {
  // A lost touch leaves no page half-way.
  if (pageCount > 1) moveToPage(currentPage);
}
