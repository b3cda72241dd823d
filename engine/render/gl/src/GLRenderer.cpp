#include "render/GLRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "GLProgram.h"
#include "base/Log.h"
#include "render/GLCheck.h"
#include "render/PictureAnalysis.h"
#include "render/QuadCutting.h"
#include "render/ShaderProgram.h"
#include "render/Texture2D.h"

namespace lumen {

namespace {

GLRenderer* gCurrent = nullptr;
uint64_t gGeneration = 0;
uint64_t gNextGeneration = 1;

// A large batch goes out in slices of this many quads (16-bit indices could address 16384), each
// handed to the GPU at once so that it draws while the next is prepared.
constexpr size_t kMaxQuadsPerDraw = 4096;
// Mesa's software rasterisers draw each pixel of a draw call of many quads at a higher cost than
// of a few: measured on llvmpipe (one core, 32-texel sprites), a frame of 20,000 quads costs about
// the same in draws of 1 to 24 quads and 1.4 times that in draws of 256 or 4096. There a batch
// goes out in draws of this many quads, without a flush between them.
constexpr size_t kSoftwareSliceQuads = 16;
// Texels of a picture large enough (4 MB) to free what nobody holds before its upload, and to be
// stored as its box when it is flat around one.
constexpr double kLargeUpload = 1024.0 * 1024.0;

bool softwareRasteriser() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe"));
}

bool isStraightAlphaBlend(BlendFunc f) {
  return f.src == blend::SrcAlpha && f.dst == blend::OneMinusSrcAlpha;
}

}  // namespace

GLRenderer* GLRenderer::current() {
  return gCurrent;
}
uint64_t GLRenderer::contextGeneration() {
  return gGeneration;
}

GLRenderer::GLRenderer(Size designSize) : designSize_(designSize) {
  if (gCurrent) LUMEN_WARN("A second GL renderer replaces the first");
  gCurrent = this;
  gGeneration = gNextGeneration++;
  setGraphicsBackend(this);
  GLint viewport[4] = {0, 0, 1024, 768};
  glGetIntegerv(GL_VIEWPORT, viewport);
  drawableW_ = std::max(1, viewport[2]);
  drawableH_ = std::max(1, viewport[3]);
  createObjects();
  // The built-in programs are compiled now, before the first frame needs them.
  ShaderCache::instance().programForKey(ShaderCache::kPositionTextureColor);
  ShaderCache::instance().programForKey(ShaderCache::kPositionTexture);
}

GLRenderer::~GLRenderer() {
  for (auto& [texture, objects] : targets_)
    if (objects.fbo) glDeleteFramebuffers(1, &objects.fbo);
  targets_.clear();
  for (auto& texture : uploaded_) {
    if (texture->gpuValid && texture->gpuName) glDeleteTextures(1, &texture->gpuName);
    texture->gpuValid = false;
    texture->gpuName = 0;
    texture->atlasPage = -1;
  }
  uploaded_.clear();
  pages_.deleteAll(*this);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
  if (gCurrent == this) {
    gCurrent = nullptr;
    gGeneration = 0;
  }
  if (graphicsBackend() == this) setGraphicsBackend(nullptr);
}

void GLRenderer::createObjects() {
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  sliceQuads_ = softwareRasteriser() ? kSoftwareSliceQuads : kMaxQuadsPerDraw;
  vboCapacity_ = 0;
  // Pages as large as the GL takes, up to kMaxPageSize (a page starts at a quarter of that each way
  // and doubles while needed).
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  pages_.setPageSize(static_cast<int>(maxSize));

  std::vector<uint16_t> indices(kMaxQuadsPerDraw * 6);
  for (size_t q = 0; q < kMaxQuadsPerDraw; ++q) {
    // Corners are queued as bottom-left, bottom-right, top-left, top-right.
    auto base = static_cast<uint16_t>(q * 4);
    uint16_t* i = &indices[q * 6];
    i[0] = base;
    i[1] = static_cast<uint16_t>(base + 1);
    i[2] = static_cast<uint16_t>(base + 2);
    i[3] = static_cast<uint16_t>(base + 2);
    i[4] = static_cast<uint16_t>(base + 1);
    i[5] = static_cast<uint16_t>(base + 3);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
               indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);

  // Untextured shapes sample a single white texel.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture_);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glEnableVertexAttribArray(ShaderProgram::kAttribPosition);
  glEnableVertexAttribArray(ShaderProgram::kAttribColor);
  glEnableVertexAttribArray(ShaderProgram::kAttribTexCoord);
  resetStateCache();
  bindFramebufferState();
  LUMEN_CHECK_GL_ERROR();
}

