/*
 * Keeps draw calls as data instead of drawing them: each entry holds its state and a copy of its
 * vertices, which quads() and quadTextures() read back. The counters live apart from that list:
 * flush() moves them into the last-flush values and restarts them, while clear() empties the
 * recorded calls and target passes and leaves the counters alone.
 */
#include "render/RecordingRenderer.h"

#include <utility>

namespace lumen {

void RecordingRenderer::drawQuads(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc,
                                  const Quad* quads, size_t count) {
  Call call{texture, program, blendFunc, mask_, currentTarget(), {}, false};
  call.vertices.reserve(count * 4);
  // The order bl, br, tl, tr is what quads() relies on to rebuild each group of four.
  for (size_t i = 0; i < count; ++i)
    call.vertices.insert(call.vertices.end(), {quads[i].bl, quads[i].br, quads[i].tl, quads[i].tr});
  calls_.push_back(std::move(call));
  ++drawCalls_;
  quadCount_ += static_cast<int>(count);
}

void RecordingRenderer::drawTriangleFan(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc,
                                        const Vertex* vertices, size_t count) {
  calls_.push_back({texture, program, blendFunc, mask_, currentTarget(),
                    std::vector<Vertex>(vertices, vertices + count), true});
  ++drawCalls_;
}

void RecordingRenderer::flush() {
  ++flushes_;
  lastDrawCalls_ = drawCalls_;
  lastQuads_ = quadCount_;
  drawCalls_ = quadCount_ = 0;
}

void RecordingRenderer::beginRenderTarget(Texture2D* target, const Color4F* clearColor) {
  // The pass log grows until clear(), while targets_ is a stack that endRenderTarget() pops.
  targetPasses_.push_back({target, clearColor != nullptr, clearColor ? *clearColor : Color4F()});
  targets_.push_back(target);
}

void RecordingRenderer::endRenderTarget() {
  if (!targets_.empty()) targets_.pop_back();
}

std::vector<Quad> RecordingRenderer::quads() const {
  std::vector<Quad> out;
  for (const Call& call : calls_) {
    if (call.fan) continue;
    for (size_t i = 0; i + 3 < call.vertices.size(); i += 4)
      out.push_back({call.vertices[i], call.vertices[i + 1], call.vertices[i + 2], call.vertices[i + 3]});
  }
  return out;
}

// One entry per quad, so index i here matches index i of quads(): a call with 3 quads gives its
// texture three times.
std::vector<Texture2D*> RecordingRenderer::quadTextures() const {
  std::vector<Texture2D*> out;
  for (const Call& call : calls_)
    if (!call.fan) out.insert(out.end(), call.vertices.size() / 4, call.texture);
  return out;
}

void RecordingRenderer::clear() {
  calls_.clear();
  targetPasses_.clear();
}

}  // namespace lumen
