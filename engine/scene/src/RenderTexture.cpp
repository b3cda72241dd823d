#include "scene/RenderTexture.h"

#include <algorithm>

#include "base/Log.h"
#include "core/Director.h"
#include "render/Texture2D.h"
#include "scene/Sprite.h"

namespace lumen {

RenderTexture* RenderTexture::create(int width, int height, int texelsPerPoint) {
  auto* rt = new RenderTexture();
  if (!rt->init(width, height, texelsPerPoint)) {
    rt->release();
    return nullptr;
  }
  rt->autorelease();
  return rt;
}

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture() {
  if (drawing_) end();
}

bool RenderTexture::init(int width, int height, int texelsPerPoint) {
  texelsPerPoint = std::clamp(texelsPerPoint, 1, 2);
  if (width < 1 || height < 1 || width * texelsPerPoint > 16384 || height * texelsPerPoint > 16384) {
    LUMEN_ERROR("Render texture of %dx%d points at %d texels per point cannot be made", width, height,
                texelsPerPoint);
    return false;
  }
  width_ = width * texelsPerPoint;
  height_ = height * texelsPerPoint;
  texelsPerPoint_ = texelsPerPoint;
  // Starts transparent; the renderer gives it GPU storage when it is first drawn into or shown, and
  // no pixels are kept for it here (a window-sized picture would hold 3 MB of zeros, 12 MB at two
  // texels per point).
  texture_ = Texture2D::createBlank(width_, height_, texelsPerPoint);
  if (!texture_) return false;
  sprite_ = Sprite::createWithTexture(texture_.get());
  if (!sprite_) return false;
  // GL pictures have their first row at the bottom.
  sprite_->setFlipY(true);
  sprite_->setBlendFunc(BlendFunc{blend::SrcAlpha, blend::OneMinusSrcAlpha});
  addChild(sprite_.get());
  return true;
}

Renderer* RenderTexture::renderer() const {
  return Director::getInstance().getRenderer();
}

void RenderTexture::begin() {
  if (drawing_) {
    LUMEN_WARN("Render texture begun twice; the second begin is ignored");
    return;
  }
  drawing_ = true;
  drawingRenderer_ = renderer();
  // What the owner said of the picture's opacity no longer holds once it is drawn into.
  texture_->opaqueAroundSeeThrough = false;
  if (drawingRenderer_) drawingRenderer_->beginRenderTarget(texture_.get(), nullptr);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
  if (drawing_) {
    LUMEN_WARN("Render texture begun twice; the second begin is ignored");
    return;
  }
  drawing_ = true;
  drawingRenderer_ = renderer();
  Color4F color(r, g, b, a);
  // What the owner said of the picture's opacity no longer holds once it is drawn into.
  texture_->opaqueAroundSeeThrough = false;
  if (drawingRenderer_) drawingRenderer_->beginRenderTarget(texture_.get(), &color);
}

void RenderTexture::end() {
  if (!drawing_) {
    LUMEN_WARN("Render texture ended without a begin");
    return;
  }
  drawing_ = false;
  // The renderer in use when drawing began; it may only have gone if the Director was torn down.
  if (drawingRenderer_ && drawingRenderer_ == renderer()) {
    drawingRenderer_->setColorMask(ColorMask{});
    drawingRenderer_->endRenderTarget();
  }
  drawingRenderer_ = nullptr;
}

void RenderTexture::clear(float r, float g, float b, float a) {
  beginWithClear(r, g, b, a);
  end();
}

void RenderTexture::drawNode(Node* node) {
  if (!node) return;
  if (!drawing_) {
    LUMEN_WARN("Render texture: drawNode outside begin/end is ignored");
    return;
  }
  if (drawingRenderer_) node->visit(*drawingRenderer_, AffineTransform::identity(), 255);
}

void RenderTexture::setColorMask(ColorMask mask) {
  if (drawing_ && drawingRenderer_) drawingRenderer_->setColorMask(mask);
}

bool RenderTexture::readPixels(std::vector<uint8_t>& rgba) const {
  rgba.clear();
  if (Renderer* r = renderer()) r->readRenderTarget(texture_.get(), rgba);
  return !rgba.empty();
}

void RenderTexture::describe(Json& out) const {
  out.set("pixelsWide", width_);
  out.set("pixelsHigh", height_);
}

}  // namespace lumen
