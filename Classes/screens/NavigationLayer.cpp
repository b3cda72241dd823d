/*
 * Turns raw touch sets into one point and gives the screens their shared node helpers. Each touch
 * phase goes through storeTouch, which keeps the first touch in touchPoint; began and ended then
 * call the matching hook, so an override can read touchPoint at once. Deferred work runs through
 * the scheduler under a fixed key: the Back key once, the view squeeze on every frame.
 */
#include "NavigationLayer.h"

#include "Globals.h"
#include "GoogleAnalytics.h"
#include "NodeFactory.h"
#include "ViewSqueeze.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "core/Touch.h"
#include "render/TextureCache.h"
#include "scene/Menu.h"
#include "scene/Sprite.h"

using lumen::Vec2;

namespace {

constexpr const char* kScaleMyView = "ScaleMyView";
constexpr const char* kKeypadEnable = "setKeypad_enable";
constexpr float kKeypadDelay = 1.0f;

}  // namespace

void NavigationLayer::setKeypad_enable() {
  setKeypadEnabled(true);
}

void NavigationLayer::scheduleKeypadEnable() {
  scheduleOnce([this](float) { setKeypad_enable(); }, kKeypadDelay, kKeypadEnable);
}

void NavigationLayer::ScaleMyView_Init() {
  ViewSqueeze::apply(this);
}

void NavigationLayer::ScaleMyView() {
  ViewSqueeze::animatePending(this);
}

void NavigationLayer::startViewSqueeze() {
  ScaleMyView_Init();
  schedule([this](float) { ScaleMyView(); }, kScaleMyView);
}

Vec2 NavigationLayer::locationOf(const std::vector<lumen::Touch*>& touches) const {
  if (touches.empty() || !touches.front()) return touchPoint;
  return convertToNodeSpace(touches.front()->getLocation());
}

bool NavigationLayer::storeTouch(const std::vector<lumen::Touch*>& touches) {
  // Repeats the test in locationOf, whose fallback to the last point would hide from the caller
  // that no touch arrived. On false no hook runs and touchPoint keeps its value.
  if (touches.empty() || !touches.front()) return false;
  touchPoint = locationOf(touches);
  return true;
}

void NavigationLayer::touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  if (storeTouch(touches)) touchBegan();
}

void NavigationLayer::touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  storeTouch(touches);
}

void NavigationLayer::touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  if (storeTouch(touches)) touchEnded(touches);
}

lumen::Sprite* NavigationLayer::addStarsAndLock(lumen::Node* card, float rowHeight,
                                                std::vector<lumen::Sprite*>& stars) {
  const lumen::Size size = card->getContentSize();
  // On a card 160 wide and 196 high with rowHeight 6.5, the stars sit at x of about 48, 80 and 114
  // and y of about 30. They are appended left to right, so showing the first n fills the row from
  // the left.
  for (float x : {size.width / 3.3f, size.width / 2, size.width / 1.4f}) {
    lumen::Sprite* star = NodeFactory::spriteOrEmpty("LevelScreen_Star.png", lumen::Size(30, 30));
    star->setPosition(x, size.height / rowHeight);
    star->setVisible(false);
    card->addChild(star);
    stars.push_back(star);
  }
  lumen::Sprite* lock = NodeFactory::spriteOrEmpty("Level_Lock.png", lumen::Size(70, 80));
  lock->setPosition(size.width / 2, size.height / 2);
  card->addChild(lock);
  return lock;
}

void NavigationLayer::logTouchPoint() const {
  LUMEN_LOG("ccp(POSX*%2.0f,POSY*%2.0f)", touchPoint.x, touchPoint.y);
}

void NavigationLayer::reportScreenView(const char* name) {
  GoogleAnalytics* analytics = GoogleAnalytics::create();
  if (!analytics) return;
  addChild(analytics);
  analytics->call_google_analytics(name);
}

lumen::MenuItem* NavigationLayer::addModalBackdrop(lumen::Menu*& menu) {
  lumen::MenuItem* item = NodeFactory::imageItem(
      "Complete_PopupBg.png", [](lumen::Ref*) {}, NodeFactory::windowSize());
  // Standard scale has to come first: widenForNarrowScreen adds to the scale already set, and the
  // reverse order would wipe out the widening.
  NodeFactory::setStandardScale(item);
  widenForNarrowScreen(item);
  menu = NodeFactory::menuWith(item, NodeFactory::windowCentre());
  addChild(menu);
  return item;
}

void NavigationLayer::pressAnimation(lumen::Node* node) {
  if (!node) return;
  node->stopAllActions();
  // Starts from full size even when a second press interrupts the first. With a standard scale of
  // 1.2 the node shrinks to 1.08 and returns to 1.2.
  NodeFactory::setStandardScale(node);
  const float sx = NodeFactory::scaleX(), sy = NodeFactory::scaleY();
  node->runAction(lumen::Sequence::create(
      {lumen::ScaleTo::create(0.15f, 0.9f * sx, 0.9f * sy), lumen::ScaleTo::create(0.15f, sx, sy)}));
}

void NavigationLayer::swapPicture(lumen::Sprite* sprite, const std::string& file) {
  if (!sprite) return;
  lumen::Texture2D* texture = lumen::TextureCache::getInstance().addImage(file);
  if (!texture) return;
  sprite->setTexture(texture);
  sprite->setTextureRect(lumen::Rect(Vec2(), texture->getContentSize()));
}

void NavigationLayer::widenForNarrowScreen(lumen::Node* node) {
  if (!node) return;
  // Adds to the current horizontal scale, so 1.0 becomes 1.12 here, and a repeated call widens the
  // node again.
  if (isIphone) node->setScaleX(node->getScaleX() + 0.12f);
  if (isIphone5) node->setScaleX(node->getScaleX() + 0.22f);
}

float NavigationLayer::uniformScale() {
  return (NodeFactory::scaleX() + NodeFactory::scaleY()) / 2;
}
