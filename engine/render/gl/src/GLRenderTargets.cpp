#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/Log.h"
#include "render/GLCheck.h"
#include "render/GLRenderer.h"
#include "render/Texture2D.h"

// The GL renderer's render targets, screen read-back and the GPU side of its page pool.

namespace lumen {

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
  if (texture->atlasPage >= 0) pages_.release(*texture);
  // Its pixels now come from drawing: neither their opacity nor their extent is known, and its
  // storage holds the whole picture.
  texture->opaque = false;
  texture->visibleKnown = false;
  if (texture->storedW > 0 && texture->gpuValid) {
    glDeleteTextures(1, &texture->gpuName);
    forgetBound(texture->gpuName);
    texture->gpuValid = false;
  }
  texture->storedW = texture->storedH = 0;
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
// Pages

void GLRenderer::trimHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void GLRenderer::writePage(uint32_t page, int x, int y, int width, int height, const uint8_t* rgba) {
  glBindTexture(GL_TEXTURE_2D, page);
  boundTexture_ = page;
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  LUMEN_CHECK_GL_ERROR();
}

uint32_t GLRenderer::growPage(uint32_t page, int width, int height, int newWidth, int newHeight) {
  // The old page is read through a framebuffer of its own into the larger one.
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, page, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &fbo);
    bindFramebufferState();
    return 0;
  }
  const GLuint grown = newTexture(newWidth, newHeight);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
  glDeleteFramebuffers(1, &fbo);
  bindFramebufferState();
  forgetBound(page);
  glDeleteTextures(1, &page);
  LUMEN_CHECK_GL_ERROR();
  return grown;
}

void GLRenderer::pageGrew(const void* key, float scaleU, float scaleV) {
  recorder_.scaleTexCoords(key, scaleU, scaleV);
  if (pendingSource_.key != key) return;
  for (Vertex& v : vertices_) {
    v.u *= scaleU;
    v.v *= scaleV;
  }
}

bool GLRenderer::beginCopiesFrom(uint32_t from) {
  if (!copyFbo_) glGenFramebuffers(1, &copyFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, copyFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GLRenderer::copyTo(uint32_t to, int toX, int toY, int fromX, int fromY, int width, int height) {
  glBindTexture(GL_TEXTURE_2D, to);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, toX, toY, fromX, fromY, width, height);
}

void GLRenderer::endCopiesFrom(uint32_t) {
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

void GLRenderer::finishCopies() {
  if (copyFbo_) glDeleteFramebuffers(1, &copyFbo_);
  copyFbo_ = 0;
  bindFramebufferState();
  boundTexture_ = UINT32_MAX;
  pendingSource_ = BatchSource{};
  LUMEN_CHECK_GL_ERROR();
}

void GLRenderer::deletePage(uint32_t page) {
  forgetBound(page);
  glDeleteTextures(1, &page);
}

}  // namespace lumen