void GLRenderer::resetStateCache() {
  boundTexture_ = UINT32_MAX;
  boundProgram_ = nullptr;
  blendKnown_ = false;
  blendEnabled_ = true;
  glEnable(GL_BLEND);
  colorMask_ = ColorMask{};
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GLRenderer::setDrawableSize(int width, int height) {
  drawRecorded();
  drawableW_ = std::max(1, width);
  drawableH_ = std::max(1, height);
  if (targetStack_.empty()) bindFramebufferState();
}

Vec2 GLRenderer::pixelsPerPoint() const {
  if (!targetStack_.empty()) {
    const auto perPoint = static_cast<float>(targetStack_.back().texture->getTexelsPerPoint());
    return Vec2(perPoint, perPoint);
  }
  if (!(designSize_.width > 0) || !(designSize_.height > 0)) return Vec2(1, 1);
  return Vec2(static_cast<float>(drawableW_) / designSize_.width,
              static_cast<float>(drawableH_) / designSize_.height);
}

void GLRenderer::setDesignSize(Size size) {
  drawRecorded();
  designSize_ = size;
  if (targetStack_.empty()) bindFramebufferState();
}

void GLRenderer::setProjection(float width, float height) {
  // Orthographic projection of (0..width, 0..height) onto clip space, column-major.
  std::fill(std::begin(mvp_), std::end(mvp_), 0.0f);
  mvp_[0] = 2.0f / width;
  mvp_[5] = 2.0f / height;
  mvp_[10] = -1.0f;
  mvp_[12] = -1.0f;
  mvp_[13] = -1.0f;
  mvp_[15] = 1.0f;
  ++mvpSerial_;
}

void GLRenderer::bindFramebufferState() {
  blendKnown_ = false;  // the alpha blend differs between the window and render textures
  if (targetStack_.empty()) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableW_, drawableH_);
    setProjection(designSize_.width, designSize_.height);
  } else {
    const Target& t = targetStack_.back();
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.width, t.height);
    // Drawing is in points: a target of two texels per point shows half its texels' count of them.
    const auto perPoint = static_cast<float>(t.texture ? t.texture->getTexelsPerPoint() : 1);
    setProjection(static_cast<float>(t.width) / perPoint, static_cast<float>(t.height) / perPoint);
  }
}

void GLRenderer::startFrameIfNeeded() {
  if (frameStarted_) return;
  frameStarted_ = true;
  screenCleared_ = false;
  drawCalls_ = 0;
  quads_ = 0;
  fillArea_ = 0;
}

void GLRenderer::clearScreen() {
  screenCleared_ = true;
  ColorMask mask = colorMask_;
  applyColorMask(ColorMask{});
  glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
  glClear(GL_COLOR_BUFFER_BIT);
  applyColorMask(mask);
}

void GLRenderer::beginFrame(const Color4F& clearColor) {
  drawRecorded();
  if (!targetStack_.empty()) {
    targetStack_.clear();
    bindFramebufferState();
  }
  frameStarted_ = false;
  startFrameIfNeeded();
  clearColor_ = clearColor;
  clearScreen();
}

void GLRenderer::endFrame() {
  flush();
}

void GLRenderer::flush() {
  drawRecorded();
  if (!targetStack_.empty()) {
    LUMEN_WARN("A render texture was still open at the end of the frame");
    targetStack_.clear();
    bindFramebufferState();
  }
  startFrameIfNeeded();
  if (!screenCleared_) clearScreen();  // a frame that drew nothing shows nothing
  lastDrawCalls_ = drawCalls_;
  lastQuads_ = quads_;
  const double designArea = static_cast<double>(designSize_.width) * designSize_.height;
  lastFill_ = designArea > 0 ? fillArea_ / designArea : 0;
  frameStarted_ = false;
  collectTextures();
  // Wait for the frame where nothing else paces frames: a window's swap does; an offscreen context
  // has none, and without it Mesa keeps the commands, vertex storage and textures of every frame
  // not yet drawn.
  if (finishEachFrame_) glFinish();
}

