#pragma once
// A renderer in front of another that trims everything drawn through it to a rectangle of the
// window (design points). Axis-aligned quads are cut exactly, with their texture coordinates and
// colours following the cut; other shapes are kept when their box meets the rectangle and dropped
// when it does not. The scroll view draws its cells through one.

#include "base/Geometry.h"
#include "render/Renderer.h"

class ClipRenderer : public lumen::Renderer {
 public:
  ClipRenderer(lumen::Renderer& target, lumen::Rect clip) : target_(target), clip_(clip) {}

  void drawQuads(lumen::Texture2D* texture, lumen::ShaderProgram* program, lumen::BlendFunc blendFunc,
                 const lumen::Quad* quads, size_t count) override;
  void drawTriangleFan(lumen::Texture2D* texture, lumen::ShaderProgram* program, lumen::BlendFunc blendFunc,
                       const lumen::Vertex* vertices, size_t count) override;
  void setColorMask(lumen::ColorMask mask) override { target_.setColorMask(mask); }
  // The frame belongs to the renderer behind; nodes never end it.
  void flush() override {}
  void beginRenderTarget(lumen::Texture2D* target, const lumen::Color4F* clearColor) override {
    target_.beginRenderTarget(target, clearColor);
  }
  void endRenderTarget() override { target_.endRenderTarget(); }
  void readRenderTarget(lumen::Texture2D* target, std::vector<uint8_t>& rgba) override {
    target_.readRenderTarget(target, rgba);
  }
  int lastFrameDrawCalls() const override { return target_.lastFrameDrawCalls(); }
  int lastFrameQuads() const override { return target_.lastFrameQuads(); }

  // The part of `quad` inside `clip`; false when nothing of it is inside.
  static bool clipQuad(const lumen::Quad& quad, const lumen::Rect& clip, lumen::Quad& out);

 private:
  lumen::Renderer& target_;
  lumen::Rect clip_;
};
