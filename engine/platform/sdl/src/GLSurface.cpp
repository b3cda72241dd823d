/*
 * Wraps an SDL window and its GL ES 2 context in one owner that frees both. Both factory functions
 * follow the same path: start SDL video if needed, request the context attributes, make the
 * window, then let createContext make the context current and set the swap interval. The window
 * outlives its context, so the context can be replaced without reopening the window.
 */
#include "platform/sdl/GLSurface.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "base/Log.h"

namespace lumen {

namespace {

// SDL reads these attributes when the window and its context are created, so this has to run
// before SDL_CreateWindow. No depth buffer is asked for.
void requestES2() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

}  // namespace

std::unique_ptr<GLSurface> GLSurface::create(const Options& options) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LUMEN_ERROR("Cannot start SDL video: %s", SDL_GetError());
    return nullptr;
  }
  requestES2();
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags);
  if (!window) {
    LUMEN_ERROR("Cannot open a %dx%d window: %s", options.width, options.height, SDL_GetError());
    return nullptr;
  }
  // From here the surface owns the window, so a failing createContext also destroys it through the
  // destructor.
  std::unique_ptr<GLSurface> surface(new GLSurface());
  surface->window_ = window;
  const char* driver = SDL_GetCurrentVideoDriver();
  surface->offscreen_ = driver && SDL_strcmp(driver, "offscreen") == 0;
  if (!surface->createContext(options.vsync)) return nullptr;
  return surface;
}

std::unique_ptr<GLSurface> GLSurface::createOffscreen(int width, int height, std::string* reason) {
  // SDL runs one video driver at a time, so a process that already shows real windows is refused
  // here. The driver hint below only matters before video is started.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "offscreen") != 0) {
      if (reason)
        *reason = std::string("SDL video already runs on another driver (") + (driver ? driver : "?") + ")";
      return nullptr;
    }
  } else {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (reason) *reason = std::string("SDL offscreen video driver unavailable: ") + SDL_GetError();
      return nullptr;
    }
  }
  requestES2();
  SDL_Window* window =
      SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    if (reason) *reason = std::string("offscreen window: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<GLSurface> surface(new GLSurface());
  surface->window_ = window;
  surface->offscreen_ = true;
  if (!surface->createContext(false)) {
    if (reason) *reason = std::string("no GL ES 2 context on the offscreen driver: ") + SDL_GetError();
    return nullptr;
  }
  return surface;
}

bool GLSurface::createContext(bool vsync) {
  vsync_ = vsync;
  SDL_GLContext context = SDL_GL_CreateContext(window_);
  if (!context) {
    LUMEN_ERROR("Cannot create a GL ES 2 context: %s", SDL_GetError());
    return false;
  }
  context_ = context;
  SDL_GL_MakeCurrent(window_, context);
  // Adaptive vsync first, then plain vsync; pacing falls back to the frame loop's own timing.
  if (vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!vsync) SDL_GL_SetSwapInterval(0);
  return true;
}

GLSurface::~GLSurface() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
}

bool GLSurface::recreateContext() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  // Cleared first, so that if createContext fails the destructor doesn't delete the old context
  // again and makeCurrent does nothing.
  context_ = nullptr;
  return createContext(vsync_);
}

void GLSurface::makeCurrent() {
  if (context_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void GLSurface::swapBuffers() {
  // On the offscreen driver nothing is presented, whichever factory made the surface, because
  // create() checks the driver name too.
  if (!offscreen_) SDL_GL_SwapWindow(window_);
}

void GLSurface::drawableSize(int* width, int* height) const {
  SDL_GL_GetDrawableSize(window_, width, height);
}

}  // namespace lumen
