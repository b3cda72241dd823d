#pragma once
// The GL ES 2 renderer: one code path for a desktop GL ES 2 context, the offscreen context and
// WebGL (only GL ES 2 core calls are used).
//
// Vertices arrive in design space (points, origin bottom-left, y up) and are mapped to the whole
// drawable with independent x and y factors (exact fit). Consecutive quads that share texture,
// program, blend function and colour mask are drawn in one call from a streamed vertex buffer and
// a static index buffer; a triangle fan is one call of its own.
//
// Alpha: textures are uploaded as decoded, with straight (not premultiplied) alpha, and the usual
// blend is (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA). Inside a render texture that blend combines the
// alpha channel with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA), so a texture cleared to transparent ends up
// with the coverage of what was drawn into it rather than alpha squared. Every other blend
// function is applied as given to all four channels.
//
// Quads drawn with the default program whose vertices are all white and opaque use a program
// without the colour attribute (less work per vertex and per pixel, same picture). Quads of a
// texture whose pixels are all opaque, drawn with the usual blend and opaque vertex colours, are
// drawn with blending off: the same picture for less work per pixel. Quads of pictures with fully
// transparent margins are cut down to the visible texels (and a one-texel rim) before they are
// queued: the same picture with fewer pixels blended. Upright quads of pictures with a large fully
// transparent inside (frames) are drawn as the pieces around it. A picture of one flat colour is
// uploaded as a single texel of that colour.
//
// Hidden drawing: what is drawn on the window is recorded and sent to GL at the end of the frame
// (or before a render-texture pass, a triangle fan or a read-back). An upright, opaque picture
// drawn with the usual blend takes out of what was recorded before it whatever lies under its
// opaque body (less a pixel around it): quads wholly under it are dropped, upright ones across
// its edge are cut around it. The window shows the same pixels; the frame's figures count only
// what is drawn.
//
// A file texture's decoded pixels are released once uploaded; restoreGraphics() decodes them again.
//
// GL objects of textures: a texture is uploaded from its pixels the first time it is drawn; the
// renderer then holds a reference on it and frees the GL texture at the end of the first frame in
// which nobody else holds the texture any more (so purging the texture cache frees GPU memory).

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/Color.h"
#include "base/Geometry.h"
#include "base/Ref.h"
#include "render/FrameRecorder.h"
#include "render/Graphics.h"
#include "render/PagePool.h"
#include "render/Renderer.h"

namespace lumen {

class Texture2D;

// The CPU work is done by GL-free parts: picture analysis (render/PictureAnalysis.h), quad cutting
// (render/QuadCutting.h), the frame recorder (render/FrameRecorder.h) and the page pool
// (render/PagePool.h); the renderer keeps the GL state cache, uploads and draw calls.
class GLRenderer : public Renderer, public GraphicsBackend, private PageStorage {
 public:
  // Needs a current GL ES 2 context. Design size: the area of points mapped to the drawable.
  explicit GLRenderer(Size designSize = Size(1024, 768));
  ~GLRenderer() override;
  GLRenderer(const GLRenderer&) = delete;
  GLRenderer& operator=(const GLRenderer&) = delete;

  // The live renderer (its context is current on the engine thread), or null.
  static GLRenderer* current();
  // Changes whenever every GL object has to be built again (new renderer, restoreGraphics()).
  // 0 while no renderer exists.
  static uint64_t contextGeneration();

  // Pixel size of the default framebuffer (the window's drawable).
  void setDrawableSize(int width, int height);
  int drawableWidth() const { return drawableW_; }
  int drawableHeight() const { return drawableH_; }
  void setDesignSize(Size size);
  Size designSize() const { return designSize_; }
  Vec2 pixelsPerPoint() const override;

  // Frames: flush() ends one (the Director calls it after drawing the scene): what is queued is
  // drawn and the counters become those of the last frame. The next frame starts with the next
  // drawing; the window is cleared to the clear colour before the first thing drawn on it (or at
  // the end of a frame that drew nothing). beginFrame() starts a frame explicitly, clearing at once.
  void beginFrame(const Color4F& clearColor = Color4F(0, 0, 0, 1));
  void endFrame();
  void setClearColor(const Color4F& color) { clearColor_ = color; }

  void drawQuads(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc, const Quad* quads,
                 size_t count) override;
  void drawTriangleFan(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc,
                       const Vertex* vertices, size_t count) override;
  void setColorMask(ColorMask mask) override;
  void flush() override;
  int lastFrameDrawCalls() const override { return lastDrawCalls_; }
  int lastFrameQuads() const override { return lastQuads_; }
  double lastFrameFill() const override { return lastFill_; }
  void beginRenderTarget(Texture2D* target, const Color4F* clearColor) override;
  void endRenderTarget() override;
  void readRenderTarget(Texture2D* target, std::vector<uint8_t>& rgba) override;

