/*
 * Keeps an off-screen picture of one node with the shape of a mask sprite erased from its alpha.
 * Each drawing call opens the picture, draws the object if asked to, erases with the mask and
 * closes the picture. It then records on the picture's texture which box may be see-through, if
 * the rest is known to be opaque. maskWhenChanged() wraps this with a comparison against the last
 * drawn state, so it can be called often at little cost. The object, mask and picture are held by
 * reference for as long as the node uses them.
 */
#include "CCMask.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "core/Director.h"
#include "render/Renderer.h"
#include "render/Texture2D.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace {

// Destination alpha becomes its old value times (1 - mask alpha); colours are not written.
constexpr lumen::BlendFunc kEraseBlend{lumen::blend::Zero, lumen::blend::OneMinusSrcAlpha};
// The picture is shown with its own alpha, so the erased places let the scene behind come through.
constexpr lumen::BlendFunc kAlphaBlend{lumen::blend::SrcAlpha, lumen::blend::OneMinusSrcAlpha};
constexpr lumen::ColorMask kAlphaOnly{false, false, false, true};

}  // namespace

CCMask* CCMask::createMaskForObject(lumen::Node* object, lumen::Sprite* mask) {
  auto* node = new CCMask();
  if (!node->initWithObject(object, mask)) {
    // Drops the reference that came with `new`, which destroys the half-built node; on success
    // autorelease() hands that reference over instead.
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
  // The picture is as large as the window, so centring it there makes the two coincide.
  picture->setPosition(window.width / 2, window.height / 2);
  setMasked(picture);
  return true;
}

void CCMask::setObject(lumen::Node* object) {
  object_ = object;
}

void CCMask::setMask(lumen::Sprite* mask) {
  mask_ = mask;
  // This changes the caller's own sprite: drawn elsewhere, it would erase there too.
  if (mask_) mask_->setBlendFunc(kEraseBlend);
}

void CCMask::setMasked(lumen::RenderTexture* masked) {
  // Without this, setting the same picture again would remove it and add it back.
  if (masked == masked_.get()) return;
  // Kept until the swap is done: removing the old picture may drop its last other reference.
  lumen::RefPtr<lumen::RenderTexture> old = masked_;
  masked_ = masked;
  if (old && old->getParent() == this) removeChild(old.get(), true);
  if (masked_ && masked_->getParent() != this) {
    // A picture shown under another node is detached first, as a node has one parent at a time.
    if (masked_->getParent()) masked_->removeFromParentAndCleanup(false);
    addChild(masked_.get());
  }
}

void CCMask::drawMaskPass() {
  if (!mask_) return;
  // Limits the erasing to alpha. Over an opaque object, a mask alpha of 1 leaves 0 and one of 0.25
  // leaves 0.75. The default mask is put back afterwards so that the limit does not reach the next
  // object drawn.
  masked_->setColorMask(kAlphaOnly);
  masked_->drawNode(mask_.get());
  masked_->setColorMask(lumen::ColorMask{});
}

// Records the box only when everything outside it is sure to be opaque. In any doubtful case it
// returns without touching the texture's fields, which costs some drawing but cannot hide
// something visible. It must run after the drawing it describes.
void CCMask::noteSeeThroughBox(const lumen::Rect* keptBox) {
  lumen::Texture2D* target = masked_->getTexture();
  const auto* object = dynamic_cast<const lumen::Sprite*>(object_.get());
  // Only a sprite can qualify, since other nodes offer no texture whose opacity could be checked.
  const lumen::Texture2D* picture = object ? object->getTexture() : nullptr;
  // Drawn into the picture as the target's drawNode does: by its own transform, at full opacity.
  if (!target || !target->gpuValid || !mask_ || !object || !picture || !picture->gpuValid ||
      !picture->visibleKnown || !picture->opaque || !object->isVisible() || object->getOpacity() != 255 ||
      !object->getChildren().empty() || object->getShaderProgram() ||
      !(object->getBlendFunc() == kAlphaBlend))
    return;
  const float w = static_cast<float>(masked_->getPixelsWide());
  const float h = static_cast<float>(masked_->getPixelsHigh());
  // Gives the smallest upright rectangle around the four corners, so it also encloses a turned
  // mask.
  auto bounds = [](const lumen::Quad& q) {
    const float x0 = std::min({q.bl.x, q.br.x, q.tl.x, q.tr.x}),
                x1 = std::max({q.bl.x, q.br.x, q.tl.x, q.tr.x});
    const float y0 = std::min({q.bl.y, q.br.y, q.tl.y, q.tr.y}),
                y1 = std::max({q.bl.y, q.br.y, q.tl.y, q.tr.y});
    return lumen::Rect(x0, y0, x1 - x0, y1 - y0);
  };
  // The object must be upright and cover every pixel of the picture.
  const lumen::Quad cover = object->makeQuad(object->nodeToParentTransform(), 255);
  // Needed because the bounds of a turned object can cover the picture while its corners leave
  // gaps.
  const bool upright = cover.bl.x == cover.tl.x && cover.br.x == cover.tr.x && cover.bl.y == cover.br.y &&
                       cover.tl.y == cover.tr.y;
  const lumen::Rect covered = bounds(cover);
  if (!upright || covered.getMinX() > 0 || covered.getMinY() > 0 || covered.getMaxX() < w ||
      covered.getMaxY() < h)
    return;
  // The mask erases only within its own box; a texel more on each side, so that filtering across the
  // box's edge reads opaque texels alone. One texel per point, rows from the bottom as drawn.
  lumen::Rect box = bounds(mask_->makeQuad(mask_->nodeToParentTransform(), 255));
  if (keptBox) box = box.unionWithRect(*keptBox);
  // Rounds outwards, adds the extra texel and stays inside the picture: a box from x 100.4 to
  // 200.2 becomes 99 to 202.
  target->seeThroughX0 = std::clamp(static_cast<int>(std::floor(box.getMinX())) - 1, 0, static_cast<int>(w));
  target->seeThroughX1 = std::clamp(static_cast<int>(std::ceil(box.getMaxX())) + 1, 0, static_cast<int>(w));
  target->seeThroughY0 = std::clamp(static_cast<int>(std::floor(box.getMinY())) - 1, 0, static_cast<int>(h));
  target->seeThroughY1 = std::clamp(static_cast<int>(std::ceil(box.getMaxY())) + 1, 0, static_cast<int>(h));
  target->opaqueAroundSeeThrough = true;
}

void CCMask::maskWithoutClear() {
  if (!masked_) return;
  masked_->begin();
  masked_->drawNode(object_.get());
  drawMaskPass();
  masked_->end();
  noteSeeThroughBox();
}

// Collects the numbers and textures that decide the picture and redraws only if they differ from
// the last set. Changes it does not collect, such as those in the object's children, need a direct
// call to maskWithoutClear().
void CCMask::maskWhenChanged() {
  if (!masked_) return;
  std::vector<float> state;
  std::vector<const void*> textures;
  for (const lumen::Node* node : {object_.get(), static_cast<lumen::Node*>(mask_.get())}) {
    if (!node) {
      // A missing node adds one number where a present one adds at least eight, so the lists
      // differ when a node appears or goes away.
      state.push_back(-1);
      continue;
    }
    const lumen::AffineTransform& t = node->nodeToParentTransform();
    state.insert(state.end(), {t.a, t.b, t.c, t.d, t.tx, t.ty, static_cast<float>(node->getOpacity()),
                               node->isVisible() ? 1.0f : 0.0f});
    if (const auto* sprite = dynamic_cast<const lumen::Sprite*>(node)) {
      const lumen::Rect& r = sprite->getTextureRect();
      // Kept as an address for comparison only; it is not dereferenced later and holds no
      // reference.
      textures.push_back(sprite->getTexture());
      state.insert(state.end(), {r.origin.x, r.origin.y, r.size.width, r.size.height});
    }
  }
  const lumen::Sprite* shown = masked_->getSprite();
  const bool kept = shown && shown->getTexture() && shown->getTexture()->gpuValid;
  // An unchanged state is not enough: if the texture lost its contents, the picture has to be
  // drawn again.
  if (kept && state == drawnFrom_ && textures == drawnTextures_) return;
  maskWithoutClear();
  // Only this path updates the remembered state; direct calls to the other drawing methods leave
  // it alone.
  drawnFrom_ = std::move(state);
  drawnTextures_ = std::move(textures);
}

void CCMask::maskWithClear(float r, float g, float b, float a) {
  if (!masked_) return;
  masked_->beginWithClear(r, g, b, a);
  masked_->drawNode(object_.get());
  drawMaskPass();
  masked_->end();
  noteSeeThroughBox();
}

void CCMask::reDrawMask() {
  if (!masked_) return;
  // Erasing again keeps what was see-through and opens the mask's new box.
  const lumen::Texture2D* target = masked_->getTexture();
  // The earlier box is copied before the picture is opened again, because it has to describe the
  // state before this pass.
  const bool known = target && target->opaqueAroundSeeThrough;
  const lumen::Rect kept(static_cast<float>(target ? target->seeThroughX0 : 0),
                         static_cast<float>(target ? target->seeThroughY0 : 0),
                         static_cast<float>(target ? target->seeThroughX1 - target->seeThroughX0 : 0),
                         static_cast<float>(target ? target->seeThroughY1 - target->seeThroughY0 : 0));
  masked_->begin();
  drawMaskPass();
  masked_->end();
  // If the surroundings were not known to be opaque before, another erasing pass cannot make them
  // so. An empty earlier box is left out so that its origin does not stretch the new one.
  if (known) noteSeeThroughBox(kept.size.width > 0 && kept.size.height > 0 ? &kept : nullptr);
}
