#pragma once
// A sprite that draws its picture in shades of grey (the NTSC luma of each pixel), keeping the
// picture's transparency, with a shader program of its own. The vertex colour, and so the
// sprite's colour and opacity, is not applied.

#include "base/Ref.h"
#include "scene/Sprite.h"

namespace lumen {
class ShaderProgram;
class SpriteFrame;
}  // namespace lumen

class EXGraySprite : public lumen::Sprite {
 public:
  // A grey sprite of a picture file; null when the picture cannot be loaded (logged).
  static EXGraySprite* create(const char* fileName);
  // A grey sprite of a sprite frame; null without one.
  static EXGraySprite* createWithSpriteFrame(lumen::SpriteFrame* frame);
  // The frame of that name from the shared sprite-frame cache; a missing frame is reported as an
  // assertion failure and gives null.
  static EXGraySprite* createWithSpriteFrameName(const char* name);

  lumen::ShaderProgram* grayProgram() const { return program_.get(); }

  void draw(lumen::Renderer& renderer, const lumen::AffineTransform& nodeToWorld,
            uint8_t displayedOpacity) override;

 protected:
  EXGraySprite() = default;
  // The ordinary set-up, then the grey program.
  bool initWithTexture(lumen::Texture2D* texture, const lumen::Rect& rect) override;

 private:
  // The sprite's own program (nodes do not own the program they point at).
  lumen::RefPtr<lumen::ShaderProgram> program_;
};
