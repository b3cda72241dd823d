/*
 * Shows a rectangular part of a texture as one quad. The factories end in initWithTexture, which
 * picks the rect, and setTextureRect keeps the node's content size in step with it. Drawing takes
 * corner positions from the content size and texture coordinates from the rect, so changing the
 * content size alone stretches the picture. A sprite without a texture is valid and draws nothing.
 */
#include "scene/Sprite.h"

#include <cmath>

#include "base/Log.h"
#include "render/SpriteFrame.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"

namespace lumen {

Sprite::Sprite() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
}

Sprite* Sprite::create() {
  auto* sprite = new Sprite();
  sprite->autorelease();
  return sprite;
}

Sprite* Sprite::create(const std::string& file) {
  return create(file, Rect());
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
  auto* sprite = new Sprite();
  if (!sprite->initWithFile(file, rect)) {
    // Gives up the reference held since construction, as the sprite never reached the autorelease
    // pool.
    sprite->release();
    return nullptr;
  }
  sprite->autorelease();
  return sprite;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
  if (!texture) {
    LUMEN_ERROR("Sprite without a texture");
    return nullptr;
  }
  auto* sprite = new Sprite();
  sprite->initWithTexture(texture, rect);
  sprite->autorelease();
  return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  if (!frame) {
    LUMEN_ERROR("Sprite without a sprite frame");
    return nullptr;
  }
  Sprite* sprite = createWithTexture(frame->getTexture(), frame->getRect());
  // initWithTexture has already stored the texture's own name, which stays when the frame has
  // none.
  if (sprite && !frame->getFileName().empty()) sprite->fileName_ = frame->getFileName();
  return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
  SpriteFrame* frame = SpriteFrameCache::getInstance().spriteFrameByName(name);
  return frame ? createWithSpriteFrame(frame) : nullptr;
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
  texture_ = texture;
  fileName_ = texture ? texture->getFileName() : std::string();
  // A rect without a positive width and height stands for the whole picture, which is how
  // create(file) asks for it.
  bool whole = !(rect.size.width > 0 && rect.size.height > 0);
  setTextureRect(whole && texture ? Rect(Vec2(), texture->getContentSize()) : rect);
  return true;
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
  Texture2D* texture = TextureCache::getInstance().addImage(file);
  if (!texture) return false;
  initWithTexture(texture, rect);
  // Set after initWithTexture, which would overwrite it with the texture's name.
  fileName_ = file;
  return true;
}

// A usable rect is kept, so changing to another sheet of the same layout shows the same region;
// only an empty one grows to the whole picture.
void Sprite::setTexture(Texture2D* texture) {
  if (texture == texture_.get()) return;
  texture_ = texture;
  fileName_ = texture ? texture->getFileName() : std::string();
  if (texture && !(rect_.size.width > 0 && rect_.size.height > 0))
    setTextureRect(Rect(Vec2(), texture->getContentSize()));
}

void Sprite::setTextureRect(const Rect& rect) {
  rect_ = rect;
  setContentSize(rect.size);
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
  if (!frame) return;
  texture_ = frame->getTexture();
  fileName_ = frame->getFileName();
  setTextureRect(frame->getRect());
}

// Compares texture and rect, not the frame object, so separate frames over the same region both
// count as displayed.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
  return frame && frame->getTexture() == texture_.get() && frame->getRect() == rect_;
}

SpriteFrame* Sprite::displayFrame() const {
  return texture_ ? SpriteFrame::create(texture_.get(), rect_) : nullptr;
}

Quad Sprite::makeQuad(const AffineTransform& nodeToWorld, uint8_t displayedOpacity) const {
  const Size& size = getContentSize();
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;  // v0 is the top row
  if (texture_ && texture_->getPixelsWide() > 0 && texture_->getPixelsHigh() > 0) {
    // The rect is in the picture's points, which a picture at twice the resolution holds twice as
    // many texels of.
    const Size points = texture_->getContentSize();
    float tw = points.width;
    float th = points.height;
    // Points divide by points, so resolution cancels out: x 64 to 128 in a 256 point wide picture
    // gives 0.25 to 0.5 at one or two texels per point.
    u0 = rect_.getMinX() / tw;
    u1 = rect_.getMaxX() / tw;
    v0 = rect_.getMinY() / th;
    v1 = rect_.getMaxY() / th;
  }
  // Flipping swaps texture coordinates only; the corners stay where they are.
  if (flipX_) std::swap(u0, u1);
  if (flipY_) std::swap(v0, v1);
  const Color3B& c = getColor();
  auto corner = [&](float x, float y, float u, float v) {
    Vec2 p = nodeToWorld.apply(Vec2(x, y));
    Vertex vert;
    vert.x = p.x;
    vert.y = p.y;
    vert.u = u;
    vert.v = v;
    vert.r = c.r, vert.g = c.g, vert.b = c.b, vert.a = displayedOpacity;
    return vert;
  };
  // The order is bottom left, bottom right, top left, top right. The bottom corners take v1
  // because node y runs up while picture rows run down.
  return Quad{corner(0, 0, u0, v1), corner(size.width, 0, u1, v1), corner(0, size.height, u0, v0),
              corner(size.width, size.height, u1, v0)};
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {
  if (!texture_) return;
  // Fully transparent with ordinary blending leaves no mark; other blend modes may still write.
  if (displayedOpacity == 0 && blendFunc_ == BlendFunc{}) return;
  Quad quad = makeQuad(nodeToWorld, displayedOpacity);
  renderer.drawQuads(texture_.get(), getShaderProgram(), blendFunc_, &quad, 1);
}

void Sprite::describe(Json& out) const {
  out.set("texture", fileName_);
  if (texture_) {
    // The part of the picture shown, in its texels (its size in points times texels per point).
    const float perPoint = static_cast<float>(texture_->getTexelsPerPoint());
    // Rounded rather than cut off, so a size of 65.99 texels is reported as 66.
    out.set("texels",
            Json(Json::Array{Json(static_cast<long long>(std::llround(rect_.size.width * perPoint))),
                             Json(static_cast<long long>(std::llround(rect_.size.height * perPoint)))}));
  }
}

}  // namespace lumen
