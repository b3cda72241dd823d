#pragma once
// A magnifying glass: a sprite showing, around a point, a window of a picture of its parent's
// scene, enlarged by its scale factor. initWithCurrentScreen() takes the picture (a window-sized
// render texture made on the first call and reused after); the touch handlers (register the
// magnifier as a targeted touch handler) move it to the finger and show what lies under it.
//
// The picture is of the parent drawn as if the parent's parent were the window, so point p of
// the picture is point p of the parent's parent; the touch handlers assume that space is the
// window's (the parent's parent at the origin, unscaled). Give the magnifier a parent and a scale
// factor other than 0 before taking a picture.
//
// Round, the magnifier shows the disc inscribed in its rectangle instead of the whole rectangle.

#include "base/Ref.h"
#include "core/TouchDispatcher.h"
#include "scene/Sprite.h"

namespace lumen {
class RenderTexture;
}  // namespace lumen

class CMagnifier : public lumen::Sprite, public lumen::TargetedTouchDelegate {
 public:
  // A plain sprite with no picture, a zero size and a scale factor of 1.
  static CMagnifier* create();

  // The size of the lens on the screen, in points.
  virtual lumen::Size getSize() const { return size_; }
  virtual void setSize(const lumen::Size& size) { size_ = size; }
  // The enlargement.
  virtual float getScaleFactor() const { return scaleFactor_; }
  virtual void setScaleFactor(float factor) { scaleFactor_ = factor; }
  // Takes a new picture of the parent and everything below it (the magnifier itself left out)
  // and shows it: upside down as render textures are, anchored at its centre, at the scale factor.
  virtual void initWithCurrentScreen();

  // Touch began: moves to the touch and claims it. Touch moved: follows it.
  bool touchBegan(lumen::Touch* touch, lumen::Event* event) override;
  void touchMoved(lumen::Touch* touch, lumen::Event* event) override;

  // The part of the picture shown around point p: lens size (w, h), scale factor f give
  // (p.x - w / 2f, p.y - h / 2f, w / f, h / f), which fills the lens when shown at scale f.
  lumen::Rect rectFromCoordinates(lumen::Vec2 p) const;
  // Moves the magnifier to `p` and shows the picture around `p`.
  void showAt(lumen::Vec2 p);
  // Shows the picture around `picturePoint` without moving (for owners whose parent space is not
  // the picture's).
  void showAround(lumen::Vec2 picturePoint);

  // Texels per point of the picture (1 by default; 2 holds twice the detail of the screen each
  // way, drawn from pictures at twice the resolution where they are loaded). The lens's sizes stay
  // in points. A change makes a new picture at the next initWithCurrentScreen().
  void setSnapshotDensity(int texelsPerPoint);
  int getSnapshotDensity() const { return density_; }

  void setRound(bool round) { round_ = round; }
  bool isRound() const { return round_; }
  // The picture, or null before the first initWithCurrentScreen().
  lumen::RenderTexture* getSnapshot() const { return snapshot_.get(); }

  void draw(lumen::Renderer& renderer, const lumen::AffineTransform& nodeToWorld,
            uint8_t displayedOpacity) override;
  void describe(lumen::Json& out) const override;

 protected:
  CMagnifier() = default;

 private:
  lumen::RefPtr<lumen::RenderTexture> snapshot_;
  lumen::Size size_;
  float scaleFactor_ = 1;
  int density_ = 1;
  bool round_ = false;
};
