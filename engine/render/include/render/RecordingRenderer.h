#pragma once
// A renderer that draws nothing and keeps what it is handed: every submission with its texture,
// program, blend function, colour mask, render target and vertices, the render-target passes and
// the frames. For tests and other runs that need to see the drawing without GL.
//
// Every submission is one draw call (nothing is batched). flush() ends a frame: the figures then
// describe it. What was recorded stays until clear().

#include <cstddef>
#include <vector>

#include "base/Color.h"
#include "base/Geometry.h"
#include "render/Renderer.h"

namespace lumen {

class RecordingRenderer : public Renderer {
 public:
  struct Call {
    Texture2D* texture = nullptr;
    ShaderProgram* program = nullptr;
    BlendFunc blend;
    ColorMask mask;
    Texture2D* target = nullptr;   // the render target drawn into; null: the screen
    std::vector<Vertex> vertices;  // quads: four corners each (bl, br, tl, tr); a fan: its vertices
    bool fan = false;
  };
  struct TargetPass {
    Texture2D* target = nullptr;
    bool cleared = false;
    Color4F clearColor;
  };

  void drawQuads(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc, const Quad* quads,
                 size_t count) override;
  void drawTriangleFan(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc,
                       const Vertex* vertices, size_t count) override;
  void setColorMask(ColorMask mask) override { mask_ = mask; }
  void flush() override;
  void beginRenderTarget(Texture2D* target, const Color4F* clearColor) override;
  void endRenderTarget() override;
  Vec2 pixelsPerPoint() const override { return pixelsPerPoint_; }
  int lastFrameDrawCalls() const override { return lastDrawCalls_; }
  int lastFrameQuads() const override { return lastQuads_; }

  // As a window of another resolution would report it.
  void setPixelsPerPoint(Vec2 pixelsPerPoint) { pixelsPerPoint_ = pixelsPerPoint; }

  const std::vector<Call>& calls() const { return calls_; }
  // The quads of every quad submission in order, and the texture each was drawn with.
  std::vector<Quad> quads() const;
  std::vector<Texture2D*> quadTextures() const;
  const std::vector<TargetPass>& targetPasses() const { return targetPasses_; }
  int flushes() const { return flushes_; }
  // Forgets the calls and passes (the frame figures and the flush count stay).
  void clear();

 private:
  Texture2D* currentTarget() const { return targets_.empty() ? nullptr : targets_.back(); }

  std::vector<Call> calls_;
  std::vector<TargetPass> targetPasses_;
  std::vector<Texture2D*> targets_;
  ColorMask mask_;
  Vec2 pixelsPerPoint_{1, 1};
  int flushes_ = 0;
  int drawCalls_ = 0, quadCount_ = 0;
  int lastDrawCalls_ = 0, lastQuads_ = 0;
};

}  // namespace lumen