void GLRenderer::setBatchingEnabled(bool on) {
  flushQuads();
  batching_ = on;
}

// ---------------------------------------------------------------------------------------------
// Textures

bool GLRenderer::upload(Texture2D* texture) {
  const int width = texture->getPixelsWide();
  const int height = texture->getPixelsHigh();
  if (width <= 0 || height <= 0) return false;
  // A large picture file flat around a box that no page takes is decoded as that box alone (the
  // box its GL texture stores): its whole pixels are never in memory.
  const bool fitsPage =
      texture->packable && texture->antialiased && width <= kMaxPackedSide && height <= kMaxPackedSide;
  std::optional<BoxedPicture> boxed;
  if (!fitsPage && !texture->hasDecodedPixels())
    boxed = texture->decodeAroundBox(kLargeUpload, kStoredBoxRim);
  const std::vector<uint8_t>* pixels = boxed ? &boxed->rgba : texture->pixels();
  if (!pixels) return false;
  const StoredBox where =
      boxed ? StoredBox{boxed->x0, boxed->y0, boxed->x1, boxed->y1} : StoredBox{0, 0, width, height};
  if (pixels->size() < static_cast<size_t>(where.x1 - where.x0) * (where.y1 - where.y0) * 4) return false;

  // Which texels can show at all, and whether the picture is one flat colour.
  const uint8_t* first = pixels->data();
  const bool flat = analysePicture(
      *texture, PictureTexels(first, width, height, where, boxed ? boxed->flat : 0), kLargePixels);
  // A flat picture file samples the same everywhere: one texel of its colour stands for all of them
  // (pictures made from pixels keep theirs: they may become render targets).
  const bool oneTexel = flat && !texture->getFullPath().empty();
  if (texture->atlasPage >= 0) pages_.release(*texture);  // new pixels for a texture already placed
  // A flat picture of any size needs one texel of a page (a dim backdrop then batches with the
  // popup over it).
  if (!boxed && texture->packable && texture->antialiased && (oneTexel || fitsPage) &&
      pages_.place(*this, *texture, first, oneTexel ? 1 : width, oneTexel ? 1 : height)) {
    texture->gpuName = 0;
    texture->gpuValid = true;
    texture->releasePixels();
    uploaded_.emplace_back(texture);
    return true;
  }

  // A screen-sized picture (the next step of a tutorial's overlay) takes the GL memory of one let go
  // this frame before the end of the frame, not beside it. What this frame's recorded drawing
  // uses is held by the recording.
  if (!oneTexel && static_cast<double>(width) * height >= kLargeUpload) releaseUnheldTextures();
  // Picture files only: a texture made from pixels may become a render target of its full size.
  const StoredBox stored = boxed || oneTexel || texture->getFullPath().empty()
                               ? where
                               : storedBox(first, width, height, kLargeUpload);
  const bool compact = stored.x1 - stored.x0 < width || stored.y1 - stored.y0 < height;
  texture->storedX = stored.x0;
  texture->storedY = stored.y0;
  texture->storedW = compact ? stored.x1 - stored.x0 : 0;
  texture->storedH = compact ? stored.y1 - stored.y0 : 0;
  std::vector<uint8_t> box;
  if (compact && !boxed) {
    // GL ES 2 uploads whole rows only: the box's rows are copied out first.
    const size_t rowBytes = static_cast<size_t>(texture->storedW) * 4;
    box.resize(rowBytes * static_cast<size_t>(texture->storedH));
    for (int y = 0; y < texture->storedH; ++y)
      std::memcpy(&box[static_cast<size_t>(y) * rowBytes],
                  first + (static_cast<size_t>(stored.y0 + y) * width + stored.x0) * 4, rowBytes);
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  boundTexture_ = name;
  // Non-power-of-two sizes are allowed in GL ES 2 only without mipmaps and with edge clamping.
  const GLint filter = texture->antialiased ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (oneTexel)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, first);
  else if (compact)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->storedW, texture->storedH, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 boxed ? first : box.data());
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
  LUMEN_CHECK_GL_ERROR();
  texture->gpuName = name;
  texture->gpuValid = true;
  texture->gpuNearest = !texture->antialiased;
  // The GPU has its copy; a file texture can decode its pixels again should the context be lost.
  texture->releasePixels();
  uploaded_.emplace_back(texture);
  return true;
}

