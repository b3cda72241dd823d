/*
 * Turns a string and a text style into one textured quad. Measuring and rasterizing are separate
 * steps: a change that can alter the layout is measured at once, so the content size is right
 * before any bitmap exists. The bitmap waits until a texture is asked for. Setters mark the
 * texture stale, getTexture rebuilds it when it is stale or the resolution differs, and draw
 * places the quad by the size recorded at that rebuild.
 */
#include "scene/Label.h"

#include <cmath>

#include "base/Log.h"
#include "render/Texture2D.h"

namespace lumen {

Label* Label::create(const std::string& text, const std::string& fontName, float fontSize,
                     const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
  auto* label = new Label();
  TextStyle style;
  style.fontName = fontName;
  style.fontSize = fontSize;
  style.dimensions = dimensions;
  style.hAlign = hAlign;
  style.vAlign = vAlign;
  label->init(text, style);
  label->autorelease();
  return label;
}

Label::Label() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
}

Label::~Label() = default;

bool Label::init(const std::string& text, const TextStyle& style) {
  text_ = text;
  style_ = style;
  // Written as !(x > 0) so that NaN is refused along with zero and negative sizes; infinity needs
  // the second test.
  if (!(style_.fontSize > 0) || !std::isfinite(style_.fontSize)) {
    LUMEN_WARN("Label \"%s\": font size %g is not usable, 12 is used", text.c_str(), style_.fontSize);
    style_.fontSize = 12;
  }
  relayout();
  return true;
}

void Label::relayout() {
  setContentSize(measureText(text_, style_).size);
  textureDirty_ = true;
}

void Label::setString(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  relayout();
}

void Label::setFontName(const std::string& fontName) {
  if (fontName == style_.fontName) return;
  style_.fontName = fontName;
  relayout();
}

void Label::setFontSize(float size) {
  if (!(size > 0) || !std::isfinite(size) || size == style_.fontSize) return;
  style_.fontSize = size;
  relayout();
}

void Label::setDimensions(const Size& dimensions) {
  if (dimensions == style_.dimensions) return;
  style_.dimensions = dimensions;
  relayout();
}

// Alignment is treated as moving the glyphs inside the box without changing the measured size, so
// only the bitmap is marked stale. The vertical setter does the same.
void Label::setHorizontalAlignment(TextHAlignment alignment) {
  if (alignment == style_.hAlign) return;
  style_.hAlign = alignment;
  textureDirty_ = true;
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
  if (alignment == style_.vAlign) return;
  style_.vAlign = alignment;
  textureDirty_ = true;
}

// Reuses the scale of the last request, so this call alone does not switch the resolution.
Texture2D* Label::getTexture() {
  return getTexture(textureScale_);
}

Texture2D* Label::getTexture(Vec2 pixelsPerPoint) {
  if (!(pixelsPerPoint.x > 0) || !(pixelsPerPoint.y > 0) || !std::isfinite(pixelsPerPoint.x) ||
      !std::isfinite(pixelsPerPoint.y))
    pixelsPerPoint = Vec2(1, 1);
  if (!textureDirty_ && pixelsPerPoint == textureScale_) return texture_.get();
  // Cleared before the attempt, so a failed rasterization is remembered as a null texture and not
  // repeated every frame; a change of text, style or scale brings the next try.
  textureDirty_ = false;
  textureScale_ = pixelsPerPoint;
  texture_.reset();
  TextRasterizer* rasterizer = TextRasterizer::instance();
  TextBitmap bitmap;
  if (!rasterizer || !rasterizer->rasterize(text_, style_, pixelsPerPoint.x, pixelsPerPoint.y, bitmap) ||
      bitmap.width <= 0 || bitmap.height <= 0)
    return nullptr;
  // Pixels divided by the bitmap's own scale give points: 200 pixels at scaleX 2 cover 100 points.
  textureSize_ = Size(static_cast<float>(bitmap.width) / bitmap.scaleX,
                      static_cast<float>(bitmap.height) / bitmap.scaleY);
  // A new texture each time: the renderer frees the old one's GPU copy once nobody holds it.
  texture_ = Texture2D::createWithPixels(std::move(bitmap.rgba), bitmap.width, bitmap.height);
  return texture_.get();
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {
  if (text_.empty() || displayedOpacity == 0) return;
  Texture2D* texture = getTexture(renderer.pixelsPerPoint());
  if (!texture) return;
  const Size& size = getContentSize();
  // The bitmap covers the content box from its top-left corner (its rows run top to bottom), at
  // the resolution it was drawn at.
  const float w = textureSize_.width;
  // Node space has y pointing up, so the bitmap hangs down from the content height. A content
  // height of 30 and a bitmap 32 points high put the bottom edge at -2.
  const float top = size.height;
  const float bottom = size.height - textureSize_.height;
  const Color3B& c = getColor();
  auto corner = [&](float x, float y, float u, float v) {
    Vec2 p = nodeToWorld.apply(Vec2(x, y));
    Vertex out;
    out.x = p.x;
    out.y = p.y;
    out.u = u;
    out.v = v;
    out.r = c.r;
    out.g = c.g;
    out.b = c.b;
    out.a = displayedOpacity;
    return out;
  };
  Quad quad;
  quad.bl = corner(0, bottom, 0, 1);
  quad.br = corner(w, bottom, 1, 1);
  quad.tl = corner(0, top, 0, 0);
  quad.tr = corner(w, top, 1, 0);
  renderer.drawQuads(texture, getShaderProgram(), blendFunc_, &quad, 1);
}

void Label::describe(Json& out) const {
  out.set("text", text_);
}

}  // namespace lumen
