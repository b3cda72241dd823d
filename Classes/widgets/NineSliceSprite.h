#pragma once
// A picture stretched to any size without stretching its edges: the picture is cut into nine
// parts by an inner rectangle; the corners keep their size, the edges stretch along one side and
// the centre along both. Used for the scroll bar.

#include <string>

#include "scene/Sprite.h"

class NineSliceSprite : public lumen::Sprite {
 public:
  // `insets` is the stretchable centre of the picture, in picture pixels. Null for a missing
  // picture (logged by the texture cache).
  static NineSliceSprite* create(const std::string& file, lumen::Rect insets);

  const lumen::Rect& getInsets() const { return insets_; }

  void draw(lumen::Renderer& renderer, const lumen::AffineTransform& nodeToWorld,
            uint8_t displayedOpacity) override;

 protected:
  NineSliceSprite() = default;

 private:
  lumen::Rect insets_;
};
