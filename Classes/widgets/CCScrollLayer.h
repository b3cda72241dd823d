#pragma once
// Pages laid side by side that the player swipes through one page at a time. The widget moves
// itself horizontally: page p is in view when its x is pageWidth * (1 - p). A swipe of more than a
// third of a page changes the page (with a sound); anything shorter snaps back. Moves ease out
// with a slight overshoot.
//
// It takes single touches at priority 0 without swallowing them, so the layers below see the same
// touches (the case screen tells taps from swipes itself).

#include <vector>

#include "base/Geometry.h"
#include "scene/Layer.h"

class CCScrollLayer : public lumen::Layer {
 public:
  static constexpr float kMoveSeconds = 0.3f;

  // `pages` in order; `widthOffset` is subtracted from the window width to give the page width;
  // swipes act inside `touchRect` (parent coordinates). Null when building fails.
  static CCScrollLayer* create(const std::vector<lumen::Node*>& pages, int widthOffset,
                               lumen::Rect touchRect);

  // Moves to `page` and makes it the current page at once.
  void moveToPage(int page);
  void GoToPage(int page) { moveToPage(page); }
  void moveToNextPage();
  void moveToPreviousPage();
  // Touch handling off (true) or on (false); swipes follow.
  void SetTouchOff(bool off);
  // Stores the page whose resting position the widget is at in Which_Page; leaves it unchanged
  // while the widget is between pages.
  void Page_CHeck();

  int getCurrentPage() const { return currentPage; }
  int getPageCount() const { return pageCount; }
  int getPageWidth() const { return pageWidth; }
  bool isSwipeEnabled() const { return swipeEnabled; }

  bool touchBegan(lumen::Touch* touch, lumen::Event* event) override;
  void touchMoved(lumen::Touch* touch, lumen::Event* event) override;
  void touchEnded(lumen::Touch* touch, lumen::Event* event) override;
  void touchCancelled(lumen::Touch* touch, lumen::Event* event) override;

 protected:
  CCScrollLayer() = default;
  bool init(const std::vector<lumen::Node*>& pages, int widthOffset, lumen::Rect touchRect);

 private:
  lumen::Vec2 inParent(const lumen::Touch* touch) const;
  // Eases to x and rests exactly there.
  void slideTo(float x);

  int pageWidth = 0;
  bool swipeEnabled = true;
  lumen::Rect touchRect;
  int currentPage = 1;
  int pageCount = 0;
  float swipeStartX = 0;
};
