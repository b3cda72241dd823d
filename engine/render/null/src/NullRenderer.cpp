/*
 * Submissions only raise two running totals, and flush() moves them into the last-frame figures
 * and zeroes them, so a frame's counts run from one flush to the next.
 */
#include "render/NullRenderer.h"

namespace lumen {

void NullRenderer::drawQuads(Texture2D*, ShaderProgram*, BlendFunc, const Quad* quads, size_t count) {
  if (!quads || count == 0) return;
  ++drawCalls_;
  quads_ += static_cast<int>(count);
}

void NullRenderer::drawTriangleFan(Texture2D*, ShaderProgram*, BlendFunc, const Vertex* vertices,
                                   size_t count) {
  if (!vertices || count < 3) return;
  ++drawCalls_;
}

void NullRenderer::flush() {
  lastDrawCalls_ = drawCalls_;
  lastQuads_ = quads_;
  drawCalls_ = quads_ = 0;
}

}  // namespace lumen