bool GLRenderer::prepareTexture(Texture2D* texture) {
  if (!texture) return false;
  return texture->gpuValid || upload(texture);
}

uint32_t GLRenderer::textureName(Texture2D* texture) {
  if (!texture) return whiteTexture_;
  if (texture->gpuValid || upload(texture))
    return texture->atlasPage >= 0 ? pages_.page(texture->atlasPage).name : texture->gpuName;
  // A texture with a size but no pixels is a render texture nothing was drawn into yet: give it
  // its (transparent) storage now.
  if (texture->getPixelsWide() > 0 && texture->getPixelsHigh() > 0 && texture->getFileName().empty()) {
    if (targetFor(texture)) {
      bindFramebufferState();
      return texture->gpuName;
    }
  }
  return whiteTexture_;
}

uint32_t GLRenderer::newTexture(int width, int height) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  boundTexture_ = name;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  return name;
}

void GLRenderer::forgetTexture(Texture2D& texture) {
  // What is queued may still sample the old copy.
  if (targetStack_.empty()) drawRecorded();
  flushQuads();
  if (texture.atlasPage >= 0) {
    pages_.release(texture);
  } else if (texture.gpuValid && texture.gpuName) {
    glDeleteTextures(1, &texture.gpuName);
    forgetBound(texture.gpuName);
  }
  texture.gpuValid = false;
  texture.gpuName = 0;
  texture.storedW = texture.storedH = 0;
  // What the upload found out about its texels no longer holds.
  texture.opaque = false;
  texture.visibleKnown = false;
  texture.inkTiles.clear();
  std::erase_if(uploaded_, [&texture](const RefPtr<Texture2D>& t) { return t.get() == &texture; });
}

void GLRenderer::releaseUnheldTextures() {
  auto unheld = [](const RefPtr<Texture2D>& t) { return t->getReferenceCount() == 1 && t->atlasPage < 0; };
  for (auto& texture : uploaded_) {
    if (unheld(texture) && texture->gpuValid) {
      glDeleteTextures(1, &texture->gpuName);
      forgetBound(texture->gpuName);
      texture->gpuValid = false;
      texture->gpuName = 0;
    }
  }
  uploaded_.erase(std::remove_if(uploaded_.begin(), uploaded_.end(), unheld), uploaded_.end());
}

void GLRenderer::collectTextures() {
  releaseUnheldTextures();
  auto unused = [](const RefPtr<Texture2D>& t) { return t->getReferenceCount() == 1; };
  for (auto& texture : uploaded_)
    if (unused(texture) && texture->atlasPage >= 0) pages_.release(*texture);
  uploaded_.erase(std::remove_if(uploaded_.begin(), uploaded_.end(), unused), uploaded_.end());
  pages_.deleteEmptied(*this);
  // A software GL keeps page texels on the C heap: the pages let go (outgrown or emptied) leave
  // megabytes free inside it that the heap would otherwise keep resident.
  if (pages_.takeFreed()) trimHeap();
  for (auto it = targets_.begin(); it != targets_.end();) {
    if (it->second.texture->getReferenceCount() == 1) {
      if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
      Texture2D* texture = it->second.texture.get();
      if (texture->gpuValid) glDeleteTextures(1, &texture->gpuName);
      forgetBound(texture->gpuName);
      texture->gpuValid = false;
      texture->gpuName = 0;
      it = targets_.erase(it);
    } else {
      ++it;
    }
  }
}

