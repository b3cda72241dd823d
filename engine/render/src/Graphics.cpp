/*
 * Holds the current backend without owning it; restoring rebuilds the backend before the cached
 * programs, since those are built through it.
 */
#include "render/Graphics.h"

#include "render/ShaderProgram.h"

namespace lumen {

namespace {
GraphicsBackend* gBackend = nullptr;
}  // namespace

GraphicsBackend* graphicsBackend() {
  return gBackend;
}

void setGraphicsBackend(GraphicsBackend* backend) {
  gBackend = backend;
}

bool restoreGraphics() {
  if (!gBackend) return false;
  gBackend->restoreGraphics();
  ShaderCache::instance().reloadDefaultShaders();
  return true;
}

}  // namespace lumen
