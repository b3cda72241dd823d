/*
 * Lets one touch at a time choose among the child items. A touch that begins on an item highlights
 * it, moving shifts the highlight to whatever item lies under the finger, and lifting over the
 * highlighted item activates it. tracking_, trackedTouch_ and selectedItem_ describe that single
 * gesture; the selection may be null while tracking, when the finger is between items.
 */
#include "scene/Menu.h"

#include <algorithm>

#include "core/Director.h"
#include "core/Touch.h"

namespace lumen {

// The origin is put at the window's centre and the align methods spread items around it. The menu
// is not running yet, so the touch setters only store values here.
Menu::Menu() {
  Size win = Director::getInstance().getWinSize();
  setPosition(Vec2(win.width / 2, win.height / 2));
  setTouchMode(TouchMode::OneByOne);
  setTouchPriority(kMenuHandlerPriority);
  setSwallowsTouches(true);
  setTouchEnabled(true);
}

Menu* Menu::create() {
  return createWithArray({});
}

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
  return createWithArray(std::vector<MenuItem*>(items));
}

Menu* Menu::createWithItem(MenuItem* item) {
  return createWithArray(std::vector<MenuItem*>{item});
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
  auto* menu = new Menu();
  menu->initWithItems(items);
  menu->autorelease();
  return menu;
}

bool Menu::initWithItems(const std::vector<MenuItem*>& items) {
  // Null entries are skipped without using up a z. Later items lie above earlier ones and are hit
  // first.
  int z = 0;
  for (MenuItem* item : items)
    if (item) addChild(item, z++);
  return true;
}

// The layer's touch mode and swallow setting play no part here: the menu registers as a targeted
// delegate that swallows.
void Menu::registerWithTouchDispatcher() {
  Director::getInstance().getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

// Touches do not come through visit, so a hidden ancestor has to be looked for explicitly.
bool Menu::ancestorsVisible() const {
  for (const Node* n = this; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

MenuItem* Menu::itemForLocation(const Vec2& worldPoint) const {
  const auto& children = getChildren();
  // Topmost (drawn last) first.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(*it);
    if (!item || !item->isVisible() || !item->isEnabled()) continue;
    // An item squashed to nothing (a popup growing from scale 0) cannot be hit.
    AffineTransform toWorld = item->nodeToWorldTransform();
    if (!toWorld.isInvertible()) continue;
    if (item->rect().containsPoint(toWorld.invert().apply(worldPoint))) return item;
  }
  return nullptr;
}

void Menu::stopTracking() {
  tracking_ = false;
  trackedTouch_.reset();
  // The selection is moved out before unselected() runs, so code called from there finds the menu
  // idle.
  RefPtr<MenuItem> item = std::move(selectedItem_);
  selectedItem_.reset();
  if (item) item->unselected();
}

bool Menu::touchBegan(Touch* touch, Event* event) {
  // A touch whose end never reached us (the registration changed meanwhile) does not block the menu.
  if (tracking_ && !Director::getInstance().getTouchDispatcher()->isTouchActive(trackedTouch_.get()))
    stopTracking();
  if (tracking_ || !enabled_ || !ancestorsVisible()) return false;
  MenuItem* item = itemForLocation(touch->getLocation());
  if (!item) return false;
  selectedItem_ = item;
  trackedTouch_ = touch;
  tracking_ = true;
  item->selected();
  return true;
}

void Menu::touchMoved(Touch* touch, Event* event) {
  if (!tracking_) return;
  MenuItem* item = itemForLocation(touch->getLocation());
  if (item == selectedItem_.get()) return;
  if (selectedItem_) selectedItem_->unselected();
  selectedItem_ = item;
  if (item) item->selected();
}

void Menu::touchEnded(Touch* touch, Event* event) {
  if (!tracking_) return;
  tracking_ = false;
  trackedTouch_.reset();
  RefPtr<MenuItem> item = std::move(selectedItem_);
  selectedItem_.reset();
  if (!item) return;
  // unselected() may run code that detaches the item, and removeAllChildrenWithCleanup does not
  // pass through removeChild, so the parent is tested again before activation.
  item->unselected();
  // The item is activated only when the touch ends on it.
  if (item->getParent() == this && itemForLocation(touch->getLocation()) == item.get()) {
    RefPtr<Menu> hold(this);
    item->activate();
  }
}

void Menu::touchCancelled(Touch* touch, Event* event) {
  if (tracking_) stopTracking();
}

void Menu::onExit() {
  if (tracking_) stopTracking();
  Layer::onExit();
}

// A leaving item is dropped from the selection without unselected(). Tracking goes on, so the
// finger can still slide to another item.
void Menu::removeChild(Node* child, bool cleanup) {
  if (child && child == selectedItem_.get()) {
    selectedItem_.reset();
  }
  Layer::removeChild(child, cleanup);
}

void Menu::alignItemsVertically(float padding) {
  // Starting at -padding cancels the one gap too many. Heights 20 and 30 with padding 10 give 60,
  // so y starts at 30 and the centres land at 20 and -15.
  float height = -padding;
  for (Node* child : getChildren()) height += child->getContentSize().height * child->getScaleY() + padding;
  float y = height / 2;
  for (Node* child : getChildren()) {
    float h = child->getContentSize().height * child->getScaleY();
    child->setPosition(Vec2(0, y - h / 2));
    y -= h + padding;
  }
}

void Menu::alignItemsHorizontally(float padding) {
  // The same scheme from left to right: widths 20 and 30 with padding 10 start x at -30 and put
  // the centres at -20 and 15.
  float width = -padding;
  for (Node* child : getChildren()) width += child->getContentSize().width * child->getScaleX() + padding;
  float x = -width / 2;
  for (Node* child : getChildren()) {
    float w = child->getContentSize().width * child->getScaleX();
    child->setPosition(Vec2(x + w / 2, 0));
    x += w + padding;
  }
}

}  // namespace lumen
