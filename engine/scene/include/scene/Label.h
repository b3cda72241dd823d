#pragma once
// A line or box of text drawn from a TrueType font.
//
// Font names: "Name.ttf" is a content file found through the search paths; a name without an
// extension means "Name.ttf". Characters the font lacks are drawn with the fallback faces of the
// content's fonts manifest. A missing font is logged once and the label keeps a sane size.
//
// Content size: the measured text; with dimensions, the box they give (a zero dimension takes the
// measured text's extent), inside which lines wrap to the width and align. Measuring needs no GL
// context. The text is drawn in white and tinted by the label's colour and opacity.

#include <string>

#include "base/Ref.h"
#include "render/Renderer.h"
#include "render/TextRasterizer.h"
#include "scene/Node.h"

namespace lumen {

class Texture2D;

class Label : public Node {
 public:
  static Label* create(const std::string& text, const std::string& fontName, float fontSize,
                       const Size& dimensions = Size(0, 0), TextHAlignment hAlign = TextHAlignment::Left,
                       TextVAlignment vAlign = TextVAlignment::Top);
  ~Label() override;

  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  void setFontName(const std::string& fontName);
  const std::string& getFontName() const { return style_.fontName; }
  void setFontSize(float size);
  float getFontSize() const { return style_.fontSize; }
  void setDimensions(const Size& dimensions);
  const Size& getDimensions() const { return style_.dimensions; }
  void setHorizontalAlignment(TextHAlignment alignment);
  TextHAlignment getHorizontalAlignment() const { return style_.hAlign; }
  void setVerticalAlignment(TextVAlignment alignment);
  TextVAlignment getVerticalAlignment() const { return style_.vAlign; }
  void setBlendFunc(const BlendFunc& blendFunc) { blendFunc_ = blendFunc; }
  const BlendFunc& getBlendFunc() const { return blendFunc_; }

  // The picture of the text at `pixelsPerPoint` (drawn again when the text, its style or the
  // resolution changes; null when no font could draw it). Without an argument: at the resolution
  // of the last drawing, one pixel per point at first. Drawing asks for the renderer's resolution,
  // so text stays sharp in a large window while the content size stays in points.
  Texture2D* getTexture(Vec2 pixelsPerPoint);
  Texture2D* getTexture();

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) override;
  void describe(Json& out) const override;

 protected:
  Label();
  bool init(const std::string& text, const TextStyle& style);

 private:
  void relayout();

  std::string text_;
  TextStyle style_;
  BlendFunc blendFunc_;
  RefPtr<Texture2D> texture_;
  Vec2 textureScale_{1, 1};
  Size textureSize_;  // the texture's extent in points
  bool textureDirty_ = true;
};

}  // namespace lumen
