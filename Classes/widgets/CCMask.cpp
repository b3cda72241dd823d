#include "CCMask.h"

#include "base/Log.h"
#include "core/Director.h"
#include "render/Renderer.h"
#include "render/Texture2D.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace {

// Destination alpha becomes its old value times (1 - mask alpha); colours are not written.
constexpr lumen::BlendFunc kEraseBlend{lumen::blend::Zero, lumen::blend::OneMinusSrcAlpha};
constexpr lumen::BlendFunc kAlphaBlend{lumen::blend::SrcAlpha, lumen::blend::OneMinusSrcAlpha};
constexpr lumen::ColorMask kAlphaOnly{false, false, false, true};

}  // namespace

CCMask* CCMask::createMaskForObject(lumen::Node* object, lumen::Sprite* mask) {
  auto* node = new CCMask();
  if (!node->initWithObject(object, mask)) {
    node->release();
    return nullptr;
  }
  node->autorelease();
  return node;
}

bool CCMask::initWithObject(lumen::Node* object, lumen::Sprite* mask) {
  LUMEN_ASSERT(object != nullptr, "Invalid sprite for object");
  LUMEN_ASSERT(mask != nullptr, "Invalid sprite for mask");
  if (!object || !mask) return false;
  setObject(object);
  setMask(mask);

  const lumen::Size window = lumen::Director::getInstance().getWinSize();
  lumen::RenderTexture* picture =
      lumen::RenderTexture::create(static_cast<int>(window.width), static_cast<int>(window.height));
  if (!picture) {
    LUMEN_ERROR("mask node: no %dx%d picture could be made", static_cast<int>(window.width),
                static_cast<int>(window.height));
    return false;
  }
  if (lumen::Sprite* shown = picture->getSprite()) shown->setBlendFunc(kAlphaBlend);
  picture->setPosition(window.width / 2, window.height / 2);
  setMasked(picture);
  return true;
}

void CCMask::setObject(lumen::Node* object) {
  object_ = object;
}

void CCMask::setMask(lumen::Sprite* mask) {
  mask_ = mask;
  if (mask_) mask_->setBlendFunc(kEraseBlend);
}

void CCMask::setMasked(lumen::RenderTexture* masked) {
  if (masked == masked_.get()) return;
  // Kept until the swap is done: removing the old picture may drop its last other reference.
  lumen::RefPtr<lumen::RenderTexture> old = masked_;
  masked_ = masked;
  if (old && old->getParent() == this) removeChild(old.get(), true);
  if (masked_ && masked_->getParent() != this) {
    if (masked_->getParent()) masked_->removeFromParentAndCleanup(false);
    addChild(masked_.get());
  }
}

void CCMask::drawMaskPass() {
  if (!mask_) return;
  masked_->setColorMask(kAlphaOnly);
  masked_->drawNode(mask_.get());
  masked_->setColorMask(lumen::ColorMask{});
}

void CCMask::maskWithoutClear() {
  if (!masked_) return;
  masked_->begin();
  masked_->drawNode(object_.get());
  drawMaskPass();
  masked_->end();
}

void CCMask::maskWhenChanged() {
  if (!masked_) return;
  std::vector<float> state;
  std::vector<const void*> textures;
  for (const lumen::Node* node : {object_.get(), static_cast<lumen::Node*>(mask_.get())}) {
    if (!node) {
      state.push_back(-1);
      continue;
    }
    const lumen::AffineTransform& t = node->nodeToParentTransform();
    state.insert(state.end(), {t.a, t.b, t.c, t.d, t.tx, t.ty, static_cast<float>(node->getOpacity()),
                               node->isVisible() ? 1.0f : 0.0f});
    if (const auto* sprite = dynamic_cast<const lumen::Sprite*>(node)) {
      const lumen::Rect& r = sprite->getTextureRect();
      textures.push_back(sprite->getTexture());
      state.insert(state.end(), {r.origin.x, r.origin.y, r.size.width, r.size.height});
    }
  }
  const lumen::Sprite* shown = masked_->getSprite();
  const bool kept = shown && shown->getTexture() && shown->getTexture()->gpuValid;
  if (kept && state == drawnFrom_ && textures == drawnTextures_) return;
  maskWithoutClear();
  drawnFrom_ = std::move(state);
  drawnTextures_ = std::move(textures);
}

void CCMask::maskWithClear(float r, float g, float b, float a) {
  if (!masked_) return;
  masked_->beginWithClear(r, g, b, a);
  masked_->drawNode(object_.get());
  drawMaskPass();
  masked_->end();
}

void CCMask::reDrawMask() {
  if (!masked_) return;
  masked_->begin();
  drawMaskPass();
  masked_->end();
}