void GLRenderer::finish() {
  drawRecorded();
  glFinish();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void GLRenderer::applyBlend(BlendFunc f) {
  if (blendKnown_ && f == blend_) return;
  // (One, Zero) replaces what is below: the same as no blending at all.
  const bool replace = f.src == blend::One && f.dst == blend::Zero;
  if (replace != !blendEnabled_) {
    if (replace)
      glDisable(GL_BLEND);
    else
      glEnable(GL_BLEND);
    blendEnabled_ = !replace;
  }
  if (replace) {
    blend_ = f;
    blendKnown_ = true;
    return;
  }
  // The window's alpha is never seen; only render textures need the coverage kept right.
  if (isStraightAlphaBlend(f) && !targetStack_.empty())
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  else
    glBlendFunc(f.src, f.dst);
  blend_ = f;
  blendKnown_ = true;
}

void GLRenderer::applyColorMask(ColorMask mask) {
  colorMask_ = mask;
  glColorMask(mask.r, mask.g, mask.b, mask.a);
}

void GLRenderer::setColorMask(ColorMask mask) {
  if (mask == colorMask_) return;
  flushQuads();
  applyColorMask(mask);
}

void GLRenderer::forgetBoundProgram() {
  boundProgram_ = nullptr;
}

bool GLRenderer::buildProgram(ShaderProgram& program) {
  const bool built = buildGLProgram(program);
  forgetBoundProgram();
  return built;
}

bool GLRenderer::bindState(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc, bool untinted) {
  if (!program)
    program = ShaderCache::instance().programForKey(untinted ? ShaderCache::kPositionTexture
                                                             : ShaderCache::kPositionTextureColor);

  if (program != boundProgram_ || boundProgramSerial_ != mvpSerial_) {
    if (!useGLProgram(*program, mvp_, mvpSerial_)) return false;
    boundProgram_ = program;
    boundProgramSerial_ = mvpSerial_;
  }
  uint32_t name = textureName(texture);
  if (name != boundTexture_) {
    glBindTexture(GL_TEXTURE_2D, name);
    boundTexture_ = name;
  }
  applyBlend(blendFunc);
  return true;
}

void GLRenderer::pointAttributes(size_t byteOffset) {
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  auto at = [byteOffset](size_t field) { return reinterpret_cast<const void*>(byteOffset + field); };
  glVertexAttribPointer(ShaderProgram::kAttribPosition, 2, GL_FLOAT, GL_FALSE, stride,
                        at(offsetof(Vertex, x)));
  glVertexAttribPointer(ShaderProgram::kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                        at(offsetof(Vertex, u)));
  glVertexAttribPointer(ShaderProgram::kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        at(offsetof(Vertex, r)));
}

void GLRenderer::addFill(const Vertex* polygon, size_t count) {
  fillArea_ += clippedArea(polygon, count, designSize_);
}

void GLRenderer::flushQuads() {
  if (vertices_.empty()) return;
  if (targetStack_.empty()) {
    // Window drawing waits for the end of the frame (or anything that needs it on the screen), so
    // that a later opaque picture can still take out what it hides.
    recorder_.record(pendingSource_, pendingProgram_, pendingBlend_, colorMask_, pendingUntinted_,
                     vertices_.data(), vertices_.size(), batching_);
  } else {
    drawBatch(pendingSource_, pendingProgram_, pendingBlend_, pendingUntinted_, vertices_.data(),
              vertices_.size());
  }
  vertices_.clear();
  pendingSource_ = BatchSource{};
  pendingUntinted_ = true;
  pendingPixels_ = 0;
}

namespace {
// The filter a texture's GL copy (its own, or its page) should have: nearest for pictures drawn at
// 1:1 (the same result, less work) and for those that ask for it; everything on a page is drawn
// smoothly by default.
bool wantsNearest(const Texture2D& texture, bool exact) {
  return exact || (texture.atlasPage < 0 && !texture.antialiased);
}
}  // namespace

void GLRenderer::drawBatch(const BatchSource& source, ShaderProgram* program, BlendFunc blendFunc,
                           bool untinted, const Vertex* vertices, size_t vertexCount) {
  const size_t quadCount = vertexCount / 4;
  if (quadCount == 0 || !bindState(source.texture.get(), program, blendFunc, untinted)) return;
  const size_t bytes = quadCount * 4 * sizeof(Vertex);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  if (bytes > vboCapacity_) {
    vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  // One state, one draw call in the figures, however many slices it goes out in.
  ++drawCalls_;
  for (size_t first = 0; first < quadCount; first += sliceQuads_) {
    size_t n = std::min(sliceQuads_, quadCount - first);
    pointAttributes(first * 4 * sizeof(Vertex));
    if (first == 0) applyFilter(source.texture.get(), source.exact);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, nullptr);
    if (first + n < quadCount && sliceQuads_ == kMaxQuadsPerDraw) glFlush();
  }
  quads_ += static_cast<int>(quadCount);
}

void GLRenderer::drawRecorded() {
  flushQuads();
  if (recorder_.empty()) return;
  if (batching_) recorder_.merge();
  const ColorMask mask = colorMask_;
  for (const FrameRecorder::Batch& batch : recorder_.batches()) {
    if (!(batch.mask == colorMask_)) applyColorMask(batch.mask);
    const Vertex* vertices = recorder_.vertices(batch);
    for (size_t i = 0; i + 4 <= batch.count; i += 4) {
      const Vertex outline[4] = {vertices[i], vertices[i + 1], vertices[i + 3], vertices[i + 2]};
      addFill(outline, 4);
    }
    drawBatch(batch.source, batch.program, batch.blend, batch.untinted, vertices, batch.count);
  }
  if (!(mask == colorMask_)) applyColorMask(mask);
  recorder_.clear();
}

void GLRenderer::applyFilter(Texture2D* texture, bool exact) {
  if (!texture || !texture->gpuValid) return;
  const bool paged = texture->atlasPage >= 0;
  bool& nearest = paged ? pages_.page(texture->atlasPage).nearest : texture->gpuNearest;
  const uint32_t name = paged ? pages_.page(texture->atlasPage).name : texture->gpuName;
  const bool wanted = wantsNearest(*texture, exact);
  if (name != boundTexture_ || nearest == wanted) return;
  const GLint filter = wanted ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  nearest = wanted;
}

void GLRenderer::forgetBound(uint32_t name) {
  if (boundTexture_ == name) boundTexture_ = UINT32_MAX;
}

void GLRenderer::hideUnder(const Rect& hidden) {
  flushQuads();
  recorder_.hideUnder(hidden);
}

bool GLRenderer::trimQuads(const Texture2D& texture, const Quad*& quads, size_t& count) {
  trimmed_.clear();
  for (size_t i = 0; i < count; ++i) {
    Quad q = quads[i];
    if (!trimToVisible(texture, q)) continue;
    if (texture.inkTiles.empty())
      appendAroundHole(texture, q, trimmed_);
    else
      appendInked(texture, q, trimmed_);
  }
  quads = trimmed_.data();
  count = trimmed_.size();
  return count > 0;
}

void GLRenderer::hideUnderOpaque(const Quad& q) {
  // Within a pixel of its edges what lies below is kept, so rounding never shows.
  const Vec2 perPoint = pixelsPerPoint();
  const float marginX = 1 / std::max(perPoint.x, 1e-3f), marginY = 1 / std::max(perPoint.y, 1e-3f);
  const float left = std::min(q.bl.x, q.br.x) + marginX, right = std::max(q.bl.x, q.br.x) - marginX;
  const float bottom = std::min(q.bl.y, q.tl.y) + marginY, top = std::max(q.bl.y, q.tl.y) - marginY;
  // Small pictures are not worth the search through the frame.
  if (right - left < 64 * marginX || top - bottom < 64 * marginY) return;
  hideUnder(Rect(left, bottom, right - left, top - bottom));
}

void GLRenderer::hideUnderBody(const Texture2D& texture, const Quad* quads, size_t count) {
  const float w = static_cast<float>(texture.getPixelsWide());
  const float h = static_cast<float>(texture.getPixelsHigh());
  for (size_t i = 0; i < count; ++i) {
    const Quad& q = quads[i];
    float s0 = 0, s1 = 0, t0 = 0, t1 = 0;
    if (!isUpright(q) || !cuttable(q) ||
        !parameterRange(q.bl.u, q.br.u, static_cast<float>(texture.bodyX0) / w,
                        static_cast<float>(texture.bodyX1) / w, s0, s1) ||
        !parameterRange(q.bl.v, q.tl.v, static_cast<float>(texture.bodyY0) / h,
                        static_cast<float>(texture.bodyY1) / h, t0, t1))
      continue;
    hideUnderOpaque(subQuad(q, s0, t0, s1, t1));
  }
}

void GLRenderer::drawAroundSeeThrough(Texture2D* texture, BlendFunc blendFunc, const Quad* quads,
                                      size_t count) {
  const float w = static_cast<float>(texture->getPixelsWide());
  const float h = static_cast<float>(texture->getPixelsHigh());
  const bool hasBox =
      texture->seeThroughX1 > texture->seeThroughX0 && texture->seeThroughY1 > texture->seeThroughY0;
  std::vector<Quad> opaque, asGiven;
  for (size_t i = 0; i < count; ++i) {
    const Quad& q = quads[i];
    const bool upright = q.bl.x == q.tl.x && q.br.x == q.tr.x && q.bl.y == q.br.y && q.tl.y == q.tr.y;
    if (!upright || !cuttable(q) || q.bl.u == q.br.u || q.bl.v == q.tl.v || !(w > 0) || !(h > 0)) {
      asGiven.push_back(q);
      continue;
    }
    float s0 = 0, s1 = 0, t0 = 0, t1 = 0;
    if (!hasBox ||
        !parameterRange(q.bl.u, q.br.u, static_cast<float>(texture->seeThroughX0) / w,
                        static_cast<float>(texture->seeThroughX1) / w, s0, s1) ||
        !parameterRange(q.bl.v, q.tl.v, static_cast<float>(texture->seeThroughY0) / h,
                        static_cast<float>(texture->seeThroughY1) / h, t0, t1)) {
      opaque.push_back(q);
      continue;
    }
    // The cells of a three by three grid around the box, sharing whole edges.
    const float s[4] = {0, s0, s1, 1};
    const float t[4] = {0, t0, t1, 1};
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column)
        if (s[column] < s[column + 1] && t[row] < t[row + 1])
          (row == 1 && column == 1 ? asGiven : opaque)
              .push_back(subQuad(q, s[column], t[row], s[column + 1], t[row + 1]));
  }
  // What the opaque cells cover is left out.
  for (const Quad& q : opaque) {
    if (recorder_.empty() && vertices_.empty()) break;
    hideUnderOpaque(q);
  }
  cuttingSeeThrough_ = true;
  if (!opaque.empty())
    drawQuads(texture, nullptr, BlendFunc{blend::One, blend::Zero}, opaque.data(), opaque.size());
  if (!asGiven.empty()) drawQuads(texture, nullptr, blendFunc, asGiven.data(), asGiven.size());
  cuttingSeeThrough_ = false;
}

