#pragma once
// A renderer that keeps what nodes hand it, for tests that need no GL.

#include <vector>

#include "render/Renderer.h"

namespace lumen {

struct RecordingRenderer : Renderer {
  struct Call {
    Texture2D* texture;
    BlendFunc blend;
    std::vector<Vertex> vertices;  // quads: four corners each (bl, br, tl, tr)
    bool fan;
  };
  std::vector<Call> calls;

  void drawQuads(Texture2D* texture, ShaderProgram*, BlendFunc blendFunc, const Quad* quads,
                 size_t count) override {
    const auto* v = reinterpret_cast<const Vertex*>(quads);
    calls.push_back({texture, blendFunc, std::vector<Vertex>(v, v + count * 4), false});
  }
  void drawTriangleFan(Texture2D* texture, ShaderProgram*, BlendFunc blendFunc, const Vertex* vertices,
                       size_t count) override {
    calls.push_back({texture, blendFunc, std::vector<Vertex>(vertices, vertices + count), true});
  }
  void setColorMask(ColorMask) override {}
  void flush() override {}
  int lastFrameDrawCalls() const override { return static_cast<int>(calls.size()); }
  int lastFrameQuads() const override { return 0; }
};

}  // namespace lumen
