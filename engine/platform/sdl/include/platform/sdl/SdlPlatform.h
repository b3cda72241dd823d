#pragma once
// The desktop platform: the game window with its frame loop, the offscreen graphics the headless
// driver uses for screenshots, and the desktop services (text, sound, message boxes).

#include <functional>
#include <memory>
#include <string>

namespace lumen {

class GLRenderer;
class GLSurface;

// Installs the SDL2_ttf text rasterizer for labels (measuring works without any GL context).
void installTextRasterizer();
// Installs SDL2_mixer sound behind the recording audio engine, so the event log is unchanged.
// With SDL_AUDIODRIVER=dummy (or no device) it stays silent.
void installSdlAudio();
// Shows message boxes with SDL's simple message box (they are still recorded as events).
void installSdlMessageBox();

// A modal yes/no question over the game window; false when it cannot be shown.
bool askYesNo(const std::string& title, const std::string& question);
// Ends the window loop after the current frame (the store is flushed as on closing).
void requestWindowClose();

struct WindowOptions {
  // The window's title, also the name the no-display message gives the program.
  std::string title;
  int width = 1024;
  int height = 768;
  bool fullscreen = false;
  bool vsync = true;
  // Start-up timing: once the first frame is swapped, print "first frame" on standard output and
  // close the window.
  bool quitAfterFirstFrame = false;
};

// Opens a resizable window with a GL ES 2 context, installs the desktop services and the
// renderer, then calls launch(width, height) (which creates the application; it launches and runs
// its first scene) and runs frames at the Director's interval until the window is closed.
//
// Input: the left mouse button is touch 0, touch-screen fingers are touches with ids from 1;
// Escape and the Android Back key are the Back key; F11 toggles fullscreen. The mouse pointer's
// position, its right button and the letter and digit keys go to the Director's device-input
// dispatcher. Minimising, hiding
// or losing focus calls Application::applicationDidEnterBackground, getting it back calls
// applicationWillEnterForeground. Closing flushes the store. Returns the process exit status;
// without a display it explains how to run the game instead and returns 1.
int runWindow(const std::function<void(int width, int height)>& launch, const WindowOptions& options = {});

// A GL ES 2 context on SDL's offscreen video driver (Mesa, no display) with a renderer installed
// in the Director, for screenshots and pixel tests.
class OffscreenGraphics {
 public:
  // Null when no context can be made here; *reason says why.
  static std::unique_ptr<OffscreenGraphics> create(int width = 1024, int height = 768,
                                                   std::string* reason = nullptr);
  ~OffscreenGraphics();
  OffscreenGraphics(const OffscreenGraphics&) = delete;
  OffscreenGraphics& operator=(const OffscreenGraphics&) = delete;

  GLRenderer& renderer() { return *renderer_; }
  GLSurface& surface() { return *surface_; }
  // Writes the current frame as a PNG file.
  bool screenshot(const std::string& file, std::string* error = nullptr);

 private:
  OffscreenGraphics() = default;
  std::unique_ptr<GLSurface> surface_;
  std::unique_ptr<GLRenderer> renderer_;
};

}  // namespace lumen
