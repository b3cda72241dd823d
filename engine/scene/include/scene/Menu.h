#pragma once
// A layer of menu items. It is a targeted touch handler at priority -128 that swallows what it
// claims. It claims a touch only when it is enabled, it and all its ancestors are visible, and an
// enabled, visible item contains the touch (tested in the item's own space through its full
// transform). The item is activated when the touch ends while still on it. A menu's origin is its
// position: an item at (0, 0) sits centred on it. The default position is the window centre.

#include <initializer_list>
#include <vector>

#include "scene/Layer.h"
#include "scene/MenuItem.h"

namespace lumen {

constexpr int kMenuHandlerPriority = -128;

class Menu : public Layer {
 public:
  static Menu* create();
  static Menu* create(std::initializer_list<MenuItem*> items);
  static Menu* createWithArray(const std::vector<MenuItem*>& items);
  static Menu* createWithItem(MenuItem* item);

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  // Lays the items out in a row or column around the origin with `padding` between them.
  void alignItemsVertically(float padding = 5);
  void alignItemsHorizontally(float padding = 5);

  void registerWithTouchDispatcher() override;
  bool touchBegan(Touch* touch, Event* event) override;
  void touchMoved(Touch* touch, Event* event) override;
  void touchEnded(Touch* touch, Event* event) override;
  void touchCancelled(Touch* touch, Event* event) override;
  void onExit() override;
  void removeChild(Node* child, bool cleanup = true) override;

  // The enabled, visible item under a design point, topmost first; null when none.
  MenuItem* itemForLocation(const Vec2& worldPoint) const;

 protected:
  Menu();
  bool initWithItems(const std::vector<MenuItem*>& items);

 private:
  bool ancestorsVisible() const;
  void stopTracking();

  bool enabled_ = true;
  bool tracking_ = false;
  RefPtr<Touch> trackedTouch_;
  RefPtr<MenuItem> selectedItem_;
};

}  // namespace lumen
