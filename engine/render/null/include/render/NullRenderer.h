#pragma once
// The renderer that draws nothing: for logic-only runs, tests and benchmarks that visit the scene
// without a graphics library. It keeps the frame figures as if every submission were one draw call
// (nothing is batched), so a run can still see how much was drawn.

#include "render/Renderer.h"

namespace lumen {

class NullRenderer : public Renderer {
 public:
  void drawQuads(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc, const Quad* quads,
                 size_t count) override;
  void drawTriangleFan(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc,
                       const Vertex* vertices, size_t count) override;
  void setColorMask(ColorMask) override {}
  void flush() override;
  int lastFrameDrawCalls() const override { return lastDrawCalls_; }
  int lastFrameQuads() const override { return lastQuads_; }

  // Figures of the frame in progress.
  int currentDrawCalls() const { return drawCalls_; }
  int currentQuads() const { return quads_; }

 private:
  int drawCalls_ = 0, quads_ = 0;
  int lastDrawCalls_ = 0, lastQuads_ = 0;
};

}  // namespace lumen
