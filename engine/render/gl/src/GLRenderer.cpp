#include "render/GLRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "GLProgram.h"
#include "base/Log.h"
#include "render/GLCheck.h"
#include "render/ShaderProgram.h"
#include "render/Texture2D.h"

namespace lumen {

namespace {

GLRenderer* gCurrent = nullptr;
uint64_t gGeneration = 0;
uint64_t gNextGeneration = 1;

// A large batch goes out in slices of this many quads (16-bit indices could address 16384).
// Smaller slices let the GPU, or a software rasterizer's threads, start on the first slice while
// the next one is processed; measured on Mesa llvmpipe, 4096 is a good size.
constexpr size_t kMaxQuadsPerDraw = 4096;

bool isStraightAlphaBlend(BlendFunc f) {
  return f.src == blend::SrcAlpha && f.dst == blend::OneMinusSrcAlpha;
}

struct TexelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The largest rectangle of texels of alpha `alpha` around the centre of the visible box (0: the
// transparent inside of a frame; 255: the opaque body of a panel), less a one-texel rim so that
// filtering inside it reaches no other texel. Empty when the centre differs or the rectangle is
// too small to be worth the work.
TexelBox uniformBoxAroundCentre(const uint8_t* pixels, int width, const TexelBox& visible, uint8_t alpha) {
  const int cx = (visible.x0 + visible.x1) / 2;
  const int cy = (visible.y0 + visible.y1) / 2;
  auto clear = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] == alpha; };
  if (visible.x1 - visible.x0 < 64 || visible.y1 - visible.y0 < 64 || !clear(cx, cy)) return {};
  // Cumulative transparent span around cx of the rows from cy upwards and from cy + 1 downwards.
  struct Span {
    int left, right;
  };
  auto spans = [&](int from, int step, int end) {
    std::vector<Span> out;
    Span span{visible.x0, visible.x1};
    for (int y = from; y != end && clear(cx, y); y += step) {
      int left = cx, right = cx + 1;
      while (left > span.left && clear(left - 1, y)) --left;
      while (right < span.right && clear(right, y)) ++right;
      span = Span{left, right};
      out.push_back(span);
    }
    return out;
  };
  const std::vector<Span> up = spans(cy, -1, visible.y0 - 1);
  const std::vector<Span> down = spans(cy + 1, 1, visible.y1);
  TexelBox best;
  long bestArea = 0;
  for (size_t i = 0; i < up.size(); ++i) {
    for (size_t j = 0; j <= down.size(); ++j) {
      const int left = j ? std::max(up[i].left, down[j - 1].left) : up[i].left;
      const int right = j ? std::min(up[i].right, down[j - 1].right) : up[i].right;
      const long area = static_cast<long>(right - left) * static_cast<long>(i + 1 + j);
      if (area > bestArea) {
        bestArea = area;
        best = TexelBox{left, cy - static_cast<int>(i), right, cy + 1 + static_cast<int>(j)};
      }
    }
  }
  best = TexelBox{best.x0 + 1, best.y0 + 1, best.x1 - 1, best.y1 - 1};
  const long visibleArea = static_cast<long>(visible.x1 - visible.x0) * (visible.y1 - visible.y0);
  if (best.x1 - best.x0 < 32 || best.y1 - best.y0 < 32) return {};
  if (static_cast<long>(best.x1 - best.x0) * (best.y1 - best.y0) * 4 < visibleArea) return {};
  return best;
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
  for (Page& page : pages_)
    if (page.name) glDeleteTextures(1, &page.name);
  pages_.clear();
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
  vboCapacity_ = 0;
  // Pages as large as the GL takes, up to kMaxPageSize (a page starts at a quarter of that each way
  // and doubles while needed).
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  pageSize_ = std::clamp(static_cast<int>(maxSize), kMinPageSize, kMaxPageSize);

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
  if (!targetStack_.empty() || !(designSize_.width > 0) || !(designSize_.height > 0)) return Vec2(1, 1);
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
    setProjection(static_cast<float>(t.width), static_cast<float>(t.height));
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
  // Hand the frame to the GL driver where nothing else does: a window's buffer swap does it; an
  // offscreen context has no swap, and without it Mesa keeps every frame's commands and orphaned
  // vertex storage.
  if (flushEachFrame_) glFlush();
}

void GLRenderer::setBatchingEnabled(bool on) {
  flushQuads();
  batching_ = on;
}

// ---------------------------------------------------------------------------------------------
// Textures

bool GLRenderer::upload(Texture2D* texture) {
  const std::vector<uint8_t>* pixels = texture->pixels();
  const int width = texture->getPixelsWide();
  const int height = texture->getPixelsHigh();
  if (!pixels || width <= 0 || height <= 0) return false;
  if (pixels->size() < static_cast<size_t>(width) * height * 4) return false;

  // Which texels can show at all (the opaque flag and the box around the visible ones), and
  // whether the picture is one flat colour.
  bool opaque = true;
  bool flat = true;
  int x0 = width, y0 = height, x1 = 0, y1 = 0;
  const uint8_t* first = pixels->data();
  uint32_t firstTexel = 0;
  std::memcpy(&firstTexel, first, 4);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = first + static_cast<size_t>(y) * width * 4;
    int left = width, right = -1;
    for (int x = 0; x < width; ++x) {
      uint32_t texel = 0;
      std::memcpy(&texel, row + x * 4, 4);
      flat = flat && texel == firstTexel;
      const uint8_t alpha = row[x * 4 + 3];
      opaque = opaque && alpha == 255;
      if (alpha != 0) {
        left = std::min(left, x);
        right = x;
      }
    }
    if (right < 0) continue;
    x0 = std::min(x0, left);
    x1 = std::max(x1, right + 1);
    y0 = std::min(y0, y);
    y1 = y + 1;
  }

