/*
 * Builds one overlay sprite, one speech bubble and one OK button, then reuses them for the whole
 * tour. init() lays out the opening screen itself; after that every OK press runs Ok_Method(),
 * which reads the next row of kScreens, moves the same nodes, swaps the text and overlay picture
 * and advances tutorialStep. The press after the last row hands control back to the play area
 * through playingOpener() and removes the layer. Because the nodes are reused, whatever a row
 * leaves unset carries over from the row before.
 */
#include "HelpLayer.h"

#include <optional>

#include "OrlMultiLanguageString.h"
#include "action/Actions.h"
#include "core/Touch.h"
#include "render/TextureCache.h"
#include "scene/Label.h"
#include "scene/Menu.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::Vec2;

namespace {

// How the text of a screen is wrapped.
enum class Wrap { Unchanged, TwoThirds, Margin };
// How the bubble is flipped; Keep leaves it as the previous screen had it.
enum class Flip { Keep, VerticalOn, VerticalOff, BothOff };

// One row of the tour. textFx and textFy are divisors, not offsets: in a bubble of 360 by 200, the
// values 2 and 1.7 put the text at (180, about 118), slightly above the middle. overlay, bubble
// and ok are design coordinates that go through NodeFactory::point(), and overlayAfter is the
// picture shown together with this row's text.
struct Screen {
  const char* key;
  float textFx;  // text at (w / textFx, h / textFy) of the bubble
  float textFy;
  Wrap wrap;
  Vec2 overlay;
  Vec2 bubble;
  Vec2 ok;
  Flip flip;
  const char* overlayAfter;
};

// Steps 1 to 10: what each OK press shows next.
constexpr Screen kScreens[10] = {
    {"PowerMeter",
     2,
     1.7f,
     Wrap::Unchanged,
     {680, 452},
     {200, 350},
     {210, 450},
     Flip::Keep,
     "HintOverLay_2.png"},
    {"Counter",
     2,
     2,
     Wrap::Unchanged,
     {684, 152},
     {204, 378},
     {203, 423},
     Flip::VerticalOn,
     "HintOverLay_3.png"},
    {"Timer",
     2,
     2,
     Wrap::Unchanged,
     {684, 152},
     {706, 376},
     {706, 420},
     Flip::VerticalOn,
     "HintOverLay_4.png"},
    {"Coins",
     2,
     2,
     Wrap::Unchanged,
     {684, 152},
     {847, 386},
     {855, 432},
     Flip::VerticalOn,
     "HintOverLay_5.png"},
    {"Power1",
     1.9f,
     1.6f,
     Wrap::Unchanged,
     {540, 170},
     {160, 240},
     {230, 340},
     Flip::BothOff,
     "HintOverLay_6.png"},
    {"Power2",
     2,
     1.7f,
     Wrap::Unchanged,
     {610, 170},
     {220, 230},
     {230, 340},
     Flip::VerticalOff,
     "HintOverLay_6.png"},
    {"Power3", 2, 1.7f, Wrap::TwoThirds, {680, 170}, {270, 230}, {290, 340}, Flip::Keep, "HintOverLay_6.png"},
    {"Power4",
     2,
     1.7f,
     Wrap::Margin,
     {540, 100},
     {160, 160},
     {230, 270},
     Flip::VerticalOff,
     "HintOverLay_6.png"},
    {"Power5",
     2,
     1.7f,
     Wrap::Unchanged,
     {610, 100},
     {220, 160},
     {230, 270},
     Flip::VerticalOff,
     "HintOverLay_6.png"},
    {"Power6",
     2,
     1.7f,
     Wrap::TwoThirds,
     {680, 100},
     {300, 160},
     {350, 250},
     Flip::VerticalOff,
     "HintOverLay_6.png"},
};

constexpr lumen::Size kBubbleFallback(360, 200);

// Each overlay is a screen-sized picture shown for one step only: out of the cache, its GPU copy
// goes at the end of the frame instead of staying until the scene changes.
void releaseOverlayPicture(lumen::Texture2D* picture) {
  if (picture) lumen::TextureCache::getInstance().removeTexture(picture);
}

}  // namespace

// Until autorelease() the layer belongs to this function alone, so a failed init() must delete it
// here.
HelpLayer* HelpLayer::create() {
  auto* layer = new HelpLayer();
  if (!layer->init()) {
    delete layer;
    return nullptr;
  }
  layer->autorelease();
  return layer;
}

lumen::Scene* HelpLayer::scene() {
  auto* scene = lumen::Scene::create();
  if (HelpLayer* layer = create()) scene->addChild(layer);
  return scene;
}

