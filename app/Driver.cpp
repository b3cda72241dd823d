/*
 * Runs the game on a virtual clock and turns script lines into input, state changes and JSON
 * reports. Control passes from runScript, which launches the game, to execute, which checks a
 * line's arguments and calls the matching method. Input methods queue an event on the Director and
 * then step a frame, so the game handles it before the next command. The recorder, search paths,
 * store, random generator and screenshot function are shared by the whole process, so two drivers
 * alive at once would overwrite each other's settings.
 */
#include "Driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "AppDelegate.h"
#include "PlayareaFrame.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/Random.h"
#include "core/Application.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "data/UserDefault.h"
#include "demoClass.h"
#include "platform/Platform.h"
#include "render/Renderer.h"
#include "scene/Scene.h"

namespace quillbrook {

using lumen::Director;
using lumen::Json;

namespace {

// The function-local static is made on first use, so the screenshot function can be installed
// before a Driver exists. It starts empty, which screenshot() reports as an error.
ScreenshotFunction& screenshotFunction() {
  static ScreenshotFunction fn;
  return fn;
}

// Splits a script line into words; `#` starts a comment.
std::vector<std::string> words(const std::string& line) {
  // Without a '#', find gives npos and substr keeps the whole line. There is no quoting, so a file
  // name can hold neither a '#' nor a space.
  std::string text = line.substr(0, line.find('#'));
  std::istringstream in(text);
  std::vector<std::string> out;
  // Runs of blanks count as one separator. A blank or comment-only line gives an empty list, which
  // execute treats as success.
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A word as an error message shows it: a long one is cut, so one line stays one readable line.
std::string shown(const std::string& word) {
  constexpr size_t kLongest = 64;
  if (word.size() <= kLongest) return word;
  // A 200-byte word becomes its first 64 bytes followed by "... (200 bytes)".
  return word.substr(0, kLongest) + "... (" + std::to_string(word.size()) + " bytes)";
}

// Accepts a word only when strtod uses all of it, so "12x" is refused. On failure `out` keeps its
// old value.
bool toNumber(const std::string& text, double& out) {
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
  // make a good number fail.
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // "inf" and "nan" parse without error, so isfinite has to refuse them; the range checks in
  // execute rely on that, since every comparison with NaN is false.
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Writes the whole text to `path`, checking every step, the close included (a full disk may only
// say so there).
bool writeWholeFile(const std::string& path, const std::string& text, std::string& error) {
  // The message is built from errno, so a caller must not let another system call change it
  // between the failure and this call.
  auto fail = [&](const char* what) {
    error = std::string("cannot ") + what + " " + shown(path) + ": " + std::strerror(errno);
    return false;
  };
  // O_TRUNC empties an existing file at once, so a later write failure leaves it short or empty,
  // not with its old text.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("open");
  // write may take fewer bytes than it was given. If 4096 of 10000 are taken, the next turn starts
  // at offset 4096 with 5904 left.
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal arrived before anything was written; `done` is unchanged, so the same range is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, so EIO stands in for what would be an unrelated old error in
      // the message.
      if (n == 0) errno = EIO;
      // close may change errno, so the write's own error is kept across it.
      int saved = errno;
      ::close(fd);
      errno = saved;
      return fail("write");
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return fail("write");
  return true;
}

// `args` is the whole command line: args[0] is the command and args[1], if present, the file.
// `error` is set only when writing that file fails.
bool writeOut(const Json& json, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
  if (args.size() < 2) {
    out << json.dump() << '\n';
    return true;
  }
  return writeWholeFile(args[1], json.dump() + "\n", error);
}

}  // namespace

Driver::Driver(DriverOptions options) : options_(std::move(options)) {
  lumen::setStderrLogging(options_.logToStderr);
  auto& recorder = lumen::EventRecorder::instance();
  // Drops events left from earlier use before recording is switched on, so the first events() call
  // reports this driver's run.
  recorder.take();
  // The clock holds a pointer to this driver. That works because a Driver cannot be copied or
  // moved, and the destructor clears the clock.
  recorder.setClock([this] { return time_.load(); });
  recorder.setEnabled(true);
  // Every engine log line is also an event.
  logSink_ = lumen::addLogSink([](lumen::LogLevel, const std::string& text) {
    Json fields = Json::object();
    // The text is const, so the trailing newlines are stripped from a copy.
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    fields.set("text", line);
    lumen::EventRecorder::instance().record("log", std::move(fields));
  });

  std::vector<std::string> paths = options_.contentDirs;
  if (!options_.defaultContentDir.empty()) paths.push_back(options_.defaultContentDir);
  lumen::FileUtils::instance().setSearchPaths(paths);
  lumen::FileUtils::instance().setDataFolderName(options_.dataFolderName);
  if (!options_.storePath.empty()) lumen::UserDefault::instance().setStorePath(options_.storePath);
  // The seed is optional rather than zero-means-unset, so 0 is a seed like any other.
  if (options_.seed) lumen::Random::seed(*options_.seed);
  if (!options_.language.empty()) lumen::Platform::setLanguageOverride(options_.language);
}

// The sink goes first, so log lines stop reaching the recorder before it is switched off. The
// clock must be cleared because it reads time_ from this object. Events not yet read are
// discarded.
Driver::~Driver() {
  lumen::removeLogSink(logSink_);
  auto& recorder = lumen::EventRecorder::instance();
  recorder.setEnabled(false);
  recorder.setClock(nullptr);
  recorder.take();
}

void Driver::launch() {
  if (launched_) return;
  // Set before the game starts, so a second call, such as the one runScript makes after a test has
  // launched the game itself, does nothing.
  launched_ = true;
  lumen::Platform::setLargeBlockSize();
  nativeSurfaceCreated(options_.surfaceWidth, options_.surfaceHeight);
}

void Driver::step() {
  auto& director = Director::getInstance();
  // Time moves before the frame runs, so events recorded in the first frame carry about 0.0167,
  // not 0. The separate load and store are enough while a single thread steps the driver; the
  // atomic serves readers on other threads.
  time_.store(time_.load() + kFrame);
  // A stopped render loop (the game in the background) steps no frames; time still passes.
  if (!director.isAnimating()) return;
  // Kept only to compare addresses after the frame. It must not be dereferenced then, because the
  // frame may have replaced and freed the scene.
  lumen::Scene* before = director.getRunningScene();
  director.stepFrame(kFrame);
  if (afterFrame_) afterFrame_();
  if (director.getRunningScene() != before)
    lumen::Platform::returnFreeMemory();
  else
    lumen::Platform::returnFreeMemoryOver();
}

void Driver::frames(int count) {
  for (int i = 0; i < count; ++i) step();
}

void Driver::wait(double seconds) {
  if (seconds <= 0) return;
  // Rounds to the nearest frame: 0.5 s is 30 frames, while 0.005 s is 0.3 of a frame and steps
  // none.
  frames(static_cast<int>(std::lround(seconds / kFrame)));
}

// Only queues the touch, as touch 0, after converting from design to UI coordinates; the caller
// must step a frame for it to be delivered. `phase` is the integer value of a lumen::TouchPhase.
void Driver::touch(int phase, float x, float y) {
  auto& director = Director::getInstance();
  director.queueTouch(static_cast<lumen::TouchPhase>(phase), 0, director.convertToUI({x, y}));
}

void Driver::down(float x, float y) {
  touch(static_cast<int>(lumen::TouchPhase::Began), x, y);
  step();
}

void Driver::move(float x, float y) {
  touch(static_cast<int>(lumen::TouchPhase::Moved), x, y);
  step();
}

void Driver::up(float x, float y) {
  touch(static_cast<int>(lumen::TouchPhase::Ended), x, y);
  step();
}

// Press and release fall in separate frames, so a tap takes two.
void Driver::tap(float x, float y) {
  down(x, y);
  up(x, y);
}

void Driver::drag(float x1, float y1, float x2, float y2, double seconds) {
  down(x1, y1);
  // At least one move is made even for 0 seconds. A drag of 0.5 s makes 30 moves and, with the
  // press and the release, takes 32 frames.
  int n = std::max(1, static_cast<int>(std::lround(seconds / kFrame)));
  for (int i = 1; i <= n; ++i) {
    // Counting from 1 to n makes the last fraction exactly 1, so the last move reaches the end
    // point before the release. From x 100 to 400 in 30 moves, move 10 is at 200.
    float f = static_cast<float>(i) / static_cast<float>(n);
    move(x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
  }
  up(x2, y2);
}

void Driver::back() {
  Director::getInstance().queueBackKey();
  step();
}

void Driver::lens(float x, float y) {
  auto& director = Director::getInstance();
  // Remembered so that lensOff releases the button where it was last pressed.
  lensX_ = x;
  lensY_ = y;
  // Pressing again where the lens is open moves it.
  director.queueSecondaryButton(true, director.convertToUI({x, y}));
  step();
}

void Driver::lensOff() {
  auto& director = Director::getInstance();
  director.queueSecondaryButton(false, director.convertToUI({lensX_, lensY_}));
  step();
}

void Driver::zoom(float factor, float x, float y) {
  auto& director = Director::getInstance();
  director.queueZoom(factor, director.convertToUI({x, y}));
  step();
}

void Driver::hold(float x, float y, double seconds) {
  auto& director = Director::getInstance();
  const lumen::Vec2 at = director.convertToUI({x, y});
  director.queueTouch(lumen::TouchPhase::Began, kFingerId, at, lumen::TouchSource::Finger);
  // The press is delivered by the first frame stepped here. If `seconds` rounds to no frames,
  // press and lift are both queued for the single step below.
  wait(seconds);
  director.queueTouch(lumen::TouchPhase::Ended, kFingerId, at, lumen::TouchSource::Finger);
  step();
}

void Driver::background() {
  // Does nothing when no application exists. No frame is stepped here or in foreground() and
  // surface(), so a script needs a later command that steps to see the game run on.
  if (auto* app = lumen::Application::getInstance()) app->applicationDidEnterBackground();
}

void Driver::foreground() {
  if (auto* app = lumen::Application::getInstance()) app->applicationWillEnterForeground();
}

void Driver::surface(int width, int height) {
  nativeSurfaceCreated(width, height);
}

bool Driver::host(const std::string& name, const std::string& arg) {
  return invokeHostCallback(name, arg);
}

void Driver::seed(uint32_t value) {
  lumen::Random::seed(value);
}

Json Driver::dump() const {
  auto& director = Director::getInstance();
  Json out = lumen::dumpNode(director.getRunningScene());
  // Without a running scene the dump is null; an empty object takes its place so the fields below
  // can still be set.
  if (out.isNull()) out = Json::object();
  // A logic-only run has no renderer, and its drawing figures are reported as 0.
  auto* renderer = director.getRenderer();
  out.set("drawCalls", renderer ? renderer->lastFrameDrawCalls() : 0);
  out.set("quads", renderer ? renderer->lastFrameQuads() : 0);
  out.set("fill", renderer ? renderer->lastFrameFill() : 0.0);
  // The play area's zoom, and the part of the scene it shows (1x design coordinates).
  double zoom = 1;
  // The cast checks the type as well as the tag. On a scene without a play area, "zoom" stays 1
  // and "view" is left out.
  if (lumen::Scene* running = director.getRunningScene())
    if (auto* playarea = dynamic_cast<PlayareaFrame*>(running->getChildByTag(PlayareaFrame::kSceneTag))) {
      zoom = playarea->viewZoom();
      const lumen::Rect view = playarea->visibleView();
      Json box = Json::array();
      for (float v : {view.origin.x, view.origin.y, view.size.width, view.size.height}) box.push(Json(v));
      out.set("view", std::move(box));
    }
  out.set("zoom", zoom);
  out.set("time", time_.load());
  out.set("frame", static_cast<double>(director.getTotalFrames()));
  return out;
}

Json Driver::store() const {
  return lumen::UserDefault::instance().toJson();
}

// Taking the events empties the recorder, so a caller that fails to deliver them has to put them
// back, as execute does.
Json Driver::events() {
  Json list = Json::array();
  for (auto& e : lumen::EventRecorder::instance().take()) list.push(std::move(e));
  return list;
}

bool Driver::screenshot(const std::string& file, std::string* error) {
  auto& fn = screenshotFunction();
  if (!fn) {
    if (error) *error = "screenshots need an offscreen GL context, and none could be made";
    return false;
  }
  return fn(file, error);
}

// Passing nullptr removes the function, as shutdownHeadless does before it frees the context the
// function draws with.
void Driver::setScreenshotFunction(ScreenshotFunction fn) {
  screenshotFunction() = std::move(fn);
}

// Returns nothing on success and a message on failure. Counts and ranges are checked before the
// command runs, so a line refused for them leaves the game as it was.
std::optional<std::string> Driver::execute(const std::string& line, std::ostream& out) {
  // A NUL byte would cut the line short where the words are read: such a line is refused whole.
  if (line.find('\0') != std::string::npos) return std::string("the line holds a NUL byte");
  auto args = words(line);
  if (args.empty()) return std::nullopt;
  const std::string& cmd = args[0];
  std::vector<double> nums;
  // Requires exactly `count` words after the command and fills `nums` from them, so nums[0] is
  // args[1]. It must succeed before `nums` or coordinate() is used.
  auto numbers = [&](size_t count) -> std::optional<std::string> {
    if (args.size() != count + 1)
      return shown(cmd) + " takes " + std::to_string(count) + " number" + (count == 1 ? "" : "s");
    nums.clear();
    for (size_t i = 1; i <= count; ++i) {
      double v;
      if (!toNumber(args[i], v)) return "not a number: " + shown(args[i]);
      nums.push_back(v);
    }
    return std::nullopt;
  };
  // A position far off the screen is clamped like every input position (see lumen::inputPoint).
  auto coordinate = [&](size_t i) {
    // The clamp is done in double, before the cast, because converting a double outside float's
    // range is undefined.
    return static_cast<float>(
        std::clamp(nums[i], -lumen::kInputCoordinateLimit, lumen::kInputCoordinateLimit));
  };
  auto noArgs = [&]() -> std::optional<std::string> {
    if (args.size() != 1) return shown(cmd) + " takes no arguments";
    return std::nullopt;
  };
  std::string error;

  if (cmd == "wait") {
    if (auto e = numbers(1)) return e;
    // The limit keeps the frame count inside an int: 1000000 s is about 60 million frames.
    if (nums[0] < 0 || nums[0] > 1e6) return "wait needs 0 to 1000000 seconds";
    wait(nums[0]);
  } else if (cmd == "frames") {
    if (auto e = numbers(1)) return e;
    // The floor test refuses fractions such as 2.5, and 1e8 fits in an int.
    if (nums[0] < 0 || nums[0] > 1e8 || nums[0] != std::floor(nums[0])) return "frames needs a whole count";
    frames(static_cast<int>(nums[0]));
  } else if (cmd == "tap" || cmd == "down" || cmd == "move" || cmd == "up") {
    if (auto e = numbers(2)) return e;
    float x = coordinate(0), y = coordinate(1);
    if (cmd == "tap")
      tap(x, y);
    else if (cmd == "down")
      down(x, y);
    else if (cmd == "move")
      move(x, y);
    else
      up(x, y);
  } else if (cmd == "drag") {
    if (auto e = numbers(5)) return e;
    if (nums[4] < 0 || nums[4] > 1e5) return "drag needs 0 to 100000 seconds";
    drag(coordinate(0), coordinate(1), coordinate(2), coordinate(3), nums[4]);
  } else if (cmd == "back") {
    if (auto e = noArgs()) return e;
    back();
  } else if (cmd == "lens") {
    // "off" has to be tested before the number check, which would refuse it as not a number.
    if (args.size() == 2 && args[1] == "off") {
      lensOff();
    } else {
      if (args.size() != 3) return std::string("lens takes X Y, or off");
      if (auto e = numbers(2)) return e;
      lens(coordinate(0), coordinate(1));
    }
  } else if (cmd == "zoom") {
    if (args.size() != 2 && args.size() != 4) return std::string("zoom takes a factor, and optionally X Y");
    // One or three numbers: the factor is nums[0], and a given centre is nums[1] and nums[2].
    // Without one, the middle of the 1024 x 768 design area is used.
    if (auto e = numbers(args.size() - 1)) return e;
    if (nums[0] <= 0 || nums[0] > 100) return std::string("zoom needs a factor above 0, up to 100");
    const lumen::Vec2 centre =
        args.size() == 4 ? lumen::Vec2(coordinate(1), coordinate(2)) : lumen::Vec2(512, 384);
    zoom(static_cast<float>(nums[0]), centre.x, centre.y);
  } else if (cmd == "hold") {
    if (auto e = numbers(3)) return e;
    if (nums[2] < 0 || nums[2] > 1e5) return std::string("hold needs 0 to 100000 seconds");
    hold(coordinate(0), coordinate(1), nums[2]);
  } else if (cmd == "background") {
    if (auto e = noArgs()) return e;
    background();
  } else if (cmd == "foreground") {
    if (auto e = noArgs()) return e;
    foreground();
  } else if (cmd == "surface") {
    if (auto e = numbers(2)) return e;
    if (nums[0] < 1 || nums[1] < 1 || nums[0] > 16384 || nums[1] > 16384)
      return "surface needs a size of 1 to 16384";
    // The cast drops a fraction, so 800.5 becomes 800; the lower limit of 1 means it cannot give
    // 0.
    surface(static_cast<int>(nums[0]), static_cast<int>(nums[1]));
  } else if (cmd == "host") {
    if (args.size() < 2 || args.size() > 3) return "host takes a callback name and an optional argument";
    if (!host(args[1], args.size() == 3 ? args[2] : std::string()))
      return "unknown host callback: " + shown(args[1]);
  } else if (cmd == "seed") {
    if (auto e = numbers(1)) return e;
    // Checked before the cast, since converting a double outside uint32_t's range is undefined. A
    // double holds every whole number up to this limit exactly.
    if (nums[0] < 0 || nums[0] > 4294967295.0 || nums[0] != std::floor(nums[0]))
      return "seed needs 0 to 4294967295";
    seed(static_cast<uint32_t>(nums[0]));
  } else if (cmd == "dump" || cmd == "store" || cmd == "events") {
    if (args.size() > 2) return shown(cmd) + " takes an optional file name";
    // events() has already emptied the recorder when the write is tried, while dump() and store()
    // only read.
    Json json = cmd == "dump" ? dump() : cmd == "store" ? store() : events();
    if (!writeOut(json, args, out, error)) {
      // Events that could not be written are kept for the next "events".
      if (cmd == "events") {
        std::vector<Json> kept(json.items().begin(), json.items().end());
        lumen::EventRecorder::instance().restore(std::move(kept));
      }
      return error;
    }
  } else if (cmd == "screenshot") {
    if (args.size() != 2) return "screenshot takes a file name";
    if (!screenshot(args[1], &error)) return "screenshot failed: " + error;
  } else {
    return "unknown command: " + shown(cmd);
  }
  return std::nullopt;
}

int Driver::runScript(std::istream& in, std::ostream& out, bool interactive) {
  launch();
  int status = 0;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank and comment lines are counted too, so the number in a message matches the script file.
    ++number;
    // getline leaves the '\r' of a CRLF line ending in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto error = execute(line, out);
    if (error) {
      // Messages cut what they echo; this bounds any other at one readable line.
      constexpr size_t kLongestMessage = 1024;
      if (error->size() > kLongestMessage) error = error->substr(0, kLongestMessage) + "...";
      std::cerr << "line " << number << ": " << *error << std::endl;
      // In an interactive run the status stays 2 even if later lines succeed.
      status = 2;
      if (!interactive) break;
    }
    // A program driving the game through pipes can then read each reply before sending its next
    // command.
    if (interactive) out.flush();
  }
  out.flush();
  return status;
}

}  // namespace quillbrook
