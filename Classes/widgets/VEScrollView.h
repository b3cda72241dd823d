#pragma once
// A clipped list that scrolls along one direction. The owner adds nodes (cells), which are stacked
// one after another (left to right, or top to bottom). The player drags the list, with a damped
// pull beyond its ends; after release it slides on, losing one point of speed per frame, and
// springs back to the ends. A scroll bar shows while dragging and fades out after. A touch that
// ends less than 10 window points from where it began reports the cell under it.
//
// The widget's position is the centre of the view, and its own origin is that centre: the view
// spans -viewSize/2 .. +viewSize/2.

#include <functional>
#include <vector>

#include "base/Geometry.h"
#include "scene/Layer.h"

class NineSliceSprite;

class VEScrollView : public lumen::Layer {
 public:
  enum ScrollType { kHorizontal = 1, kVertical = 2 };
  static constexpr float kTapDistance = 10;
  static constexpr float kMinBarLength = 30;
  // Design units the view gives up at its top (clip) and bottom (touches) while the screen it is
  // on is squeezed.
  static constexpr float kSqueezeMargin = 60;

  static VEScrollView* create();
  ~VEScrollView() override;

  void setViewSize(lumen::Size size);
  const lumen::Size& getViewSize() const { return viewSize; }
  void addCell(lumen::Node* cell);
  void removeCell(lumen::Node* cell);
  void removeAllCells();
  const std::vector<lumen::Node*>& getAllCells() const;
  lumen::Vec2 getContentOffset() const;
  void setContentOffset(lumen::Vec2 offset);
  // Scrolling, momentum and the bar follow `on`, and so does touch handling.
  void setTouchEnabled(bool on);

  // Stacks the cells and measures the content.
  virtual void reArrange();
  // Sizes and shows the bar for the current content; hides it when everything fits.
  virtual void makeScrollBar();
  void fadeScrollBar();
  // Moves the container a fifth of the way to `target` along the scroll direction; lands exactly
  // on it (and returns true) once it is closer than 0.1.
  bool easing(float target);
  // The first cell whose box holds a window point; reports it to the tap receiver.
  lumen::Node* touchCheck(lumen::Vec2 worldPoint);

  // Sets the tap receiver and its member function.
  template <class T>
  void setTapHandler(T* target, void (T::*handler)(lumen::Ref* cell)) {
    tapTarget = target;
    tapCallback = [target, handler](lumen::Ref* cell) { (target->*handler)(cell); };
  }

  // The view's rectangle in window points (where it is drawn and where touches start a drag).
  lumen::Rect viewBoundingBox() const;
  // The window rectangle the cells are drawn in, for the widget drawn with `nodeToWorld`.
  lumen::Rect clipRect(const lumen::AffineTransform& nodeToWorld) const;

  void update(float dt) override;
  void draw(lumen::Renderer& renderer, const lumen::AffineTransform& nodeToWorld,
            uint8_t displayedOpacity) override;
  void touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesCancelled(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void describe(lumen::Json& out) const override;

  // Which way the list scrolls; the owner sets it after creating the widget.
  int scrollType = 0;
  lumen::Node* container = nullptr;
  lumen::Size viewSize;
  lumen::Size contentExtent;
  bool dragging = false;
  bool touchOn = true;
  float velocity = 0;
  int direction = 1;
  float overscroll = 0;
  NineSliceSprite* scrollBar = nullptr;
  float barRatio = 0;
  lumen::Size barSize;
  // Not owned: the receiver owns the widget.
  lumen::Ref* tapTarget = nullptr;
  std::function<void(lumen::Ref*)> tapCallback;

  // Whether the bar is anchored at its leading edge; shared by every scroll view.
  static bool barAtStart;

 protected:
  VEScrollView() = default;
  bool init();

 private:
  bool checkType() const;
  // Whether the screen holding the widget (its grandparent) is squeezed vertically.
  bool inSqueezedScreen() const;
  lumen::Vec2 inWidget(lumen::Vec2 worldPoint) const;
  void moveBar();

  lumen::Vec2 touchStartInView;
  lumen::Vec2 previousTouch;
};
