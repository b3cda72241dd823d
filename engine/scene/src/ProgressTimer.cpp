/*
 * Draws a sprite's picture partly, up to a percentage, either as a bar or as a radial sweep. The
 * shapes are worked out in a unit square laid over the node, (0, 0) at the bottom left, by
 * barBounds or radialOutline; vertexAt then turns unit points into world positions and texture
 * coordinates. Texture, rect, flips, colour and blending are read from the sprite at draw time,
 * not stored here. The setters hold the percentage within 0 to 100 and the unit values within 0 to
 * 1, and the geometry relies on that.
 */
#include "scene/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/Log.h"
#include "render/Texture2D.h"
#include "scene/Sprite.h"

namespace lumen {

namespace {
Vec2 clampUnit(const Vec2& v) {
  return Vec2(std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f));
}
}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
  if (!sprite) {
    LUMEN_WARN("ProgressTimer::create without a sprite");
    return nullptr;
  }
  auto* timer = new ProgressTimer();
  timer->setSprite(sprite);
  timer->autorelease();
  return timer;
}

ProgressTimer::ProgressTimer() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
}

ProgressTimer::~ProgressTimer() = default;

// The size is copied here only: draw rereads the sprite's texture rect but not its size, so a
// sprite resized later has to be set again.
void ProgressTimer::setSprite(Sprite* sprite) {
  sprite_ = sprite;
  setContentSize(sprite ? sprite->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float percentage) {
  // std::clamp would let NaN through, as comparisons with NaN are false. Infinities also become 0,
  // not 100.
  if (!std::isfinite(percentage)) percentage = 0;
  percentage_ = std::clamp(percentage, 0.0f, 100.0f);
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
  midpoint_ = clampUnit(midpoint);
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
  barChangeRate_ = clampUnit(rate);
}

void ProgressTimer::barBounds(Vec2& min, Vec2& max) const {
  const float alpha = percentage_ / 100.0f;
  // Axes that do not change with the percentage are always shown whole.
  Vec2 extent(1 - barChangeRate_.x + barChangeRate_.x * alpha,
              1 - barChangeRate_.y + barChangeRate_.y * alpha);
  // The midpoint splits the hidden part between both sides. With rate (1, 0) at 30 percent the
  // extent is (0.3, 1): midpoint x 0.5 shows 0.35 to 0.65, midpoint x 0 shows 0 to 0.3.
  min = Vec2(midpoint_.x * (1 - extent.x), midpoint_.y * (1 - extent.y));
  max = min + extent;
}

std::vector<Vec2> ProgressTimer::radialOutline() const {
  std::vector<Vec2> points;
  const float alpha = percentage_ / 100.0f;
  if (alpha <= 0) return points;
  const Vec2 m = midpoint_;
  const float sign = reverse_ ? -1.0f : 1.0f;
  constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
  // Angle of a point seen from the midpoint, clockwise (or counter-clockwise) from straight up.
  auto angleOf = [&](const Vec2& p) {
    float a = std::atan2(sign * (p.x - m.x), p.y - m.y);
    return a < 0 ? a + kTwoPi : a;
  };
  // Where the ray at angle a leaves the unit square.
  auto edgeAt = [&](float a) {
    Vec2 d(sign * std::sin(a), std::cos(a));
    float t = std::numeric_limits<float>::max();
    // Only sides the ray heads towards count, and the nearest one wins. The 1e-6 limit keeps a ray
    // parallel to a side from dividing by zero.
    if (d.x > 1e-6f) t = std::min(t, (1 - m.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -m.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1 - m.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -m.y / d.y);
    return clampUnit(m + d * t);
  };
  const float sweep = alpha * kTwoPi;
  std::vector<std::pair<float, Vec2>> corners;
  for (Vec2 c : {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1)}) {
    float a = angleOf(c);
    // Strict bounds, because edgeAt supplies the points at both ends of the sweep.
    if (a > 0 && a < sweep) corners.emplace_back(a, c);
  }
  std::sort(corners.begin(), corners.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  // The fan needs its centre first and the rim in sweep order. Centred at 50 percent, not
  // reversed: (0.5, 0.5), (0.5, 1), (1, 1), (1, 0), (0.5, 0).
  points.push_back(m);
  points.push_back(edgeAt(0));
  for (const auto& corner : corners) points.push_back(corner.second);
  points.push_back(edgeAt(std::min(sweep, kTwoPi)));
  return points;
}

Vertex ProgressTimer::vertexAt(const Vec2& unit, const AffineTransform& nodeToWorld, uint8_t opacity) const {
  const Size& size = getContentSize();
  Vec2 p = nodeToWorld.apply(Vec2(unit.x * size.width, unit.y * size.height));
  Vertex v;
  v.x = p.x;
  v.y = p.y;
  // Texture coordinates inside the sprite's part of its picture (picture rows run top down).
  Texture2D* texture = sprite_->getTexture();
  const Rect& rect = sprite_->getTextureRect();
  // The rect is in the picture's points.
  const Size points = texture ? texture->getContentSize() : Size(1, 1);
  float tw = points.width > 0 ? points.width : 1;
  float th = points.height > 0 ? points.height : 1;
  float ux = sprite_->isFlipX() ? 1 - unit.x : unit.x;
  float uy = sprite_->isFlipY() ? 1 - unit.y : unit.y;
  // A rect starting at x 32 and 64 wide in a 128 point picture gives unit x 0.25 the value (32 +
  // 16) / 128 = 0.375.
  v.u = (rect.origin.x + ux * rect.size.width) / tw;
  v.v = (rect.origin.y + (1 - uy) * rect.size.height) / th;
  const Color3B& c = sprite_->getColor();
  v.r = c.r;
  v.g = c.g;
  v.b = c.b;
  v.a = opacity;
  return v;
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {
  if (!sprite_ || percentage_ <= 0 || displayedOpacity == 0) return;
  Texture2D* texture = sprite_->getTexture();
  if (!texture) return;
  const auto opacity = static_cast<uint8_t>(displayedOpacity * sprite_->getOpacity() / 255);
  ShaderProgram* program = sprite_->getShaderProgram();
  if (type_ == ProgressTimerType::Bar) {
    Vec2 min, max;
    barBounds(min, max);
    if (max.x <= min.x || max.y <= min.y) return;
    Quad quad;
    quad.bl = vertexAt(min, nodeToWorld, opacity);
    quad.br = vertexAt(Vec2(max.x, min.y), nodeToWorld, opacity);
    quad.tl = vertexAt(Vec2(min.x, max.y), nodeToWorld, opacity);
    quad.tr = vertexAt(max, nodeToWorld, opacity);
    renderer.drawQuads(texture, program, sprite_->getBlendFunc(), &quad, 1);
    return;
  }
  std::vector<Vec2> outline = radialOutline();
  if (outline.size() < 3) return;
  std::vector<Vertex> fan;
  fan.reserve(outline.size());
  for (const Vec2& p : outline) fan.push_back(vertexAt(p, nodeToWorld, opacity));
  renderer.drawTriangleFan(texture, program, sprite_->getBlendFunc(), fan.data(), fan.size());
}

void ProgressTimer::describe(Json& out) const {
  out.set("percentage", percentage_);
  out.set("type", type_ == ProgressTimerType::Bar ? "bar" : "radial");
}

}  // namespace lumen