bool HelpLayer::init() {
  // Counts the OK press that comes next, not the screen on show: the opening "Customer" screen is
  // built below and has no row in kScreens.
  tutorialStep = 1;
  setKeypadEnabled(false);
  setTouchEnabled(true);

  // Invisible, but it keeps every touch from the play area.
  addBackdrop()->setOpacity(0);

  overlay = NodeFactory::spriteOrEmpty("HintOverLay_1.png", lumen::Size());
  NodeFactory::setStandardScale(overlay);
  overlay->setOpacity(150);
  addChild(overlay);

  bubble = NodeFactory::spriteOrEmpty("HintPlayarea_popup1.png", kBubbleFallback);
  NodeFactory::setStandardScale(bubble);
  // Anchored at the bottom centre, the bubble grows upwards from its lower edge when popIn()
  // stretches it from zero height.
  bubble->setAnchorPoint(Vec2(0.5f, 0));
  addChild(bubble);

  // The text is a child of the bubble, so it is placed and wrapped in the bubble's own unscaled
  // size.
  const lumen::Size b = bubble->getContentSize();
  text = NodeFactory::label(OrlMultiLanguageString("Customer"), 20, kCream, TextAlign::Center,
                            b.width - NodeFactory::point(40, 0).x);
  text->setPosition(b.width * 0.5f, b.height / 1.7f);
  bubble->addChild(text);

  lumen::MenuItem* ok = NodeFactory::imageItem(
      "HintPlayarea_ok.png", [this](lumen::Ref*) { Ok_Method(); }, lumen::Size(90, 45));
  NodeFactory::setStandardScale(ok);
  lumen::Label* okText = NodeFactory::label(OrlMultiLanguageString("Ok"), 25);
  okText->setPosition(ok->getContentSize().width / 2, ok->getContentSize().height / 2);
  ok->addChild(okText);
  okButton = ok;
  okMenu = NodeFactory::menuWith(ok, Vec2());
  addChild(okMenu);

  overlay->setPosition(NodeFactory::point(700, 452));
  bubble->setPosition(NodeFactory::point(180, 380));
  okMenu->setPosition(NodeFactory::point(190, 470));

  scheduleKeypadEnable();
  return true;
}

// Flattens the node and springs it back to the standard scale in 0.2 seconds; the back easing
// overshoots the full height briefly before it settles. Starting from zero each time means a press
// during the animation still begins from a flat node.
void HelpLayer::popIn(lumen::Node* node) {
  node->setScaleY(0);
  node->runAction(
      lumen::EaseBackOut::create(lumen::ScaleTo::create(0.2f, NodeFactory::scaleX(), NodeFactory::scaleY())));
}

// Steps 1 to 10 show row tutorialStep - 1 and then count up: the first press shows "PowerMeter"
// and leaves step 2, the tenth shows "Power6" and leaves step 11. The press at step 11 ends the
// tour.
void HelpLayer::Ok_Method() {
  NodeFactory::playEffect("Ok button.mp3");
  popIn(bubble);
  // The button grows in place; its menu fills the window and would pivot on the window centre.
  popIn(okButton);

  if (tutorialStep >= 1 && tutorialStep <= 10) {
    const Screen& screen = kScreens[tutorialStep - 1];
    const lumen::Size b = bubble->getContentSize();
    NodeFactory::setText(text, OrlMultiLanguageString(screen.key));
    text->setPosition(b.width / screen.textFx, b.height / screen.textFy);
    // Unchanged keeps the width set earlier, so row order matters: "Power3" narrows the text to
    // two thirds (240 of a 360 wide bubble), "Power4" widens it again, and "Power5" inherits that
    // wider wrap.
    if (screen.wrap == Wrap::TwoThirds) NodeFactory::setWrapWidth(text, b.width / 1.5f);
    if (screen.wrap == Wrap::Margin) NodeFactory::setWrapWidth(text, b.width - NodeFactory::point(40, 0).x);
    overlay->setPosition(NodeFactory::point(screen.overlay.x, screen.overlay.y));
    bubble->setPosition(NodeFactory::point(screen.bubble.x, screen.bubble.y));
    okMenu->setPosition(NodeFactory::point(screen.ok.x, screen.ok.y));
    switch (screen.flip) {
      case Flip::VerticalOn:
        bubble->setFlipY(true);
        break;
      case Flip::VerticalOff:
        bubble->setFlipY(false);
        break;
      case Flip::BothOff:
        bubble->setFlipX(false);
        bubble->setFlipY(false);
        break;
      case Flip::Keep:
        break;
    }
    if (lumen::Sprite* next = NodeFactory::sprite(screen.overlayAfter)) {
      // Holds the old picture while the sprite switches to the new one, so that it can still be
      // compared and released afterwards.
      lumen::RefPtr<lumen::Texture2D> shown(overlay->getTexture());
      overlay->setTexture(next->getTexture());
      overlay->setTextureRect(next->getTextureRect());
      // Rows "Power1" to "Power6" name the same overlay file. When the texture is the one already
      // on show, releasing it would drop a picture still in use from the cache.
      if (shown != next->getTexture()) releaseOverlayPicture(shown.get());
    }
    ++tutorialStep;
    return;
  }

  if (tutorialStep == kLastStep) {
    // Moved past the last step before anything else runs, so a further press matches neither
    // branch and the tour cannot finish twice.
    tutorialStep = kLastStep + 1;
    // The classic play area shows the drag and resumes play; then the tour is gone.
    if (PopupOpener* playarea = playingOpener()) playarea->finishTutorial();
    // Must come before the removal, which can destroy this layer and its overlay; nothing may
    // touch a member after the next line.
    releaseOverlayPicture(overlay->getTexture());
    removeFromParentAndCleanup(true);
  }
}

// Only the first finger counts, and an empty list leaves the previous point in place.
void HelpLayer::remember(const std::vector<lumen::Touch*>& touches) {
  if (!touches.empty()) lastTouch = convertTouchToNodeSpace(touches.front());
}

void HelpLayer::touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  remember(touches);
}
void HelpLayer::touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  remember(touches);
}
void HelpLayer::touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  remember(touches);
}
