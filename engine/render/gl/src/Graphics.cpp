/*
 * Has the live renderer recover before the cached programs, whose restore() links only while a
 * renderer is current.
 */
#include "render/Graphics.h"

#include "render/GLRenderer.h"
#include "render/ShaderProgram.h"

namespace lumen {

bool restoreGraphics() {
  GLRenderer* renderer = GLRenderer::current();
  if (!renderer) return false;
  renderer->restoreGraphics();
  ShaderCache::instance().reloadDefaultShaders();
  return true;
}

}  // namespace lumen
