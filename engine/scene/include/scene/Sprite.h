#pragma once
// A textured rectangle. Its content size is the size of its picture (or picture part), known from
// the picture header without any GL context.

#include <string>

#include "render/Renderer.h"
#include "scene/Node.h"

namespace lumen {

class Texture2D;
class SpriteFrame;

class Sprite : public Node {
 public:
  // An empty sprite (no texture, draws nothing).
  static Sprite* create();
  // Null for a missing or corrupt picture (the texture cache logs it once).
  static Sprite* create(const std::string& file);
  static Sprite* create(const std::string& file, const Rect& rect);
  // `rect` in the texture's points (its texels at one texel per point); the whole texture when
  // empty.
  static Sprite* createWithTexture(Texture2D* texture, const Rect& rect = Rect());
  static Sprite* createWithSpriteFrame(SpriteFrame* frame);
  static Sprite* createWithSpriteFrameName(const std::string& name);

  virtual void setTexture(Texture2D* texture);
  Texture2D* getTexture() const { return texture_.get(); }
  // Shows part of the texture; the content size follows.
  void setTextureRect(const Rect& rect);
  const Rect& getTextureRect() const { return rect_; }
  void setDisplayFrame(SpriteFrame* frame);
  bool isFrameDisplayed(SpriteFrame* frame) const;
  // The frame shown now (a new one made from texture and rect).
  SpriteFrame* displayFrame() const;

  void setFlipX(bool flip) { flipX_ = flip; }
  void setFlipY(bool flip) { flipY_ = flip; }
  bool isFlipX() const { return flipX_; }
  bool isFlipY() const { return flipY_; }
  void setBlendFunc(const BlendFunc& f) { blendFunc_ = f; }
  const BlendFunc& getBlendFunc() const { return blendFunc_; }

  // The picture name as asked for, or empty.
  const std::string& getFileName() const { return fileName_; }

  // The four corners (in the order bl, br, tl, tr) in world space with texture coordinates.
  Quad makeQuad(const AffineTransform& nodeToWorld, uint8_t displayedOpacity) const;

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) override;
  void describe(Json& out) const override;

 protected:
  Sprite();
  // Every way of making a sprite ends here, so a subclass can add its own set-up.
  virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
  bool initWithFile(const std::string& file, const Rect& rect);

 private:
  RefPtr<Texture2D> texture_;
  Rect rect_;
  std::string fileName_;
  bool flipX_ = false, flipY_ = false;
  BlendFunc blendFunc_;
};

}  // namespace lumen
