#pragma once
// The drawing interface scene nodes draw through. Nodes never call GL: they hand textured
// quads (and triangle fans for radial progress) with a shader program and a blend function to
// the renderer, which batches consecutive submissions that share texture, program and blend state.
// With no renderer installed (logic-only headless runs) nothing is drawn.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Color.h"
#include "base/Geometry.h"
#include "render/Texture2D.h"

namespace lumen {

class Texture2D;
class ShaderProgram;

// GL blend factors, with the numeric values of the GL enums so no GL header is needed here.
namespace blend {
constexpr uint32_t Zero = 0;
constexpr uint32_t One = 1;
constexpr uint32_t SrcColor = 0x0300;
constexpr uint32_t OneMinusSrcColor = 0x0301;
constexpr uint32_t SrcAlpha = 0x0302;
constexpr uint32_t OneMinusSrcAlpha = 0x0303;
constexpr uint32_t DstAlpha = 0x0304;
constexpr uint32_t OneMinusDstAlpha = 0x0305;
constexpr uint32_t DstColor = 0x0306;
constexpr uint32_t OneMinusDstColor = 0x0307;
}  // namespace blend

struct BlendFunc {
  uint32_t src = blend::SrcAlpha;
  uint32_t dst = blend::OneMinusSrcAlpha;
  bool operator==(const BlendFunc&) const = default;
};

// Position in design space (points, y up) after the node's full transform; texture coordinates
// with v = 0 at the picture's top row; straight (not premultiplied) colour, which multiplies the
// texture sample before the blend function is applied.
struct Vertex {
  float x = 0, y = 0;
  float u = 0, v = 0;
  uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Four corners of a textured rectangle.
struct Quad {
  Vertex bl, br, tl, tr;
};

struct ColorMask {
  bool r = true, g = true, b = true, a = true;
  bool operator==(const ColorMask&) const = default;
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Queues textured quads; a null program means the default textured-colour program.
  virtual void drawQuads(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc, const Quad* quads,
                         size_t count) = 0;
  // Queues a triangle fan (radial progress timers and other shapes).
  virtual void drawTriangleFan(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc,
                               const Vertex* vertices, size_t count) = 0;
  // Colour write mask for what follows (render textures writing alpha only).
  virtual void setColorMask(ColorMask mask) = 0;
  // Sends everything queued so far to the GPU and ends the frame: the Director calls it once after
  // drawing the scene, and the figures below then describe that frame.
  virtual void flush() = 0;

  // Off-screen drawing (render textures): what follows goes into the target texture (given GPU
  // storage of its size on first use) until endRenderTarget(); targets nest. With a clear colour
  // the target is cleared to it first. Renderers without off-screen drawing ignore these calls.
  virtual void beginRenderTarget(Texture2D* target, const Color4F* clearColor) {}
  virtual void endRenderTarget() {}
  // The target's pixels as RGBA rows, bottom row first; empty when there are none.
  virtual void readRenderTarget(Texture2D* target, std::vector<uint8_t>& rgba) { rgba.clear(); }

  // Pixels per design point where drawing lands now (the window's scale times the device pixel
  // ratio; inside a render target its texels per point). Labels draw their text at this resolution.
  virtual Vec2 pixelsPerPoint() const { return Vec2(1, 1); }

  // Makes a texture ready to draw ahead of its first use (decoded, and uploaded where the renderer
  // keeps GPU copies); false when it cannot be. Called between frames, never inside one.
  virtual bool prepareTexture(Texture2D* texture) { return texture && texture->pixels(); }
  // Frees at once the GPU copies of textures nobody else holds any more (otherwise freed at the end
  // of the frame). Called between frames, never inside one.
  virtual void releaseUnusedTextures() {}

  // Figures of the last completed frame.
  virtual int lastFrameDrawCalls() const = 0;
  virtual int lastFrameQuads() const = 0;
  // Overdraw of the last completed frame: the area of what was drawn on the window, clipped to the
  // design rectangle, over the design area (render-texture passes are not counted).
  virtual double lastFrameFill() const { return 0; }
};

}  // namespace lumen