  texture->opaque = opaque;
  texture->visibleX0 = x0;
  texture->visibleY0 = y0;
  texture->visibleX1 = std::max(x0, x1);
  texture->visibleY1 = std::max(y0, y1);
  texture->visibleKnown = true;
  const TexelBox visible{x0, y0, texture->visibleX1, texture->visibleY1};
  const TexelBox hole = opaque ? TexelBox{} : uniformBoxAroundCentre(first, width, visible, 0);
  texture->holeX0 = hole.x0;
  texture->holeY0 = hole.y0;
  texture->holeX1 = hole.x1;
  texture->holeY1 = hole.y1;
  const TexelBox body =
      opaque ? TexelBox{0, 0, width, height} : uniformBoxAroundCentre(first, width, visible, 255);
  texture->bodyX0 = body.x0;
  texture->bodyY0 = body.y0;
  texture->bodyX1 = body.x1;
  texture->bodyY1 = body.y1;
  findInkTiles(*texture, first);
  // A flat picture file samples the same everywhere: one texel of its colour stands for all of them
  // (pictures made from pixels keep theirs: they may become render targets).
  const bool oneTexel = flat && !texture->getFullPath().empty();
  if (texture->atlasPage >= 0) releaseFromPage(texture);  // new pixels for a texture already placed
  // A flat picture of any size needs one texel of a page (a dim backdrop then batches with the
  // popup over it).
  if (texture->packable && texture->antialiased &&
      (oneTexel || (width <= kMaxPackedSide && height <= kMaxPackedSide)) &&
      placeOnPage(texture, first, oneTexel ? 1 : width, oneTexel ? 1 : height)) {
    texture->gpuName = 0;
    texture->gpuValid = true;
    texture->releasePixels();
    uploaded_.emplace_back(texture);
    return true;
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

void GLRenderer::findInkTiles(Texture2D& texture, const uint8_t* rgba) {
  texture.inkTiles.clear();
  texture.inkTilesWide = 0;
  const int width = texture.getPixelsWide(), height = texture.getPixelsHigh();
  // Only large pictures with a box of visible texels to speak of and no frame's hole.
  if (texture.opaque || static_cast<double>(width) * height < kLargePixels ||
      texture.holeX1 > texture.holeX0 || texture.visibleX1 <= texture.visibleX0)
    return;
  constexpr int T = Texture2D::kInkTile;
  const int wide = (width + T - 1) / T, high = (height + T - 1) / T;
  std::vector<uint8_t> tiles(static_cast<size_t>(wide) * high, 0);
  for (int y = texture.visibleY0; y < texture.visibleY1; ++y) {
    const uint8_t* row = rgba + static_cast<size_t>(y) * width * 4;
    for (int x = texture.visibleX0; x < texture.visibleX1; ++x) {
      if (!row[x * 4 + 3]) continue;
      // The squares of the texel and of its eight neighbours.
      for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx)
          tiles[static_cast<size_t>(ny / T) * wide + nx / T] = 1;
    }
  }
  // Worth it where at most half the squares over the visible box hold anything.
  size_t over = 0, inked = 0;
  for (int ty = texture.visibleY0 / T; ty <= (texture.visibleY1 - 1) / T; ++ty)
    for (int tx = texture.visibleX0 / T; tx <= (texture.visibleX1 - 1) / T; ++tx) {
      ++over;
      inked += tiles[static_cast<size_t>(ty) * wide + tx];
    }
  if (inked * 2 > over) return;
  texture.inkTiles = std::move(tiles);
  texture.inkTilesWide = wide;
}

bool GLRenderer::prepareTexture(Texture2D* texture) {
  if (!texture) return false;
  return texture->gpuValid || upload(texture);
}

uint32_t GLRenderer::textureName(Texture2D* texture) {
  if (!texture) return whiteTexture_;
  if (texture->gpuValid || upload(texture))
    return texture->atlasPage >= 0 ? pages_[static_cast<size_t>(texture->atlasPage)].name : texture->gpuName;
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

size_t GLRenderer::pageCount() const {
  return static_cast<size_t>(
      std::count_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.name != 0; }));
}

bool GLRenderer::placeOnPage(Texture2D* texture, const uint8_t* rgba, int width, int height) {
  const int paddedW = width + 2, paddedH = height + 2;
  AtlasPacker::Slot slot;
  size_t index = 0;
  // The first page with room, growing it if need be: what is shown together then shares a page.
  for (; index < pages_.size(); ++index) {
    Page& page = pages_[index];
    if (!page.name) continue;
    bool placed = page.packer.place(paddedW, paddedH, slot);
    while (!placed && paddedW <= pageSize_ && paddedH <= pageSize_ && growPage(page, paddedW, paddedH))
      placed = page.packer.place(paddedW, paddedH, slot);
    if (placed) break;
  }
  if (index == pages_.size()) {
    // A page freed earlier is made again before a new one is added.
    index = static_cast<size_t>(
        std::find_if(pages_.begin(), pages_.end(), [](const Page& p) { return !p.name; }) - pages_.begin());
    if (index == pages_.size()) pages_.emplace_back();
    Page& page = pages_[index];
    page.width = page.height = kStartPageSize;
    while (page.width < paddedW && page.width < pageSize_) page.width *= 2;
    while (page.height < paddedH && page.height < pageSize_) page.height *= 2;
    page.packer = AtlasPacker(page.width, page.height);
    if (!page.packer.place(paddedW, paddedH, slot)) return false;
    page.name = newTexture(page.width, page.height);
    page.nearest = false;
  }
  Page& page = pages_[index];
  // The picture with its rim: row and column 0 and the last ones repeat the picture's edges.
  const int sourceW = texture->getPixelsWide();
  // A copy made for this upload only: kept between uploads it would hold the largest one's memory.
  std::vector<uint8_t> padded(static_cast<size_t>(paddedW) * paddedH * 4);
  for (int y = 0; y < paddedH; ++y) {
    const int sy = std::clamp(y - 1, 0, height - 1);
    const uint8_t* row = rgba + static_cast<size_t>(sy) * sourceW * 4;
    uint8_t* out = &padded[static_cast<size_t>(y) * paddedW * 4];
    std::memcpy(out, row, 4);
    std::memcpy(out + 4, row, static_cast<size_t>(width) * 4);
    std::memcpy(out + (paddedW - 1) * 4, row + (width - 1) * 4, 4);
  }
  glBindTexture(GL_TEXTURE_2D, page.name);
  boundTexture_ = page.name;
  glTexSubImage2D(GL_TEXTURE_2D, 0, slot.x, slot.y, paddedW, paddedH, GL_RGBA, GL_UNSIGNED_BYTE,
                  padded.data());
  LUMEN_CHECK_GL_ERROR();
  texture->atlasPage = static_cast<int>(index);
  texture->atlasX = slot.x + 1;
  texture->atlasY = slot.y + 1;
  texture->atlasW = width;
  texture->atlasH = height;
  return true;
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

bool GLRenderer::grownSize(int& width, int& height, int needWidth, int needHeight) const {
  // Wider first, up to the full width, unless the picture is taller than the page: rows then run the
  // page's full width, which packs a scene's pictures as tightly as full-width pages do (square
  // growth left rows short and spilled a popup onto a second page). Taller only up to half the full
  // size (as tall as the tallest picture needs): a page being grown is in memory twice, old and new,
  // and a full page's 16 MB grown from 8 MB made the largest peak of a level; another page is opened
  // instead, and the batching joins what the two pages split.
  const bool wider = width < pageSize_ && (width < needWidth || height >= needHeight);
  const int newWidth = wider ? width * 2 : width;
  const int newHeight = wider ? height : std::min(std::max(pageSize_ / 2, needHeight), height * 2);
  if (newWidth == width && newHeight == height) return false;
  width = newWidth;
  height = newHeight;
  return true;
}

bool GLRenderer::growPage(Page& page, int needWidth, int needHeight) {
  const int oldWidth = page.width, oldHeight = page.height;
  int newWidth = oldWidth, newHeight = oldHeight;
  if (!grownSize(newWidth, newHeight, needWidth, needHeight)) return false;
  // The old page is read through a framebuffer of its own into the larger one.
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, page.name, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &fbo);
    bindFramebufferState();
    return false;
  }
  const GLuint grown = newTexture(newWidth, newHeight);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, oldWidth, oldHeight);
  glDeleteFramebuffers(1, &fbo);
  bindFramebufferState();
  forgetBound(page.name);
  glDeleteTextures(1, &page.name);
  pagesFreed_ = true;
  LUMEN_CHECK_GL_ERROR();
  page.name = grown;
  page.nearest = false;
  page.width = newWidth;
  page.height = newHeight;
  page.packer.grow(newWidth, newHeight);
  // Page coordinates already queued for this page are fractions of its size: they shrink.
  const float scaleU = static_cast<float>(oldWidth) / static_cast<float>(newWidth);
  const float scaleV = static_cast<float>(oldHeight) / static_cast<float>(newHeight);
  auto move = [scaleU, scaleV](Vertex* v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      v[i].u *= scaleU;
      v[i].v *= scaleV;
    }
  };
  for (const Recorded& batch : recorded_)
    if (batch.source.key == &page) move(frameVertices_.data() + batch.first, batch.count);
  if (pendingSource_.key == &page) move(vertices_.data(), vertices_.size());
  return true;
}

