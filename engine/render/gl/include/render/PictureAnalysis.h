#pragma once
// What a picture's texels say about how it can be drawn, worked out once when it is uploaded: no
// GL here, tested without a context.

#include <cstdint>

namespace lumen {

class Texture2D;

// Sets the texture's opaque flag, the box of its visible texels, a large fully transparent inside
// (a frame's hole), a large opaque body and, for pictures of at least `inkFromPixels` pixels with
// few squares holding anything, its inked squares (see Texture2D), from its RGBA rows (its pixel
// size). True when every texel has the same value (the picture is one flat colour).
bool analysePicture(Texture2D& texture, const uint8_t* rgba, double inkFromPixels);

}  // namespace lumen
