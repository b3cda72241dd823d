#pragma once
// What a picture's texels say about how it can be drawn, worked out once when it is uploaded: no
// GL here, tested without a context.

#include <cstddef>
#include <cstdint>

namespace lumen {

class Texture2D;

// Sets the texture's opaque flag, the box of its visible texels, a large fully transparent inside
// (a frame's hole), a large opaque body and, for pictures of at least `inkFromPixels` pixels with
// few squares holding anything, its inked squares (see Texture2D), from its RGBA rows (its pixel
// size). True when every texel has the same value (the picture is one flat colour).
bool analysePicture(Texture2D& texture, const uint8_t* rgba, double inkFromPixels);

// Texels [x0, x1) x [y0, y1) of a picture.
struct StoredBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A width x height picture's texels held as the RGBA rows of a box of it (the whole picture, or
// the box a picture flat around it was decoded as) and one texel everywhere outside the box.
class PictureTexels {
 public:
  PictureTexels(const uint8_t* box, int width, int height, StoredBox where, uint32_t flat);
  const uint8_t* at(int x, int y) const {
    if (x < where_.x0 || x >= where_.x1 || y < where_.y0 || y >= where_.y1) return flat_;
    return box_ + (static_cast<size_t>(y - where_.y0) * (where_.x1 - where_.x0) + (x - where_.x0)) * 4;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  const uint8_t* box_;
  int width_, height_;
  StoredBox where_;
  uint8_t flat_[4];
};
// The same from a picture's texels held so.
bool analysePicture(Texture2D& texture, const PictureTexels& pixels, double inkFromPixels);
// For a picture of at least `fromPixels` texels whose texels outside some box all have the corners'
// value, that box widened by a two-texel rim of it: linear filtering then samples the rim alone
// wherever the picture is flat, so everything outside can be read from the rim by edge clamping.
// The whole picture when it is smaller or the box would not save three quarters of it.
StoredBox storedBox(const uint8_t* rgba, int width, int height, double fromPixels);
// That rim, in texels.
inline constexpr int kStoredBoxRim = 2;

}  // namespace lumen
