#pragma once
// The geometry the GL renderer works out on the CPU before anything reaches GL: quads cut down to
// what of their picture can show, the parts of a quad, covered pixels. No GL here: these work on
// vertex arrays and are tested without a context.

#include <cstddef>
#include <vector>

#include "base/Geometry.h"
#include "render/Renderer.h"

namespace lumen {

class Texture2D;

// True when the quad's edges run along the axes (bottom edge level, left edge vertical).
inline bool isUpright(const Quad& q) {
  return q.bl.x == q.tl.x && q.br.x == q.tr.x && q.bl.y == q.br.y && q.tl.y == q.tr.y;
}
// True when every corner is white and opaque (the colour does not change the picture).
bool untinted(const Quad* quads, size_t count);
// True when every corner is fully opaque.
bool opaqueColours(const Quad* quads, size_t count);
// Parameters along the quad (from its first to its second corner) where a texture coordinate
// running from `from` to `to` lies within [low, high]; false when nowhere.
bool parameterRange(float from, float to, float low, float high, float& s0, float& s1);
// The part [s0, s1] x [t0, t1] of a quad (s from its left to its right edge, t from bottom to top).
Quad subQuad(const Quad& o, float s0, float t0, float s1, float t1);
// True when any part of the quad can be drawn as a quad of its own with the same pixels.
bool cuttable(const Quad& q);
// Cuts a quad down to the part of its texture that can show; false when nothing of it can.
bool trimToVisible(const Texture2D& texture, Quad& q);
// Appends the (trimmed) quad in the pieces around its texture's transparent hole.
void appendAroundHole(const Texture2D& texture, const Quad& q, std::vector<Quad>& out);
// Appends the (trimmed) quad as the runs of its texture's inked squares.
void appendInked(const Texture2D& texture, const Quad& q, std::vector<Quad>& out);
// Window pixels the quads cover (`scale`: pixels per design point).
double quadPixels(const Quad* quads, size_t count, Vec2 scale);
// True when every quad maps its texels 1:1 onto whole pixels (`scale`: pixels per design point).
bool exactPixels(const Texture2D* texture, const Quad* quads, size_t count, Vec2 scale);
// The area of the convex polygon within the rectangle (0, 0)-(area.width, area.height).
double clippedArea(const Vertex* polygon, size_t count, Size area);

}  // namespace lumen