void GLRenderer::repackPages() {
  if (!recorded_.empty() || !vertices_.empty()) return;  // queued quads still point into the pages
  // From the last page down: a page whose pictures all fit in the free room of the pages before it
  // (as they are, none grown, so nothing new is allocated) is emptied into them and goes.
  GLuint fbo = 0;
  for (size_t from = pages_.size(); from-- > 1;) {
    if (!pages_[from].name) continue;
    struct Move {
      Texture2D* texture;
      size_t page;
      AtlasPacker::Slot slot;
    };
    std::vector<Move> moves;
    for (auto& texture : uploaded_)
      if (texture->atlasPage == static_cast<int>(from)) moves.push_back({texture.get(), 0, {}});
    // Tallest first: they then take the rows of about their height.
    std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
      return a.texture->atlasH != b.texture->atlasH ? a.texture->atlasH > b.texture->atlasH
                                                    : a.texture->atlasW > b.texture->atlasW;
    });
    size_t placed = 0;
    for (; placed < moves.size(); ++placed) {
      Move& move = moves[placed];
      bool found = false;
      for (size_t to = 0; to < from && !found; ++to) {
        if (!pages_[to].name) continue;
        found = pages_[to].packer.place(move.texture->atlasW + 2, move.texture->atlasH + 2, move.slot);
        if (found) move.page = to;
      }
      if (!found) break;
    }
    if (placed < moves.size()) {
      for (size_t i = 0; i < placed; ++i) pages_[moves[i].page].packer.release(moves[i].slot);
      continue;
    }
    if (!fbo) glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pages_[from].name, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      for (const Move& move : moves) pages_[move.page].packer.release(move.slot);
      break;
    }
    for (const Move& move : moves) {
      Texture2D& t = *move.texture;
      glBindTexture(GL_TEXTURE_2D, pages_[move.page].name);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, move.slot.x, move.slot.y, t.atlasX - 1, t.atlasY - 1,
                          t.atlasW + 2, t.atlasH + 2);
      t.atlasPage = static_cast<int>(move.page);
      t.atlasX = move.slot.x + 1;
      t.atlasY = move.slot.y + 1;
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glDeleteTextures(1, &pages_[from].name);
    pages_[from].name = 0;
    pagesFreed_ = true;
  }
  if (!fbo) return;
  glDeleteFramebuffers(1, &fbo);
  bindFramebufferState();
  boundTexture_ = UINT32_MAX;
  pendingSource_ = Source{};
  LUMEN_CHECK_GL_ERROR();
}

void GLRenderer::releaseFromPage(Texture2D* texture) {
  if (texture->atlasPage < 0 || static_cast<size_t>(texture->atlasPage) >= pages_.size()) return;
  Page& page = pages_[static_cast<size_t>(texture->atlasPage)];
  page.packer.release({texture->atlasX - 1, texture->atlasY - 1, texture->atlasW + 2, texture->atlasH + 2});
  texture->atlasPage = -1;
  texture->gpuValid = false;
}

void GLRenderer::toPage(const Texture2D& texture, Vertex& v) const {
  const Page& page = pages_[static_cast<size_t>(texture.atlasPage)];
  const float height = static_cast<float>(page.height);
  v.u = (static_cast<float>(texture.atlasX) + v.u * static_cast<float>(texture.atlasW)) /
        static_cast<float>(page.width);
  v.v = (static_cast<float>(texture.atlasY) + v.v * static_cast<float>(texture.atlasH)) / height;
}

