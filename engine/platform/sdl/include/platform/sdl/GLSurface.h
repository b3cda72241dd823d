#pragma once
// An SDL window with a GL ES 2 context: the desktop window, or an invisible one on SDL's
// offscreen video driver (Mesa EGL, no display) for screenshots and pixel tests.

#include <memory>
#include <string>

struct SDL_Window;

namespace lumen {

class GLSurface {
 public:
  struct Options {
    std::string title;
    int width = 1024;
    int height = 768;
    bool resizable = true;
    bool hidden = false;
    bool vsync = true;
  };

  // A window with its context current, or null (the reason is logged).
  static std::unique_ptr<GLSurface> create(const Options& options);
  // An invisible surface on the offscreen driver. Null when this machine cannot make one; then
  // *reason (if given) says why.
  static std::unique_ptr<GLSurface> createOffscreen(int width, int height, std::string* reason = nullptr);

  ~GLSurface();
  GLSurface(const GLSurface&) = delete;
  GLSurface& operator=(const GLSurface&) = delete;

  // Throws the GL context away and makes a new one current, as a host does when it re-creates its
  // surface: every GL object is gone afterwards. False when no new context could be made.
  bool recreateContext();
  void makeCurrent();
  void swapBuffers();
  // Drawable size in pixels.
  void drawableSize(int* width, int* height) const;
  SDL_Window* window() const { return window_; }
  bool isOffscreen() const { return offscreen_; }

 private:
  GLSurface() = default;
  bool createContext(bool vsync);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool offscreen_ = false;
  bool vsync_ = true;
};

}  // namespace lumen
