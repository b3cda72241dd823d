#include "CMagnifier.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Log.h"
#include "core/Director.h"
#include "core/Touch.h"
#include "render/Texture2D.h"
#include "scene/RenderTexture.h"

namespace {

// Segments of a round lens's rim: smooth at the lens sizes used, one draw call whatever the count.
constexpr int kRimSegments = 72;

lumen::Vertex mix(const lumen::Quad& q, float s, float t) {
  // The quad is an affine image of the content rectangle, so positions and texture coordinates at
  // fractions (s, t) from its bottom-left corner are linear in s and t.
  auto along = [&](float bl, float br, float tl) { return bl + (br - bl) * s + (tl - bl) * t; };
  lumen::Vertex v = q.bl;
  v.x = along(q.bl.x, q.br.x, q.tl.x);
  v.y = along(q.bl.y, q.br.y, q.tl.y);
  v.u = along(q.bl.u, q.br.u, q.tl.u);
  v.v = along(q.bl.v, q.br.v, q.tl.v);
  return v;
}

}  // namespace

CMagnifier* CMagnifier::create() {
  auto* magnifier = new CMagnifier();
  magnifier->autorelease();
  return magnifier;
}

void CMagnifier::initWithCurrentScreen() {
  lumen::Node* parent = getParent();
  if (!parent) LUMEN_WARN("magnifier: no parent to take a picture of; the picture stays empty");
  if (snapshot_ && snapshot_->getTexelsPerPoint() != density_) {
    // The old picture may still be shown: the new one replaces it below.
    snapshot_.reset();
  }
  if (!snapshot_) {
    const lumen::Size window = lumen::Director::getInstance().getWinSize();
    snapshot_ = lumen::RenderTexture::create(static_cast<int>(window.width), static_cast<int>(window.height),
                                             density_);
    if (!snapshot_) {
      LUMEN_ERROR("magnifier: no %dx%d picture could be made", static_cast<int>(window.width),
                  static_cast<int>(window.height));
      return;
    }
  }
  snapshot_->beginWithClear(0, 0, 0, 0);
  // The magnifier is below its parent too; drawn into its own picture it would sample the texture
  // being drawn into and show a lens inside the lens.
  const bool wasVisible = isVisible();
  setVisible(false);
  snapshot_->drawNode(parent);
  setVisible(wasVisible);
  snapshot_->end();

  setTexture(snapshot_->getTexture());
  setTextureRect(rectFromCoordinates(getPosition() +
                                     lumen::Vec2(getContentSize().width / 2, getContentSize().height / 2)));
  setFlipY(true);
  setAnchorPoint(lumen::Vec2(0.5f, 0.5f));
  setScale(scaleFactor_);
}

void CMagnifier::setSnapshotDensity(int texelsPerPoint) {
  density_ = std::clamp(texelsPerPoint, 1, 2);
}

lumen::Rect CMagnifier::rectFromCoordinates(lumen::Vec2 p) const {
  const float f = scaleFactor_;
  return lumen::Rect(p.x - size_.width / (2 * f), p.y - size_.height / (2 * f), size_.width / f,
                     size_.height / f);
}

void CMagnifier::showAt(lumen::Vec2 p) {
  setPosition(p);
  showAround(p);
}

void CMagnifier::showAround(lumen::Vec2 picturePoint) {
  setTextureRect(rectFromCoordinates(picturePoint));
}

bool CMagnifier::touchBegan(lumen::Touch* touch, lumen::Event*) {
  showAt(touch->getLocation());
  return true;
}

void CMagnifier::touchMoved(lumen::Touch* touch, lumen::Event*) {
  showAt(touch->getLocation());
}

void CMagnifier::draw(lumen::Renderer& renderer, const lumen::AffineTransform& nodeToWorld,
                      uint8_t displayedOpacity) {
  if (!round_) {
    Sprite::draw(renderer, nodeToWorld, displayedOpacity);
    return;
  }
  if (!getTexture() || (displayedOpacity == 0 && getBlendFunc() == lumen::BlendFunc{})) return;
  const lumen::Quad quad = makeQuad(nodeToWorld, displayedOpacity);
  std::vector<lumen::Vertex> fan;
  fan.reserve(kRimSegments + 2);
  fan.push_back(mix(quad, 0.5f, 0.5f));
  for (int i = 0; i <= kRimSegments; ++i) {
    const float angle = 2 * 3.14159265f * static_cast<float>(i) / kRimSegments;
    fan.push_back(mix(quad, 0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle)));
  }
  renderer.drawTriangleFan(getTexture(), getShaderProgram(), getBlendFunc(), fan.data(), fan.size());
}

void CMagnifier::describe(lumen::Json& out) const {
  Sprite::describe(out);
  lumen::Json size = lumen::Json::array();
  size.push(size_.width);
  size.push(size_.height);
  out.set("lensSize", std::move(size));
  out.set("scaleFactor", scaleFactor_);
  out.set("round", round_);
}