  // Counters of the frame in progress.
  int currentDrawCalls() const { return drawCalls_; }
  int currentQuads() const { return quads_; }

  // With batching off every quad is a draw call of its own (for comparison in the benchmark).
  void setBatchingEnabled(bool on);
  bool batchingEnabled() const { return batching_; }

  // After the context was lost: forgets every GL name, rebuilds the renderer's own objects and
  // lets textures (re-uploaded from their pixels), render textures (re-allocated) and shader
  // programs (recompiled) rebuild on next use. With a context recreator installed (the SDL
  // surfaces install one), it first throws the old context away and makes a new one current.
  void restoreGraphics() override;
  // Deletes the texture's GL copy (or its place on a page) and forgets it; drawn next, it is
  // uploaded from its (new) pixels.
  void forgetTexture(Texture2D& texture) override;
  void setContextRecreator(std::function<bool()> recreate) { recreateContext_ = std::move(recreate); }

  // Waits until the GPU has carried out everything sent so far (benchmarks).
  void finish();
  bool prepareTexture(Texture2D* texture) override;
  // Waits for each frame when it ends. Needed where nothing swaps buffers (the offscreen context):
  // a software rasteriser otherwise queues frame after frame in memory, each holding the textures
  // and vertex storage it draws with, where a window's paced swap lets it finish every frame.
  void setFinishEachFrame(bool on) { finishEachFrame_ = on; }

  // The default framebuffer as RGBA rows, top row first.
  std::vector<uint8_t> readScreenPixels(int* width, int* height);

  // Frees GL textures that only the renderer still references (also run by endFrame()).
  void collectTextures();
  // Deletes the GL copies of textures of their own that nobody but the renderer holds.
  void releaseUnheldTextures();
  // On a scene change: what the old scene alone showed leaves, and a page whose pictures fit in
  // the room left on the pages before it is emptied into them and goes.
  void releaseUnusedTextures() override {
    if (!recorder_.empty() || !vertices_.empty()) return;  // nothing queued may still use them
    collectTextures();
    pages_.repack(*this, uploaded_);
    collectTextures();  // hands the old pages' memory back
  }
  size_t uploadedTextureCount() const { return uploaded_.size(); }
  // Shared GL textures holding packable pictures and labels now.
  size_t pageCount() const { return pages_.count(); }
  // Side of a full page in texels: as large as the GL allows up to kMaxPageSize, so that a
  // scene's pictures share one page (kMinPageSize where the GL allows less, which GL ES 2 never
  // does). A page starts small, doubles its width up to this, then its height up to half of it.
  int pageSize() const { return pages_.pageSize(); }
  static constexpr int kMaxPageSize = PagePool::kMaxPageSize;
  static constexpr int kMinPageSize = PagePool::kMinPageSize;
  // Side a page starts with, each way; it doubles in width or height while a picture does not fit.
  static constexpr int kStartPageSize = PagePool::kStartPageSize;
  // The largest picture side packed onto pages (larger ones, such as full-screen pictures, keep a
  // GL texture of their own).
  static constexpr int kMaxPackedSide = 1022;

  // Builds a program for this context (see render/ShaderProgram.h).
  bool buildProgram(ShaderProgram& program) override;
  // The bound program changed behind the renderer's back (a program was built).
  void forgetBoundProgram();

 private:
  struct Target {
    Texture2D* texture;
    uint32_t fbo;
    int width, height;
  };
  struct TargetObjects {
    RefPtr<Texture2D> texture;
    uint32_t fbo = 0;
  };
  // Pictures covering at least this many pixels keep their cheaper drawing (nearest sampling at
  // 1:1, no blending when opaque) rather than join a batch that would cost them it: on a software
  // rasteriser those pixels cost more than a draw call.
  static constexpr double kLargePixels = 128.0 * 128.0;

