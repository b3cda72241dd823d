/*
 * Cuts geometry down to one rectangle before passing it to the renderer behind. Quads go through
 * clipQuad, which tests the bounding box first and then trims by interpolating between the quad's
 * own corners; fans are only tested by their box. The rectangle and the vertices must be in the
 * same coordinates.
 */
#include "ClipRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

using lumen::Quad;
using lumen::Rect;
using lumen::Vertex;

namespace {

constexpr float kSameLine = 0.01f;

float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
  // Rounds to nearest instead of truncating: 10 to 13 at 0.5 is 11.5 and gives 12.
  return static_cast<uint8_t>(std::lround(lerp(static_cast<float>(a), static_cast<float>(b), t)));
}

Vertex lerpVertex(const Vertex& a, const Vertex& b, float t) {
  Vertex v;
  v.x = lerp(a.x, b.x, t);
  v.y = lerp(a.y, b.y, t);
  v.u = lerp(a.u, b.u, t);
  v.v = lerp(a.v, b.v, t);
  v.r = lerpByte(a.r, b.r, t);
  v.g = lerpByte(a.g, b.g, t);
  v.b = lerpByte(a.b, b.b, t);
  v.a = lerpByte(a.a, b.a, t);
  return v;
}

// The quad's attributes at fractions (tx, ty) from its bottom-left corner.
Vertex at(const Quad& q, float tx, float ty) {
  return lerpVertex(lerpVertex(q.bl, q.br, tx), lerpVertex(q.tl, q.tr, tx), ty);
}

bool axisAligned(const Quad& q) {
  // The last two tests demand a real width and height, because clipQuad divides by both. A quad
  // thinner than kSameLine counts as not aligned and is kept whole.
  return std::fabs(q.bl.y - q.br.y) < kSameLine && std::fabs(q.tl.y - q.tr.y) < kSameLine &&
         std::fabs(q.bl.x - q.tl.x) < kSameLine && std::fabs(q.br.x - q.tr.x) < kSameLine &&
         std::fabs(q.br.x - q.bl.x) >= kSameLine && std::fabs(q.tl.y - q.bl.y) >= kSameLine;
}

Rect boxOf(const Vertex* vertices, size_t count) {
  // Reads the first vertex unconditionally, so count must be at least 1.
  float x0 = vertices[0].x, x1 = x0, y0 = vertices[0].y, y1 = y0;
  for (size_t i = 1; i < count; ++i) {
    x0 = std::min(x0, vertices[i].x);
    x1 = std::max(x1, vertices[i].x);
    y0 = std::min(y0, vertices[i].y);
    y1 = std::max(y1, vertices[i].y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool overlaps(const Rect& a, const Rect& b) {
  // The comparisons are strict: shapes that merely share an edge do not overlap.
  return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
         b.getMinY() < a.getMaxY();
}

}  // namespace

bool ClipRenderer::clipQuad(const Quad& q, const Rect& clip, Quad& out) {
  const Vertex corners[4] = {q.bl, q.br, q.tl, q.tr};
  const Rect box = boxOf(corners, 4);
  if (!overlaps(box, clip)) return false;
  if (!axisAligned(q)) {
    out = q;
    return true;
  }
  // Fractions along the quad's own x (bl -> br) and y (bl -> tl) of the kept part; the quad may be
  // mirrored, so the fractions are worked out from its own corners.
  auto fraction = [](float from, float to, float value) { return (value - from) / (to - from); };
  const float keepX0 = std::max(box.getMinX(), clip.getMinX()),
              keepX1 = std::min(box.getMaxX(), clip.getMaxX());
  const float keepY0 = std::max(box.getMinY(), clip.getMinY()),
              keepY1 = std::min(box.getMaxY(), clip.getMaxY());
  // For a quad from x = 0 to 100 and a clip starting at 25, the fractions are 0.25 and 1.
  // Mirrored, with bl.x = 100 and br.x = 0, they come out as 0.75 and 0, so they are sorted below
  // before use.
  float ax = fraction(q.bl.x, q.br.x, keepX0), bx = fraction(q.bl.x, q.br.x, keepX1);
  float ay = fraction(q.bl.y, q.tl.y, keepY0), by = fraction(q.bl.y, q.tl.y, keepY1);
  // Keep the corners' roles: left/right and bottom/top of the quad as given.
  const float tx0 = std::min(ax, bx), tx1 = std::max(ax, bx);
  const float ty0 = std::min(ay, by), ty1 = std::max(ay, by);
  out.bl = at(q, tx0, ty0);
  out.br = at(q, tx1, ty0);
  out.tl = at(q, tx0, ty1);
  out.tr = at(q, tx1, ty1);
  return true;
}

void ClipRenderer::drawQuads(lumen::Texture2D* texture, lumen::ShaderProgram* program,
                             lumen::BlendFunc blendFunc, const Quad* quads, size_t count) {
  std::vector<Quad> kept;
  kept.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Quad cut;
    if (clipQuad(quads[i], clip_, cut)) kept.push_back(cut);
  }
  // Survivors keep their order and go out in a single call; when nothing survives, the target is
  // not called.
  if (!kept.empty()) target_.drawQuads(texture, program, blendFunc, kept.data(), kept.size());
}

void ClipRenderer::drawTriangleFan(lumen::Texture2D* texture, lumen::ShaderProgram* program,
                                   lumen::BlendFunc blendFunc, const Vertex* vertices, size_t count) {
  // The count test must come first, as boxOf needs a vertex. A fan that meets the rectangle is
  // passed on whole, so parts of it may reach outside.
  if (count == 0 || !overlaps(boxOf(vertices, count), clip_)) return;
  target_.drawTriangleFan(texture, program, blendFunc, vertices, count);
}
