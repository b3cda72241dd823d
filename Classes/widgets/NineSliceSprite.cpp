/*
 * Draws a picture stretched to the node's size while its borders keep their thickness. The inner
 * rectangle given at creation splits the picture into three columns and three rows; each draw maps
 * these cells onto the current content size and sends the non-empty ones as one batch of up to
 * nine quads.
 */
#include "NineSliceSprite.h"

#include <algorithm>

#include "render/Texture2D.h"

using lumen::Quad;
using lumen::Vec2;

NineSliceSprite* NineSliceSprite::create(const std::string& file, lumen::Rect insets) {
  auto* sprite = new NineSliceSprite();
  if (!sprite->initWithFile(file, lumen::Rect())) {
    sprite->release();
    return nullptr;
  }
  const lumen::Size picture = sprite->getTextureRect().size;
  // An inner rectangle outside the picture falls back to stretching the whole picture.
  if (insets.getMinX() < 0 || insets.getMinY() < 0 || insets.getMaxX() > picture.width ||
      insets.getMaxY() > picture.height)
    insets = lumen::Rect(Vec2(), picture);
  sprite->insets_ = insets;
  sprite->autorelease();
  return sprite;
}

void NineSliceSprite::draw(lumen::Renderer& renderer, const lumen::AffineTransform& nodeToWorld,
                           uint8_t displayedOpacity) {
  lumen::Texture2D* texture = getTexture();
  if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return;
  // Under another blend function, a source with zero alpha can still change the target, so only
  // the default one is skipped.
  if (displayedOpacity == 0 && getBlendFunc() == lumen::BlendFunc{}) return;

  const lumen::Rect& rect = getTextureRect();
  const lumen::Size size = getContentSize();
  // The rect and the insets are in the picture's points.
  const float tw = texture->getContentSize().width;
  const float th = texture->getContentSize().height;

  // Picture columns and rows (top row first in the picture), and where they land in the node
  // (bottom first). Borders shrink evenly when the node is smaller than they are.
  const float left = insets_.getMinX(), right = rect.size.width - insets_.getMaxX();
  const float top = insets_.getMinY(), bottom = rect.size.height - insets_.getMaxY();
  // Borders of 20 and 20 in a node 30 wide give 0.75, so each shrinks to 15 and the middle column
  // vanishes.
  const float fx = left + right > size.width && left + right > 0 ? size.width / (left + right) : 1;
  const float fy = top + bottom > size.height && top + bottom > 0 ? size.height / (top + bottom) : 1;
  const float px[4] = {rect.getMinX(), rect.getMinX() + left, rect.getMinX() + insets_.getMaxX(),
                       rect.getMaxX()};
  const float py[4] = {rect.getMinY(), rect.getMinY() + top, rect.getMinY() + insets_.getMaxY(),
                       rect.getMaxY()};
  // For a picture 60 wide with insets from 20 to 40 and a node 100 wide, px is 0, 20, 40, 60 and
  // nx is 0, 20, 80, 100. The max keeps the edges in order if rounding would make the borders
  // cross.
  const float nx[4] = {0, left * fx, std::max(left * fx, size.width - right * fx), size.width};
  const float ny[4] = {size.height, std::max(bottom * fy, size.height - top * fy), bottom * fy, 0};

  const lumen::Color3B& c = getColor();
  auto vertex = [&](float x, float y, float u, float v) {
    const Vec2 p = nodeToWorld.apply(Vec2(x, y));
    lumen::Vertex out;
    out.x = p.x;
    out.y = p.y;
    out.u = u / tw;
    out.v = v / th;
    out.r = c.r, out.g = c.g, out.b = c.b, out.a = displayedOpacity;
    return out;
  };
  Quad quads[9];
  size_t n = 0;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Columns grow to the right but ny falls from top to bottom, hence the opposite comparisons.
      // Cells without area are left out.
      if (nx[col + 1] <= nx[col] || ny[row] <= ny[row + 1]) continue;
      // Corners go bottom left, bottom right, top left, top right; row + 1 is the lower edge in
      // both picture and node.
      quads[n++] = Quad{vertex(nx[col], ny[row + 1], px[col], py[row + 1]),
                        vertex(nx[col + 1], ny[row + 1], px[col + 1], py[row + 1]),
                        vertex(nx[col], ny[row], px[col], py[row]),
                        vertex(nx[col + 1], ny[row], px[col + 1], py[row])};
    }
  }
  if (n > 0) renderer.drawQuads(texture, getShaderProgram(), getBlendFunc(), quads, n);
}