  void startFrameIfNeeded();
  void clearScreen();
  void createObjects();
  void resetStateCache();
  uint32_t textureName(Texture2D* texture);
  bool upload(Texture2D* texture);
  // A new GL texture of that size, transparent, linear, edges clamped, bound on unit 0.
  uint32_t newTexture(int width, int height);
  void forgetBound(uint32_t name);
  // Sets the bound texture's filter: nearest for pictures drawn at 1:1 (the same result, less work).
  void applyFilter(Texture2D* texture, bool exact);
  TargetObjects* targetFor(Texture2D* texture);
  // Ends the pending batch: drawn at once inside a render target, recorded for the window.
  void flushQuads();
  void drawBatch(const BatchSource& source, ShaderProgram* program, BlendFunc blendFunc, bool untinted,
                 const Vertex* vertices, size_t vertexCount);
  // Draws the window's recorded batches.
  void drawRecorded();
  // Leaves out of the recorded batches what lies within `hidden` (design points).
  void hideUnder(const Rect& hidden);
  // Cuts the quads down to what of their picture can show (into trimmed_); false when nothing can.
  bool trimQuads(const Texture2D& texture, const Quad*& quads, size_t& count);
  // What an opaque quad about to be drawn on the window covers, less a pixel's margin (a small
  // quad is not worth it).
  void hideUnderOpaque(const Quad& opaque);
  // What the opaque bodies of the texture's quads cover.
  void hideUnderBody(const Texture2D& texture, const Quad* quads, size_t count);
  // Draws quads of a render target known to be opaque around a see-through box on the window: the
  // opaque part unblended, hiding what lies under it, the box as given.
  void drawAroundSeeThrough(Texture2D* texture, BlendFunc blendFunc, const Quad* quads, size_t count);
  bool bindState(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc, bool untinted);
  void applyBlend(BlendFunc blendFunc);
  void applyColorMask(ColorMask mask);
  void setProjection(float width, float height);
  void bindFramebufferState();
  void pointAttributes(size_t byteOffset);
  void addFill(const Vertex* polygon, size_t count);
  // Hands the C heap's free pages back (page textures were let go).
  static void trimHeap();

  // PageStorage: the GPU side of the page pool.
  uint32_t newPage(int width, int height) override { return newTexture(width, height); }
  void writePage(uint32_t page, int x, int y, int width, int height, const uint8_t* rgba) override;
  uint32_t growPage(uint32_t page, int width, int height, int newWidth, int newHeight) override;
  bool beginCopiesFrom(uint32_t from) override;
  void copyTo(uint32_t to, int toX, int toY, int fromX, int fromY, int width, int height) override;
  void endCopiesFrom(uint32_t from) override;
  void finishCopies() override;
  void deletePage(uint32_t page) override;
  void pageGrew(const void* key, float scaleU, float scaleV) override;

  std::function<bool()> recreateContext_;
  Size designSize_;
  int drawableW_ = 1024, drawableH_ = 768;
  bool batching_ = true;
  bool finishEachFrame_ = false;
  // Quads per draw call of a batch (see createObjects).
  size_t sliceQuads_ = 4096;

  uint32_t vbo_ = 0, ibo_ = 0, whiteTexture_ = 0;
  size_t vboCapacity_ = 0;

  // Quads cut down to their pictures' visible texels (drawQuads).
  std::vector<Quad> trimmed_;
  bool cuttingSeeThrough_ = false;  // within drawAroundSeeThrough: its parts are drawn as given

  // The window's batches of this frame, drawn at its end (or when something needs the screen).
  FrameRecorder recorder_;

  // Pending quads and the state they share.
  std::vector<Vertex> vertices_;
  BatchSource pendingSource_;
  ShaderProgram* pendingProgram_ = nullptr;
  BlendFunc pendingBlend_;
  bool pendingUntinted_ = true;  // every pending vertex is white and opaque
  double pendingPixels_ = 0;     // window pixels the pending quads cover

  // What is bound in GL right now.
  uint32_t boundTexture_ = 0;
  ShaderProgram* boundProgram_ = nullptr;
  uint64_t boundProgramSerial_ = 0;
  BlendFunc blend_;
  bool blendKnown_ = false;
  bool blendEnabled_ = true;
  ColorMask colorMask_;

  float mvp_[16] = {};
  uint64_t mvpSerial_ = 1;

  std::vector<Target> targetStack_;
  std::unordered_map<Texture2D*, TargetObjects> targets_;
  std::vector<RefPtr<Texture2D>> uploaded_;
  PagePool pages_;
  uint32_t copyFbo_ = 0;  // reads a page while the pool copies out of it

  Color4F clearColor_{0, 0, 0, 1};
  bool frameStarted_ = false;
  bool screenCleared_ = false;
  int drawCalls_ = 0, quads_ = 0;
  int lastDrawCalls_ = 0, lastQuads_ = 0;
  double fillArea_ = 0, lastFill_ = 0;
};

}  // namespace lumen