void GLRenderer::drawQuads(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc, const Quad* quads,
                           size_t count) {
  if (!quads || count == 0) return;
  startFrameIfNeeded();
  if (targetStack_.empty() && !screenCleared_) {
    flushQuads();
    clearScreen();
  }
  // A packable texture is placed now, so that what shares its page batches with it.
  if (texture && texture->packable && !texture->gpuValid) upload(texture);
  if (targetStack_.empty() && !cuttingSeeThrough_ && !program && texture && texture->gpuValid &&
      texture->opaqueAroundSeeThrough && isStraightAlphaBlend(blendFunc) && colorMask_ == ColorMask{} &&
      opaqueColours(quads, count)) {
    drawAroundSeeThrough(texture, blendFunc, quads, count);
    return;
  }
  // Pictures with transparent margins are drawn without them (the usual program and blend only:
  // other blends or programs may show transparent texels).
  std::vector<Quad>& trimmed = trimmed_;
  if (!program && texture && texture->gpuValid && texture->visibleKnown && !texture->opaque &&
      isStraightAlphaBlend(blendFunc) && !trimQuads(*texture, quads, count))
    return;
  // An opaque picture drawn over the window hides what was drawn below its opaque body: that is
  // left out (the part within a pixel of the body's edge is kept, so rounding never shows).
  if (targetStack_.empty() && !program && texture && texture->gpuValid && texture->visibleKnown &&
      (blendFunc == BlendFunc{blend::One, blend::Zero} || isStraightAlphaBlend(blendFunc)) &&
      colorMask_ == ColorMask{} && opaqueColours(quads, count) && texture->bodyX1 > texture->bodyX0 &&
      texture->bodyY1 > texture->bodyY0 && (!recorder_.empty() || !vertices_.empty())) {
    hideUnderBody(*texture, quads, count);
  }
  const bool paged = texture && texture->gpuValid && texture->atlasPage >= 0;
  const void* key = paged     ? pages_.key(texture->atlasPage)
                    : texture ? static_cast<const void*>(texture)
                              : static_cast<const void*>(&whiteTexture_);
  // Exactness is judged in the texture's own texels, before the quads move onto its page.
  const bool exact = exactPixels(texture, quads, count, pixelsPerPoint());
  std::vector<bool> exactEach;  // quad by quad, for drawing them one at a time
  for (size_t i = 0; i < count && !batching_; ++i)
    exactEach.push_back(exactPixels(texture, &quads[i], 1, pixelsPerPoint()));
  const double pixels = quadPixels(quads, count, pixelsPerPoint());
  const bool large = pixels >= kLargePixels;
  // The quads join the pending batch when they sample the same page or texture with its state,
  // and joining costs no large picture its nearest sampling (one quad drawn smoothly makes the
  // whole batch smooth).
  auto joins = [&](BlendFunc b) {
    if (vertices_.empty() || pendingSource_.key != key || program != pendingProgram_ || !(b == pendingBlend_))
      return false;
    if (exact == pendingSource_.exact) return true;
    return pendingSource_.exact ? pendingPixels_ < kLargePixels : !large;
  };
  // Opaque pictures are drawn unblended, unless they are small and that would split a batch that
  // blends.
  if (!program && texture && texture->opaque && texture->gpuValid && texture->visibleKnown &&
      isStraightAlphaBlend(blendFunc) && opaqueColours(quads, count) && (large || !joins(blendFunc)))
    blendFunc = BlendFunc{blend::One, blend::Zero};
  if (!joins(blendFunc)) {
    flushQuads();
    pendingSource_ = BatchSource{key, texture, true};
  }
  if (paged || (texture && texture->gpuValid && texture->storedW > 0)) {
    if (quads != trimmed.data()) trimmed.assign(quads, quads + count);
    for (Quad& q : trimmed)
      for (Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) pages_.toPage(*texture, *v);
    quads = trimmed.data();
  }
  pendingProgram_ = program;
  pendingBlend_ = blendFunc;
  if (batching_) {
    const auto* first = reinterpret_cast<const Vertex*>(quads);
    vertices_.insert(vertices_.end(), first, first + count * 4);
    pendingUntinted_ = pendingUntinted_ && untinted(quads, count);
    pendingSource_.exact = pendingSource_.exact && exact;
    pendingPixels_ += pixels;
    return;
  }
  const BatchSource only = pendingSource_;
  for (size_t i = 0; i < count; ++i) {
    const auto* corners = reinterpret_cast<const Vertex*>(&quads[i]);
    pendingSource_ = only;
    pendingSource_.exact = exactEach[i];
    vertices_.assign(corners, corners + 4);
    pendingUntinted_ = untinted(&quads[i], 1);
    flushQuads();
  }
}

