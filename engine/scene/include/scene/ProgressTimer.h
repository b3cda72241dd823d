#pragma once
// Shows part of a sprite's picture according to a percentage (0..100): as a bar growing from a
// midpoint, or as a radial sweep clockwise from twelve o'clock around the midpoint.
//
// Bar: the midpoint (0..1 in each axis) is where the bar grows from; the change rate says which
// axes grow with the percentage: (1, 0) grows horizontally only, (0, 1) vertically, (1, 1) both.
// With midpoint (0, 0.5) and rate (1, 0) the bar fills from left to right.
// ProgressTo / ProgressFromTo drive the percentage.

#include "action/ActionProgress.h"
#include "base/Ref.h"
#include "render/Renderer.h"
#include "scene/Node.h"

namespace lumen {

class Sprite;

enum class ProgressTimerType { Radial, Bar };

class ProgressTimer : public Node, public PercentageTarget {
 public:
  // Null without a sprite. The timer takes the sprite's size; the sprite is not a child.
  static ProgressTimer* create(Sprite* sprite);
  ~ProgressTimer() override;

  void setType(ProgressTimerType type) { type_ = type; }
  ProgressTimerType getType() const { return type_; }
  // Clamped to 0..100.
  void setPercentage(float percentage) override;
  float getPercentage() const override { return percentage_; }
  void setMidpoint(const Vec2& midpoint);
  const Vec2& getMidpoint() const { return midpoint_; }
  void setBarChangeRate(const Vec2& rate);
  const Vec2& getBarChangeRate() const { return barChangeRate_; }
  // Radial only: sweep counter-clockwise instead.
  void setReverseDirection(bool reverse) { reverse_ = reverse; }
  bool isReverseDirection() const { return reverse_; }
  void setSprite(Sprite* sprite);
  Sprite* getSprite() const { return sprite_.get(); }

  // The shown part in unit coordinates of the picture (x, y in 0..1, y up): for the bar the
  // rectangle [min, max]; for the radial sweep the fan's outline, centre first.
  void barBounds(Vec2& min, Vec2& max) const;
  std::vector<Vec2> radialOutline() const;

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) override;
  void describe(Json& out) const override;

 protected:
  ProgressTimer();

 private:
  Vertex vertexAt(const Vec2& unit, const AffineTransform& nodeToWorld, uint8_t opacity) const;

  RefPtr<Sprite> sprite_;
  ProgressTimerType type_ = ProgressTimerType::Radial;
  float percentage_ = 0;
  Vec2 midpoint_{0.5f, 0.5f};
  Vec2 barChangeRate_{1, 1};
  bool reverse_ = false;
};

}  // namespace lumen
