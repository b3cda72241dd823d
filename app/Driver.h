#pragma once
// The headless driver: runs the real game on a virtual clock at a fixed 1/60 s step with no
// window, injects touches and the Back key at design coordinates, and reports the running scene,
// the store and the recorded events as JSON. Scenario tests use this class directly; the
// `--headless` command line reads the same commands from a script (docs/driver.md).

#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"

namespace quillbrook {

struct DriverOptions {
  // Content folders searched in front of the default content folder.
  std::vector<std::string> contentDirs;
  // The generated content folder (build/<preset>/content); empty: beside the executable.
  std::string defaultContentDir;
  // Store file; empty: the usual place under $XDG_DATA_HOME/<dataFolderName>/.
  std::string storePath;
  // The game's folder under the user's data folder ($XDG_DATA_HOME or ~/.local/share).
  std::string dataFolderName = "quillbrook";
  // The window's title.
  std::string title = "Quillbrook";
  std::optional<uint32_t> seed;
  // Device language code as the platform would report it ("fr").
  std::string language;
  // Echo engine log lines to standard error.
  bool logToStderr = true;
  // In the window, print every log line; otherwise only warnings and errors.
  bool verbose = false;
  // In the window, quit once the first frame is on the screen, after printing "first frame".
  bool quitAfterFirstFrame = false;
  // The size of the host's first drawing surface, in pixels (--surface W H).
  int surfaceWidth = 1024;
  int surfaceHeight = 768;
};

// Draws the running scene into an offscreen context and writes it as PNG. Installed by the
// platform layer when an offscreen GL context can be made; absent in logic-only runs.
using ScreenshotFunction = std::function<bool(const std::string& file, std::string* error)>;

class Driver {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;
  // The touch id of the finger of `hold` (the plain presses are touch 0).
  static constexpr int kFingerId = 1;

  explicit Driver(DriverOptions options);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Starts the game as the host's first surface-created call at the options' surface size
  // (1024 x 768 unless set) would.
  void launch();

  void frames(int count);
  // Advances `seconds` rounded to whole frames.
  void wait(double seconds);
  void tap(float x, float y);
  void down(float x, float y);
  void move(float x, float y);
  void up(float x, float y);
  void drag(float x1, float y1, float x2, float y2, double seconds);
  void back();
  // The player's lens, as the right mouse button held at (x, y), then one frame; lensOff()
  // releases it, then one frame.
  void lens(float x, float y);
  void lensOff();
  // The wheel (or a trackpad pinch) zooming by `factor` about (x, y), then one frame.
  void zoom(float factor, float x, float y);
  // A finger pressed at (x, y) and held `seconds` (frames step meanwhile), then lifted, one frame.
  void hold(float x, float y, double seconds);
  void background();
  void foreground();
  // The host creating its surface again: graphics are restored, nothing relaunches.
  void surface(int width, int height);
  // A host callback by name; false when the name is unknown.
  bool host(const std::string& name, const std::string& arg);
  void seed(uint32_t value);

  lumen::Json dump() const;
  lumen::Json store() const;
  // Events recorded since the last call.
  lumen::Json events();
  bool screenshot(const std::string& file, std::string* error);

  double time() const { return time_.load(); }
  bool launched() const { return launched_; }

  // Runs script commands; returns the exit status (0, or 2 after a bad line). With `interactive`
  // output is flushed after every command and a bad line is reported without stopping.
  int runScript(std::istream& in, std::ostream& out, bool interactive);

  static void setScreenshotFunction(ScreenshotFunction fn);
  // Runs after every stepped frame, before the heap is trimmed on a scene change, as a window's
  // buffer swap does (benchmarks time the window's frame with it).
  void setAfterFrame(std::function<void()> fn) { afterFrame_ = std::move(fn); }

 private:
  void step();
  void touch(int phase, float x, float y);
  // Executes one script line; an error message on failure.
  std::optional<std::string> execute(const std::string& line, std::ostream& out);

  DriverOptions options_;
  // Read by the event recorder's clock, which a host callback may reach from the host's thread.
  std::atomic<double> time_{0};
  bool launched_ = false;
  int logSink_ = 0;
  float lensX_ = 0, lensY_ = 0;
  std::function<void()> afterFrame_;
};

}  // namespace quillbrook