void GLRenderer::drawTriangleFan(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc,
                                 const Vertex* vertices, size_t count) {
  if (!vertices || count < 3) return;
  startFrameIfNeeded();
  if (targetStack_.empty()) drawRecorded();
  flushQuads();
  if (targetStack_.empty() && !screenCleared_) clearScreen();
  if (!bindState(texture, program, blendFunc, false)) return;
  std::vector<Vertex> onPage;
  if (texture && texture->gpuValid && (texture->atlasPage >= 0 || texture->storedW > 0)) {
    onPage.assign(vertices, vertices + count);
    for (Vertex& v : onPage) pages_.toPage(*texture, v);
    vertices = onPage.data();
  }
  applyFilter(texture, false);
  if (targetStack_.empty()) addFill(vertices, count);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t bytes = count * sizeof(Vertex);
  if (bytes > vboCapacity_) {
    vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices);
  pointAttributes(0);
  glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(count));
  ++drawCalls_;
}

// ---------------------------------------------------------------------------------------------
// Context loss

void GLRenderer::restoreGraphics() {
  if (recreateContext_ && !recreateContext_()) LUMEN_ERROR("The GL context could not be made again");
  // Every name belongs to the lost context: forget them, never delete them in the new one.
  vertices_.clear();
  recorder_.clear();
  gGeneration = gNextGeneration++;
  for (auto& texture : uploaded_) {
    texture->gpuValid = false;
    texture->gpuName = 0;
    texture->atlasPage = -1;
  }
  uploaded_.clear();
  pages_.forgetAll();
  for (auto& [texture, objects] : targets_) {
    texture->gpuValid = false;
    texture->gpuName = 0;
    objects.fbo = 0;
  }
  targetStack_.clear();
  vbo_ = ibo_ = whiteTexture_ = 0;
  createObjects();
  ShaderCache::instance().reloadDefaultShaders();
  LUMEN_LOG("Graphics restored: textures, render textures and shader programs are rebuilt on use");
}

}  // namespace lumen
