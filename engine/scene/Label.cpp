/*
 * Turns a string and a style into a content size at once, and into a texture only when
 * getTexture() is called, as draw() does. Setters that can change the size go through relayout(),
 * which measures again and marks the texture stale; the alignment setters only mark it. draw()
 * places the texture as a single quad, transformed to world space and tinted through its vertex
 * colours.
 */
#include "scene/Label.h"

#include <cmath>

#include "base/Log.h"
#include "render/Texture2D.h"

namespace lumen {

namespace {

// Without a rasterizer (a platform that installed none) labels still get a plausible size.
Size estimate(const std::string& text, const TextStyle& style) {
  static bool reported = false;
  if (!reported) {
    reported = true;
    LUMEN_WARN("No text rasterizer installed: label sizes are estimated and labels draw nothing");
  }
  size_t chars = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
  // once.
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  // Three characters at size 10 give 0.55 * 10 * 3 = 16.5, rounded up to 17 below. A positive
  // dimension replaces the estimate on its own axis only.
  float width = style.dimensions.width > 0 ? style.dimensions.width : 0.55f * style.fontSize * chars;
  float height = style.dimensions.height > 0 ? style.dimensions.height : 1.2f * style.fontSize;
  return Size(std::ceil(width), std::ceil(height));
}

}  // namespace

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
  // The negated comparison also catches NaN, which would pass a plain "<= 0" test. This must come
  // before relayout(), which measures with the size.
  if (!(style_.fontSize > 0) || !std::isfinite(style_.fontSize)) {
    LUMEN_WARN("Label \"%s\": font size %g is not usable, 12 is used", text.c_str(), style_.fontSize);
    style_.fontSize = 12;
  }
  relayout();
  return true;
}

void Label::relayout() {
  TextRasterizer* rasterizer = TextRasterizer::instance();
  setContentSize(rasterizer ? rasterizer->measure(text_, style_) : estimate(text_, style_));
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
  // An unusable size is ignored and the current one kept, whereas init() has no earlier size and
  // takes 12.
  if (!(size > 0) || !std::isfinite(size) || size == style_.fontSize) return;
  style_.fontSize = size;
  relayout();
}

void Label::setDimensions(const Size& dimensions) {
  if (dimensions == style_.dimensions) return;
  style_.dimensions = dimensions;
  relayout();
}

void Label::setHorizontalAlignment(TextHAlignment alignment) {
  if (alignment == style_.hAlign) return;
  style_.hAlign = alignment;
  // Alignment does not alter the content size here, so the text is redrawn without being measured
  // again.
  textureDirty_ = true;
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
  if (alignment == style_.vAlign) return;
  style_.vAlign = alignment;
  textureDirty_ = true;
}

Texture2D* Label::getTexture() {
  if (!textureDirty_) return texture_.get();
  // Cleared before the attempt, so text that cannot be rasterized is not tried again on each draw;
  // null is returned until a setter marks the texture stale.
  textureDirty_ = false;
  texture_.reset();
  TextRasterizer* rasterizer = TextRasterizer::instance();
  TextBitmap bitmap;
  if (!rasterizer || !rasterizer->rasterize(text_, style_, bitmap) || bitmap.width <= 0 || bitmap.height <= 0)
    return nullptr;
  // A new texture each time: the renderer frees the old one's GPU copy once nobody holds it.
  texture_ = Texture2D::createWithPixels(std::move(bitmap.rgba), bitmap.width, bitmap.height);
  return texture_.get();
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {
  // Leaving here also puts off rasterizing: an invisible label keeps its stale mark until it is
  // first drawn visibly.
  if (text_.empty() || displayedOpacity == 0) return;
  Texture2D* texture = getTexture();
  if (!texture) return;
  const Size& size = getContentSize();
  const float w = static_cast<float>(texture->getPixelsWide());
  const float h = static_cast<float>(texture->getPixelsHigh());
  // The bitmap covers the content box from its top-left corner (its rows run top to bottom).
  const float top = size.height;
  // The bitmap keeps its own size and hangs from the top edge: a 48 high bitmap in a 40 high box
  // gets a bottom of -8 and reaches below the box instead of being squeezed.
  const float bottom = size.height - h;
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
  // v follows the bitmap's rows downwards, so the bottom corners take 1 and the top corners 0;
  // swapping them would turn the text upside down.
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