void GLRenderer::collectTextures() {
  auto unused = [](const RefPtr<Texture2D>& t) { return t->getReferenceCount() == 1; };
  for (auto& texture : uploaded_) {
    if (unused(texture) && texture->atlasPage >= 0) {
      releaseFromPage(texture.get());
    } else if (unused(texture) && texture->gpuValid) {
      glDeleteTextures(1, &texture->gpuName);
      forgetBound(texture->gpuName);
      texture->gpuValid = false;
      texture->gpuName = 0;
    }
  }
  uploaded_.erase(std::remove_if(uploaded_.begin(), uploaded_.end(), unused), uploaded_.end());
  // Empty pages give their memory back; the first is kept at its starting size (made again smaller
  // if it had grown), so pictures that come and go every frame do not make a page each time.
  for (size_t i = 0; i < pages_.size(); ++i) {
    Page& page = pages_[i];
    if (!page.name || !page.packer.empty()) continue;
    if (i == 0 && page.width == kStartPageSize && page.height == kStartPageSize) continue;
    forgetBound(page.name);
    glDeleteTextures(1, &page.name);
    page.name = 0;
    pagesFreed_ = true;
  }
#ifdef __GLIBC__
  // A software GL keeps page texels on the C heap: the pages let go (outgrown or emptied) leave
  // megabytes free inside it that the heap would otherwise keep resident.
  if (pagesFreed_) malloc_trim(0);
#endif
  pagesFreed_ = false;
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

// ---------------------------------------------------------------------------------------------
// Render targets

GLRenderer::TargetObjects* GLRenderer::targetFor(Texture2D* texture) {
  auto& objects = targets_[texture];
  if (!objects.texture) objects.texture = texture;
  if (objects.fbo && texture->gpuValid) return &objects;

  int width = std::max(1, texture->getPixelsWide());
  int height = std::max(1, texture->getPixelsHigh());
  // A texture drawn before it was first drawn into was uploaded from its pixels: from now on the
  // target owns its GL texture.
  for (auto it = uploaded_.begin(); it != uploaded_.end(); ++it) {
    if (it->get() == texture) {
      uploaded_.erase(it);
      break;
    }
  }
  // A target needs a GL texture of its own: a texture on a page leaves it (starting transparent).
  if (texture->atlasPage >= 0) releaseFromPage(texture);
  // Its pixels now come from drawing: neither their opacity nor their extent is known.
  texture->opaque = false;
  texture->visibleKnown = false;
  if (!texture->gpuValid) {
    const GLuint name = newTexture(width, height);
    texture->gpuName = name;
    texture->gpuValid = true;
    texture->gpuNearest = false;
  }
  if (!objects.fbo) glGenFramebuffers(1, &objects.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, objects.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->gpuName, 0);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    LUMEN_ERROR("Render texture of %dx%d is not usable (framebuffer status 0x%04X)", width, height, status);
    glDeleteFramebuffers(1, &objects.fbo);
    objects.fbo = 0;
    bindFramebufferState();
    return nullptr;
  }
  // New storage starts transparent.
  glClearColor(0, 0, 0, 0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(colorMask_.r, colorMask_.g, colorMask_.b, colorMask_.a);
  LUMEN_CHECK_GL_ERROR();
  return &objects;
}

void GLRenderer::beginRenderTarget(Texture2D* target, const Color4F* clearColor) {
  if (!target) return;
  startFrameIfNeeded();
  // What the window has so far goes out first: the target may be drawn into after being shown.
  drawRecorded();
  TargetObjects* objects = targetFor(target);
  if (!objects) {
    // Keep begin/end balanced: draw into a throw-away target would be worse than into nothing,
    // so an unusable target swallows what is drawn by pointing at the screen with no colour writes.
    targetStack_.push_back({target, 0, drawableW_, drawableH_});
    bindFramebufferState();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    return;
  }
  targetStack_.push_back(
      {target, objects->fbo, std::max(1, target->getPixelsWide()), std::max(1, target->getPixelsHigh())});
  bindFramebufferState();
  if (clearColor) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(clearColor->r, clearColor->g, clearColor->b, clearColor->a);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glColorMask(colorMask_.r, colorMask_.g, colorMask_.b, colorMask_.a);
}

void GLRenderer::endRenderTarget() {
  flushQuads();
  if (targetStack_.empty()) {
    LUMEN_WARN("endRenderTarget without a matching begin");
    return;
  }
  targetStack_.pop_back();
  bindFramebufferState();
  glColorMask(colorMask_.r, colorMask_.g, colorMask_.b, colorMask_.a);
}

void GLRenderer::readRenderTarget(Texture2D* target, std::vector<uint8_t>& rgba) {
  rgba.clear();
  auto it = targets_.find(target);
  if (it == targets_.end() || !it->second.fbo || !target->gpuValid) return;
  flushQuads();
  int width = std::max(1, target->getPixelsWide());
  int height = std::max(1, target->getPixelsHigh());
  rgba.resize(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, it->second.fbo);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  bindFramebufferState();
}

void GLRenderer::finish() {
  drawRecorded();
  glFinish();
}

std::vector<uint8_t> GLRenderer::readScreenPixels(int* width, int* height) {
  if (targetStack_.empty()) drawRecorded();
  flushQuads();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const size_t rowBytes = static_cast<size_t>(drawableW_) * 4;
  std::vector<uint8_t> bottomUp(rowBytes * drawableH_);
  glReadPixels(0, 0, drawableW_, drawableH_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  bindFramebufferState();
  std::vector<uint8_t> topDown(bottomUp.size());
  for (int y = 0; y < drawableH_; ++y)
    std::memcpy(&topDown[y * rowBytes], &bottomUp[(drawableH_ - 1 - y) * rowBytes], rowBytes);
  if (width) *width = drawableW_;
  if (height) *height = drawableH_;
  return topDown;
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
  // Clips the convex polygon to the design rectangle one edge at a time (each edge adds at most
  // one corner), then sums its area.
  constexpr size_t kMax = 256;
  if (count < 3 || count > kMax - 4) return;
  Vec2 buffers[2][kMax];
  Vec2* points = buffers[0];
  Vec2* clipped = buffers[1];
  size_t n = count;
  for (size_t i = 0; i < count; ++i) points[i] = Vec2(polygon[i].x, polygon[i].y);
  const float limits[4] = {0, designSize_.width, 0, designSize_.height};
  for (int edge = 0; edge < 4 && n > 0; ++edge) {
    const bool alongX = edge < 2;
    const bool low = edge % 2 == 0;
    const float limit = limits[edge];
    auto inside = [&](const Vec2& p) {
      const float v = alongX ? p.x : p.y;
      return low ? v >= limit : v <= limit;
    };
    size_t m = 0;
    for (size_t i = 0; i < n; ++i) {
      const Vec2& a = points[i];
      const Vec2& b = points[(i + 1) % n];
      if (inside(a)) clipped[m++] = a;
      if (inside(a) != inside(b)) {
        const float t = alongX ? (limit - a.x) / (b.x - a.x) : (limit - a.y) / (b.y - a.y);
        clipped[m++] = Vec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
      }
    }
    std::swap(points, clipped);
    n = m;
  }
  double twice = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2& a = points[i];
    const Vec2& b = points[(i + 1) % n];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  fillArea_ += std::abs(twice) / 2;
}

void GLRenderer::flushQuads() {
  if (vertices_.empty()) return;
  if (targetStack_.empty()) {
    // Window drawing waits for the end of the frame (or anything that needs it on the screen), so
    // that a later opaque picture can still take out what it hides.
    if (!recorded_.empty()) {
      Recorded& last = recorded_.back();
      if (last.source.key == pendingSource_.key && last.program == pendingProgram_ &&
          last.blend == pendingBlend_ && last.mask == colorMask_ && batching_) {
        // The same state as the batch before (it was split by a hidden picture): one batch.
        last.untinted = last.untinted && pendingUntinted_;
        last.source.exact = last.source.exact && pendingSource_.exact;
        frameVertices_.insert(frameVertices_.end(), vertices_.begin(), vertices_.end());
        last.count += vertices_.size();
        vertices_.clear();
        pendingSource_ = Source{};
        pendingUntinted_ = true;
        pendingPixels_ = 0;
        return;
      }
    }
    recorded_.push_back(Recorded{pendingSource_, pendingProgram_, pendingBlend_, colorMask_,
                                 frameVertices_.size(), vertices_.size(), pendingUntinted_});
    frameVertices_.insert(frameVertices_.end(), vertices_.begin(), vertices_.end());
  } else {
    drawBatch(pendingSource_, pendingProgram_, pendingBlend_, pendingUntinted_, vertices_.data(),
              vertices_.size());
  }
  vertices_.clear();
  pendingSource_ = Source{};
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

void GLRenderer::drawBatch(const Source& source, ShaderProgram* program, BlendFunc blendFunc, bool untinted,
                           const Vertex* vertices, size_t vertexCount) {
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
  for (size_t first = 0; first < quadCount; first += kMaxQuadsPerDraw) {
    size_t n = std::min(kMaxQuadsPerDraw, quadCount - first);
    pointAttributes(first * 4 * sizeof(Vertex));
    if (first == 0) applyFilter(source.texture.get(), source.exact);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, nullptr);
    ++drawCalls_;
    // Hand each slice to the GPU at once, so it draws while the next slice is prepared.
    if (first + n < quadCount) glFlush();
  }
  quads_ += static_cast<int>(quadCount);
}

void GLRenderer::mergeRecorded() {
  mergeRecorded(false);
  mergeRecorded(true);
}

void GLRenderer::mergeRecorded(bool towardLater) {
  // The walk compares a batch with the groups before it and the batches between: a frame of very
  // many batches (nothing batched them before) is sent as recorded, and only the latest groups are
  // looked at, so the work stays small.
  constexpr size_t kMostBatches = 256, kGroupsLookedAt = 24;
  if (!batching_ || recorded_.size() < 3 || recorded_.size() > kMostBatches) return;
  struct Box {
    float x0, y0, x1, y1;
    bool meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  };
  const size_t n = recorded_.size();
  // Each batch's bounds, and the bounds of each of its quads.
  std::vector<Box> boxes(n);
  std::vector<std::vector<Box>> quadBoxes(n);
  auto grow = [](Box& box, const Vertex& v) {
    box.x0 = std::min(box.x0, v.x);
    box.y0 = std::min(box.y0, v.y);
    box.x1 = std::max(box.x1, v.x);
    box.y1 = std::max(box.y1, v.y);
  };
  for (size_t i = 0; i < n; ++i) {
    Box box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    const Vertex* v = frameVertices_.data() + recorded_[i].first;
    for (size_t k = 0; k + 4 <= recorded_[i].count; k += 4) {
      Box quad{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (size_t c = 0; c < 4; ++c) grow(quad, v[k + c]);
      quadBoxes[i].push_back(quad);
      box = Box{std::min(box.x0, quad.x0), std::min(box.y0, quad.y0), std::max(box.x1, quad.x1),
                std::max(box.y1, quad.y1)};
    }
    boxes[i] = box;
  }
  auto overlap = [&](size_t i, size_t j) {
    if (!boxes[i].meets(boxes[j])) return false;
    for (const Box& a : quadBoxes[i])
      if (a.meets(boxes[j]))
        for (const Box& b : quadBoxes[j])
          if (a.meets(b)) return true;
    return false;
  };
  // A batch joins the latest earlier group of its state when nothing it would now be drawn before
  // overlaps it, so every pair of overlapping quads keeps its order. Exact
  // (nearest-sampled) and filtered quads share a batch only on a page, as consecutive ones do.
  auto sameState = [](const Recorded& a, const Recorded& b) {
    if (a.source.key != b.source.key || a.program != b.program || !(a.blend == b.blend) ||
        !(a.mask == b.mask))
      return false;
    return a.source.exact == b.source.exact || (a.source.texture && a.source.texture->atlasPage >= 0);
  };
  // Toward earlier, a group is drawn where its first batch was and later batches join it; toward
  // later, where its last batch was and earlier ones join it: the same walk over the batches in
  // reverse (steps t, batch at(t)).
  auto at = [&](size_t t) { return towardLater ? n - 1 - t : t; };
  std::vector<size_t> groupOf(n);           // by step
  std::vector<std::vector<size_t>> groups;  // steps of the members; a group is drawn at its first
  for (size_t j = 0; j < n; ++j) {
    size_t joined = SIZE_MAX;
    const size_t oldest = groups.size() > kGroupsLookedAt ? groups.size() - kGroupsLookedAt : 0;
    for (size_t g = groups.size(); g-- > oldest && joined == SIZE_MAX;) {
      const size_t lead = groups[g].front();
      if (!sameState(recorded_[at(lead)], recorded_[at(j)])) continue;
      bool clear = true;
      // Only batches drawn after the group's place matter: those of groups placed earlier stay
      // before it.
      for (size_t i = lead + 1; i < j && clear; ++i)
        clear = groups[groupOf[i]].front() < lead || groupOf[i] == g || !overlap(at(i), at(j));
      if (clear) joined = g;
    }
    if (joined == SIZE_MAX) {
      joined = groups.size();
      groups.emplace_back();
    }
    groups[joined].push_back(j);
    groupOf[j] = joined;
  }
  if (groups.size() == n) return;
  // Back to drawing order: groups by their place, members as they were drawn.
  for (auto& members : groups)
    for (size_t& t : members) t = at(t);
  if (towardLater) {
    std::reverse(groups.begin(), groups.end());
    for (auto& members : groups) std::reverse(members.begin(), members.end());
  }
  std::vector<Recorded> batches;
  std::vector<Vertex> vertices;
  vertices.reserve(frameVertices_.size());
  for (const auto& members : groups) {
    Recorded batch = recorded_[members.front()];
    batch.first = vertices.size();
    batch.count = 0;
    for (size_t m : members) {
      const Recorded& part = recorded_[m];
      batch.untinted = batch.untinted && part.untinted;
      batch.source.exact = batch.source.exact && part.source.exact;
      vertices.insert(vertices.end(), frameVertices_.begin() + static_cast<std::ptrdiff_t>(part.first),
                      frameVertices_.begin() + static_cast<std::ptrdiff_t>(part.first + part.count));
      batch.count += part.count;
    }
    batches.push_back(std::move(batch));
  }
  recorded_ = std::move(batches);
  frameVertices_ = std::move(vertices);
}

void GLRenderer::drawRecorded() {
  flushQuads();
  if (recorded_.empty()) return;
  mergeRecorded();
  const ColorMask mask = colorMask_;
  for (const Recorded& batch : recorded_) {
    if (!(batch.mask == colorMask_)) applyColorMask(batch.mask);
    const Vertex* vertices = frameVertices_.data() + batch.first;
    for (size_t i = 0; i + 4 <= batch.count; i += 4) {
      const Vertex outline[4] = {vertices[i], vertices[i + 1], vertices[i + 3], vertices[i + 2]};
      addFill(outline, 4);
    }
    drawBatch(batch.source, batch.program, batch.blend, batch.untinted, vertices, batch.count);
  }
  if (!(mask == colorMask_)) applyColorMask(mask);
  recorded_.clear();
  frameVertices_.clear();
}

void GLRenderer::applyFilter(Texture2D* texture, bool exact) {
  if (!texture || !texture->gpuValid) return;
  const bool paged = texture->atlasPage >= 0;
  bool& nearest = paged ? pages_[static_cast<size_t>(texture->atlasPage)].nearest : texture->gpuNearest;
  const uint32_t name = paged ? pages_[static_cast<size_t>(texture->atlasPage)].name : texture->gpuName;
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

// True when every quad is upright, unrotated in its texture, and covers exactly as many pixels as
// texels with its edges on pixel and texel boundaries: each pixel centre then falls on a texel
// centre, where linear filtering returns that texel alone.
bool GLRenderer::exactPixels(const Texture2D* texture, const Quad* quads, size_t count) const {
  if (!texture) return false;
  const float tw = static_cast<float>(texture->getPixelsWide());
  const float th = static_cast<float>(texture->getPixelsHigh());
  if (!(tw > 0) || !(th > 0)) return false;
  const Vec2 scale = pixelsPerPoint();
  auto whole = [](float value) { return std::fabs(value - std::round(value)) < 1e-3f; };
  auto same = [](float a, float b) { return std::fabs(std::fabs(a) - std::fabs(b)) < 1e-3f; };
  for (size_t i = 0; i < count; ++i) {
    const Quad& q = quads[i];
    if (q.bl.x != q.tl.x || q.br.x != q.tr.x || q.bl.y != q.br.y || q.tl.y != q.tr.y) return false;
    if (q.bl.u != q.tl.u || q.br.u != q.tr.u || q.bl.v != q.br.v || q.tl.v != q.tr.v) return false;
    if (!same((q.br.x - q.bl.x) * scale.x, (q.br.u - q.bl.u) * tw)) return false;
    if (!same((q.tl.y - q.bl.y) * scale.y, (q.tl.v - q.bl.v) * th)) return false;
    if (!whole(q.bl.x * scale.x) || !whole(q.bl.y * scale.y) || !whole(q.bl.u * tw) || !whole(q.bl.v * th))
      return false;
  }
  return true;
}

namespace {
// True when every corner is white and opaque (the colour does not change the picture).
bool untinted(const Quad* quads, size_t count) {
  const auto* v = reinterpret_cast<const Vertex*>(quads);
  for (size_t i = 0; i < count * 4; ++i)
    if ((v[i].r & v[i].g & v[i].b & v[i].a) != 255) return false;
  return true;
}
// Parameters along the quad (from its first to its second corner) where a texture coordinate
// running from `from` to `to` lies within [low, high]; false when nowhere.
bool parameterRange(float from, float to, float low, float high, float& s0, float& s1) {
  if (from == to) return from >= low && from <= high;
  float a = (low - from) / (to - from), b = (high - from) / (to - from);
  if (a > b) std::swap(a, b);
  s0 = std::max(0.0f, a);
  s1 = std::min(1.0f, b);
  return s0 < s1;
}

// The part [s0, s1] x [t0, t1] of a quad whose texture coordinates run along its edges (s from the
// left to the right edge, t from bottom to top); the quad is a parallelogram, an affine image of a
// rectangle, so corners computed alike are shared exactly by neighbouring parts.
Quad subQuad(const Quad& o, float s0, float t0, float s1, float t1) {
  Quad q = o;
  // The ends of a range land exactly on the quad's own coordinates.
  auto lerp = [](float a, float b, float f) { return f == 0 ? a : f == 1 ? b : a + (b - a) * f; };
  const bool upright = o.bl.x == o.tl.x && o.br.x == o.tr.x && o.bl.y == o.br.y && o.tl.y == o.tr.y;
  auto corner = [&](float s, float t, Vertex& v) {
    if (upright) {
      v.x = lerp(o.bl.x, o.br.x, s);
      v.y = lerp(o.bl.y, o.tl.y, t);
    } else {
      v.x = o.bl.x + (o.br.x - o.bl.x) * s + (o.tl.x - o.bl.x) * t;
      v.y = o.bl.y + (o.br.y - o.bl.y) * s + (o.tl.y - o.bl.y) * t;
    }
    v.u = lerp(o.bl.u, o.br.u, s);
    v.v = lerp(o.bl.v, o.tl.v, t);
  };
  corner(s0, t0, q.bl);
  corner(s1, t0, q.br);
  corner(s0, t1, q.tl);
  corner(s1, t1, q.tr);
  return q;
}

// True when the quad's texture coordinates run along its edges and its corners share one colour:
// then any part of it can be drawn as a quad of its own with the same pixels.
bool cuttable(const Quad& q) {
  if (q.bl.u != q.tl.u || q.br.u != q.tr.u || q.bl.v != q.br.v || q.tl.v != q.tr.v) return false;
  auto sameColour = [](const Vertex& a, const Vertex& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  };
  return sameColour(q.bl, q.br) && sameColour(q.bl, q.tl) && sameColour(q.bl, q.tr);
}

// Cuts a quad down to the part of its texture that can show: with the usual blend a fully
// transparent texel changes nothing, so the margins around the visible texels (kept one texel
// wide, where filtering reaches into them) need not be drawn. Only quads whose texture
// coordinates run along their edges and whose corners share one colour are cut. False when
// nothing of the quad can show.
bool trimToVisible(const Texture2D& texture, Quad& q) {
  const float w = static_cast<float>(texture.getPixelsWide());
  const float h = static_cast<float>(texture.getPixelsHigh());
  if (w <= 0 || h <= 0) return true;
  if (!cuttable(q)) return true;
  if (texture.visibleX1 <= texture.visibleX0 || texture.visibleY1 <= texture.visibleY0) return false;
  // The visible box with its one-texel rim, in texture coordinates.
  const float lowU = std::max(0.0f, static_cast<float>(texture.visibleX0 - 1)) / w;
  const float highU = std::min(w, static_cast<float>(texture.visibleX1 + 1)) / w;
  const float lowV = std::max(0.0f, static_cast<float>(texture.visibleY0 - 1)) / h;
  const float highV = std::min(h, static_cast<float>(texture.visibleY1 + 1)) / h;
  float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
  if (!parameterRange(q.bl.u, q.br.u, lowU, highU, s0, s1) ||
      !parameterRange(q.bl.v, q.tl.v, lowV, highV, t0, t1))
    return false;
  if (s0 == 0 && s1 == 1 && t0 == 0 && t1 == 1) return true;
  q = subQuad(q, s0, t0, s1, t1);
  return true;
}

// Appends the quad (already cut by trimToVisible) in up to eight pieces that leave out its
// texture's transparent hole: the cells of a three by three grid around it. Neighbouring cells
// share whole edges, so no pixel along a cut is drawn twice or missed. Only upright quads are cut:
// there every cut and every outer edge lies on the same coordinates as before, whereas corners
// computed along a slanted edge can stray from it by a rounding error and move a pixel.
void appendAroundHole(const Texture2D& texture, const Quad& q, std::vector<Quad>& out) {
  const float w = static_cast<float>(texture.getPixelsWide());
  const float h = static_cast<float>(texture.getPixelsHigh());
  float s0 = 0, s1 = 0, t0 = 0, t1 = 0;
  const bool upright = q.bl.x == q.tl.x && q.br.x == q.tr.x && q.bl.y == q.br.y && q.tl.y == q.tr.y;
  if (texture.holeX1 <= texture.holeX0 || texture.holeY1 <= texture.holeY0 || !upright || !cuttable(q) ||
      q.bl.u == q.br.u || q.bl.v == q.tl.v ||
      !parameterRange(q.bl.u, q.br.u, static_cast<float>(texture.holeX0) / w,
                      static_cast<float>(texture.holeX1) / w, s0, s1) ||
      !parameterRange(q.bl.v, q.tl.v, static_cast<float>(texture.holeY0) / h,
                      static_cast<float>(texture.holeY1) / h, t0, t1)) {
    out.push_back(q);
    return;
  }
  const float s[4] = {0, s0, s1, 1};
  const float t[4] = {0, t0, t1, 1};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      if (row == 1 && column == 1) continue;  // the hole
      if (s[column] < s[column + 1] && t[row] < t[row + 1])
        out.push_back(subQuad(q, s[column], t[row], s[column + 1], t[row + 1]));
    }
}

// Appends the quad (already cut by trimToVisible) as the runs of its texture's inked squares, row by
// row (see Texture2D::inkTiles); squares holding nothing are left out. Cuts lie on square edges
// computed alike on both sides, so no pixel along one is drawn twice or missed. Upright quads only,
// as for the hole.
void appendInked(const Texture2D& texture, const Quad& q, std::vector<Quad>& out) {
  const float w = static_cast<float>(texture.getPixelsWide());
  const float h = static_cast<float>(texture.getPixelsHigh());
  const bool upright = q.bl.x == q.tl.x && q.br.x == q.tr.x && q.bl.y == q.br.y && q.tl.y == q.tr.y;
  if (texture.inkTiles.empty() || texture.inkTilesWide <= 0 || !upright || !cuttable(q) || q.bl.u == q.br.u ||
      q.bl.v == q.tl.v) {
    out.push_back(q);
    return;
  }
  constexpr int T = Texture2D::kInkTile;
  const int wide = texture.inkTilesWide;
  const int high = static_cast<int>(texture.inkTiles.size()) / wide;
  for (int ty = 0; ty < high; ++ty) {
    float t0 = 0, t1 = 0;
    const float v0 = static_cast<float>(ty * T) / h, v1 = std::min(h, static_cast<float>((ty + 1) * T)) / h;
    if (!parameterRange(q.bl.v, q.tl.v, v0, v1, t0, t1) || !(t0 < t1)) continue;
    for (int tx = 0; tx < wide;) {
      if (!texture.inkTiles[static_cast<size_t>(ty) * wide + tx]) {
        ++tx;
        continue;
      }
      int end = tx + 1;
      while (end < wide && texture.inkTiles[static_cast<size_t>(ty) * wide + end]) ++end;
      float s0 = 0, s1 = 0;
      const float u0 = static_cast<float>(tx * T) / w, u1 = std::min(w, static_cast<float>(end * T)) / w;
      if (parameterRange(q.bl.u, q.br.u, u0, u1, s0, s1) && s0 < s1)
        out.push_back(subQuad(q, s0, t0, s1, t1));
      tx = end;
    }
  }
}

// Window pixels the quads cover (`scale`: pixels per design point).
double quadPixels(const Quad* quads, size_t count, Vec2 scale) {
  double area = 0;
  for (size_t i = 0; i < count; ++i) {
    const Quad& q = quads[i];
    const Vertex* ring[4] = {&q.bl, &q.br, &q.tr, &q.tl};
    double twice = 0;
    for (int k = 0; k < 4; ++k) {
      const Vertex& a = *ring[k];
      const Vertex& b = *ring[(k + 1) % 4];
      twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    area += std::abs(twice) / 2;
  }
  return area * scale.x * scale.y;
}

// True when every corner is fully opaque.
bool opaqueColours(const Quad* quads, size_t count) {
  const auto* v = reinterpret_cast<const Vertex*>(quads);
  for (size_t i = 0; i < count * 4; ++i)
    if (v[i].a != 255) return false;
  return true;
}
}  // namespace

void GLRenderer::hideUnder(const Rect& hidden) {
  flushQuads();
  const float x0 = hidden.getMinX(), x1 = hidden.getMaxX(), y0 = hidden.getMinY(), y1 = hidden.getMaxY();
  std::vector<Vertex> kept;
  kept.reserve(frameVertices_.size());
  std::vector<Recorded> batches;
  for (Recorded& batch : recorded_) {
    const size_t first = kept.size();
    for (size_t i = 0; i + 4 <= batch.count; i += 4) {
      Quad q;
      std::memcpy(&q, &frameVertices_[batch.first + i], sizeof q);
      const float qx0 = std::min({q.bl.x, q.br.x, q.tl.x, q.tr.x}),
                  qx1 = std::max({q.bl.x, q.br.x, q.tl.x, q.tr.x});
      const float qy0 = std::min({q.bl.y, q.br.y, q.tl.y, q.tr.y}),
                  qy1 = std::max({q.bl.y, q.br.y, q.tl.y, q.tr.y});
      auto keep = [&kept](const Quad& part) {
        const auto* corners = reinterpret_cast<const Vertex*>(&part);
        kept.insert(kept.end(), corners, corners + 4);
      };
      if (qx1 <= x0 || qx0 >= x1 || qy1 <= y0 || qy0 >= y1) {
        keep(q);  // beside the hidden area
        continue;
      }
      if (qx0 >= x0 && qx1 <= x1 && qy0 >= y0 && qy1 <= y1) continue;  // wholly hidden
      const bool upright = q.bl.x == q.tl.x && q.br.x == q.tr.x && q.bl.y == q.br.y && q.tl.y == q.tr.y;
      float s0 = 0, s1 = 0, t0 = 0, t1 = 0;
      if (!upright || !cuttable(q) || q.bl.x == q.br.x || q.bl.y == q.tl.y ||
          !parameterRange(q.bl.x, q.br.x, x0, x1, s0, s1) ||
          !parameterRange(q.bl.y, q.tl.y, y0, y1, t0, t1)) {
        keep(q);
        continue;
      }
      // The cells of a three by three grid around the hidden part, sharing whole edges.
      const float s[4] = {0, s0, s1, 1};
      const float t[4] = {0, t0, t1, 1};
      for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
          if (!(row == 1 && column == 1) && s[column] < s[column + 1] && t[row] < t[row + 1])
            keep(subQuad(q, s[column], t[row], s[column + 1], t[row + 1]));
    }
    if (kept.size() == first) continue;
    batch.first = first;
    batch.count = kept.size() - first;
    batches.push_back(std::move(batch));
  }
  frameVertices_ = std::move(kept);
  recorded_ = std::move(batches);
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
  // What the opaque cells cover is left out (within a pixel of their edges it is kept, so rounding
  // never shows).
  const Vec2 perPoint = pixelsPerPoint();
  const float marginX = 1 / std::max(perPoint.x, 1e-3f), marginY = 1 / std::max(perPoint.y, 1e-3f);
  for (const Quad& q : opaque) {
    if (recorded_.empty() && vertices_.empty()) break;
    const float left = std::min(q.bl.x, q.br.x) + marginX, right = std::max(q.bl.x, q.br.x) - marginX;
    const float bottom = std::min(q.bl.y, q.tl.y) + marginY, top = std::max(q.bl.y, q.tl.y) - marginY;
    if (right - left < 64 * marginX || top - bottom < 64 * marginY) continue;
    hideUnder(Rect(left, bottom, right - left, top - bottom));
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
      isStraightAlphaBlend(blendFunc)) {
    trimmed.clear();
    for (size_t i = 0; i < count; ++i) {
      Quad q = quads[i];
      if (!trimToVisible(*texture, q)) continue;
      if (texture->inkTiles.empty())
        appendAroundHole(*texture, q, trimmed);
      else
        appendInked(*texture, q, trimmed);
    }
    if (trimmed.empty()) return;
    quads = trimmed.data();
    count = trimmed.size();
  }
  // An opaque picture drawn over the window hides what was drawn below its opaque body: that is
  // left out (the part within a pixel of the body's edge is kept, so rounding never shows).
  if (targetStack_.empty() && !program && texture && texture->gpuValid && texture->visibleKnown &&
      (blendFunc == BlendFunc{blend::One, blend::Zero} || isStraightAlphaBlend(blendFunc)) &&
      colorMask_ == ColorMask{} && opaqueColours(quads, count) && texture->bodyX1 > texture->bodyX0 &&
      texture->bodyY1 > texture->bodyY0 && (!recorded_.empty() || !vertices_.empty())) {
    const Vec2 perPoint = pixelsPerPoint();
    const float w = static_cast<float>(texture->getPixelsWide());
    const float h = static_cast<float>(texture->getPixelsHigh());
    for (size_t i = 0; i < count; ++i) {
      const Quad& q = quads[i];
      float s0 = 0, s1 = 0, t0 = 0, t1 = 0;
      if (!(q.bl.x == q.tl.x && q.br.x == q.tr.x && q.bl.y == q.br.y && q.tl.y == q.tr.y) || !cuttable(q) ||
          !parameterRange(q.bl.u, q.br.u, static_cast<float>(texture->bodyX0) / w,
                          static_cast<float>(texture->bodyX1) / w, s0, s1) ||
          !parameterRange(q.bl.v, q.tl.v, static_cast<float>(texture->bodyY0) / h,
                          static_cast<float>(texture->bodyY1) / h, t0, t1))
        continue;
      const Quad body = subQuad(q, s0, t0, s1, t1);
      const float marginX = 1 / std::max(perPoint.x, 1e-3f), marginY = 1 / std::max(perPoint.y, 1e-3f);
      const float left = std::min(body.bl.x, body.br.x) + marginX,
                  right = std::max(body.bl.x, body.br.x) - marginX;
      const float bottom = std::min(body.bl.y, body.tl.y) + marginY,
                  top = std::max(body.bl.y, body.tl.y) - marginY;
      // Small pictures are not worth the search through the frame.
      if (right - left < 64 * marginX || top - bottom < 64 * marginY) continue;
      hideUnder(Rect(left, bottom, right - left, top - bottom));
    }
  }
  const bool paged = texture && texture->gpuValid && texture->atlasPage >= 0;
  const void* key = paged     ? static_cast<const void*>(&pages_[static_cast<size_t>(texture->atlasPage)])
                    : texture ? static_cast<const void*>(texture)
                              : static_cast<const void*>(&whiteTexture_);
  // Exactness is judged in the texture's own texels, before the quads move onto its page.
  const bool exact = exactPixels(texture, quads, count);
  std::vector<bool> exactEach;  // quad by quad, for drawing them one at a time
  for (size_t i = 0; i < count && !batching_; ++i) exactEach.push_back(exactPixels(texture, &quads[i], 1));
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
    pendingSource_ = Source{key, texture, true};
  }
  if (paged) {
    if (quads != trimmed.data()) trimmed.assign(quads, quads + count);
    for (Quad& q : trimmed)
      for (Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) toPage(*texture, *v);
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
  const Source only = pendingSource_;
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
  if (texture && texture->gpuValid && texture->atlasPage >= 0) {
    onPage.assign(vertices, vertices + count);
    for (Vertex& v : onPage) toPage(*texture, v);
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
  recorded_.clear();
  frameVertices_.clear();
  gGeneration = gNextGeneration++;
  for (auto& texture : uploaded_) {
    texture->gpuValid = false;
    texture->gpuName = 0;
    texture->atlasPage = -1;
  }
  uploaded_.clear();
  pages_.clear();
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
