#include "render/PictureAnalysis.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/Texture2D.h"

namespace lumen {

namespace {

struct TexelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The largest rectangle of texels of alpha `alpha` around the centre of the visible box (0: the
// transparent inside of a frame; 255: the opaque body of a panel), less a one-texel rim so that
// filtering inside it reaches no other texel. Empty when the centre differs or the rectangle is
// too small to be worth the work.
TexelBox uniformBoxAroundCentre(const PictureTexels& pixels, const TexelBox& visible, uint8_t alpha) {
  const int cx = (visible.x0 + visible.x1) / 2;
  const int cy = (visible.y0 + visible.y1) / 2;
  auto clear = [&](int x, int y) { return pixels.at(x, y)[3] == alpha; };
  if (visible.x1 - visible.x0 < 64 || visible.y1 - visible.y0 < 64 || !clear(cx, cy)) return {};
  // Cumulative transparent span around cx of the rows from cy upwards and from cy + 1 downwards.
  struct Span {
    int left, right;
  };
  auto spans = [&](int from, int step, int end) {
    std::vector<Span> out;
    Span span{visible.x0, visible.x1};
    for (int y = from; y != end && clear(cx, y); y += step) {
      int left = cx, right = cx + 1;
      while (left > span.left && clear(left - 1, y)) --left;
      while (right < span.right && clear(right, y)) ++right;
      span = Span{left, right};
      out.push_back(span);
    }
    return out;
  };
  const std::vector<Span> up = spans(cy, -1, visible.y0 - 1);
  const std::vector<Span> down = spans(cy + 1, 1, visible.y1);
  TexelBox best;
  long bestArea = 0;
  for (size_t i = 0; i < up.size(); ++i) {
    for (size_t j = 0; j <= down.size(); ++j) {
      const int left = j ? std::max(up[i].left, down[j - 1].left) : up[i].left;
      const int right = j ? std::min(up[i].right, down[j - 1].right) : up[i].right;
      const long area = static_cast<long>(right - left) * static_cast<long>(i + 1 + j);
      if (area > bestArea) {
        bestArea = area;
        best = TexelBox{left, cy - static_cast<int>(i), right, cy + 1 + static_cast<int>(j)};
      }
    }
  }
  best = TexelBox{best.x0 + 1, best.y0 + 1, best.x1 - 1, best.y1 - 1};
  const long visibleArea = static_cast<long>(visible.x1 - visible.x0) * (visible.y1 - visible.y0);
  if (best.x1 - best.x0 < 32 || best.y1 - best.y0 < 32) return {};
  if (static_cast<long>(best.x1 - best.x0) * (best.y1 - best.y0) * 4 < visibleArea) return {};
  return best;
}

// Sets the texture's inked squares from its pixels (see Texture2D::inkTiles), after the visible box.
void findInkTiles(Texture2D& texture, const PictureTexels& rgba, double inkFromPixels) {
  texture.inkTiles.clear();
  texture.inkTilesWide = 0;
  const int width = texture.getPixelsWide(), height = texture.getPixelsHigh();
  // Only large pictures with a box of visible texels to speak of and no frame's hole.
  if (texture.opaque || static_cast<double>(width) * height < inkFromPixels ||
      texture.holeX1 > texture.holeX0 || texture.visibleX1 <= texture.visibleX0)
    return;
  constexpr int T = Texture2D::kInkTile;
  const int wide = (width + T - 1) / T, high = (height + T - 1) / T;
  std::vector<uint8_t> tiles(static_cast<size_t>(wide) * high, 0);
  for (int y = texture.visibleY0; y < texture.visibleY1; ++y) {
    for (int x = texture.visibleX0; x < texture.visibleX1; ++x) {
      if (!rgba.at(x, y)[3]) continue;
      // The squares of the texel and of its eight neighbours.
      for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx)
          tiles[static_cast<size_t>(ny / T) * wide + nx / T] = 1;
    }
  }
  // Worth it where at most half the squares over the visible box hold anything.
  size_t over = 0, inked = 0;
  for (int ty = texture.visibleY0 / T; ty <= (texture.visibleY1 - 1) / T; ++ty)
    for (int tx = texture.visibleX0 / T; tx <= (texture.visibleX1 - 1) / T; ++tx) {
      ++over;
      inked += tiles[static_cast<size_t>(ty) * wide + tx];
    }
  if (inked * 2 > over) return;
  texture.inkTiles = std::move(tiles);
  texture.inkTilesWide = wide;
}

}  // namespace

bool analysePicture(Texture2D& picture, const uint8_t* rgba, double inkFromPixels) {
  const int width = picture.getPixelsWide(), height = picture.getPixelsHigh();
  return analysePicture(picture, PictureTexels(rgba, width, height, StoredBox{0, 0, width, height}, 0),
                        inkFromPixels);
}

PictureTexels::PictureTexels(const uint8_t* box, int width, int height, StoredBox where, uint32_t flat)
    : box_(box), width_(width), height_(height), where_(where) {
  std::memcpy(flat_, &flat, 4);
}

bool analysePicture(Texture2D& picture, const PictureTexels& pixels, double inkFromPixels) {
  Texture2D* texture = &picture;  // the fields set below
  const int width = texture->getPixelsWide();
  const int height = texture->getPixelsHigh();
  // Which texels can show at all (the opaque flag and the box around the visible ones), and
  // whether the picture is one flat colour.
  bool opaque = true;
  bool flat = true;
  int x0 = width, y0 = height, x1 = 0, y1 = 0;
  uint32_t firstTexel = 0;
  std::memcpy(&firstTexel, pixels.at(0, 0), 4);
  for (int y = 0; y < height; ++y) {
    int left = width, right = -1;
    for (int x = 0; x < width; ++x) {
      const uint8_t* at = pixels.at(x, y);
      uint32_t texel = 0;
      std::memcpy(&texel, at, 4);
      flat = flat && texel == firstTexel;
      const uint8_t alpha = at[3];
      opaque = opaque && alpha == 255;
      if (alpha != 0) {
        left = std::min(left, x);
        right = x;
      }
    }
    if (right < 0) continue;
    x0 = std::min(x0, left);
    x1 = std::max(x1, right + 1);
    y0 = std::min(y0, y);
    y1 = y + 1;
  }

  texture->opaque = opaque;
  texture->visibleX0 = x0;
  texture->visibleY0 = y0;
  texture->visibleX1 = std::max(x0, x1);
  texture->visibleY1 = std::max(y0, y1);
  texture->visibleKnown = true;
  const TexelBox visible{x0, y0, texture->visibleX1, texture->visibleY1};
  const TexelBox hole = opaque ? TexelBox{} : uniformBoxAroundCentre(pixels, visible, 0);
  texture->holeX0 = hole.x0;
  texture->holeY0 = hole.y0;
  texture->holeX1 = hole.x1;
  texture->holeY1 = hole.y1;
  const TexelBox body = opaque ? TexelBox{0, 0, width, height} : uniformBoxAroundCentre(pixels, visible, 255);
  texture->bodyX0 = body.x0;
  texture->bodyY0 = body.y0;
  texture->bodyX1 = body.x1;
  texture->bodyY1 = body.y1;
  findInkTiles(*texture, pixels, inkFromPixels);
  return flat;
}

StoredBox storedBox(const uint8_t* rgba, int width, int height, double fromPixels) {
  const StoredBox whole{0, 0, width, height};
  if (static_cast<double>(width) * height < fromPixels) return whole;
  auto texel = [&](int x, int y) {
    uint32_t t = 0;
    std::memcpy(&t, rgba + (static_cast<size_t>(y) * width + x) * 4, 4);
    return t;
  };
  const uint32_t flat = texel(0, 0);
  if (texel(width - 1, 0) != flat || texel(0, height - 1) != flat || texel(width - 1, height - 1) != flat)
    return whole;
  int x0 = width, y0 = height, x1 = 0, y1 = 0;
  for (int y = 0; y < height; ++y)
    widenToDifferingTexels(rgba + static_cast<size_t>(y) * width * 4, width, y, flat, x0, y0, x1, y1);
  if (x1 <= x0) return whole;
  constexpr int kRim = kStoredBoxRim;
  const StoredBox box{std::max(0, x0 - kRim), std::max(0, y0 - kRim), std::min(width, x1 + kRim),
                      std::min(height, y1 + kRim)};
  if (static_cast<double>(box.x1 - box.x0) * (box.y1 - box.y0) * 4 > static_cast<double>(width) * height)
    return whole;
  return box;
}

}  // namespace lumen
