// quillbrook: the game in a window, or headless through the driver (docs/driver.md).

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "DesktopRunner.h"
#include "Driver.h"
#include "data/UserDefault.h"

namespace {

// Printed to standard output for --help and to standard error after some usage mistakes. The
// option names and limits here are plain text, so they must be changed together with the parsing
// in main and the commands in Driver::execute.
const char* kUsage =
    "Usage:\n"
    "  quillbrook [--content DIR]... [--store FILE] [--seed N] [--lang CODE] [--verbose] [--first-frame]\n"
    "             [--surface W H]\n"
    "      Starts the game in a window. Escape is the Back key, F11 switches to full screen.\n"
    "  quillbrook --headless [--content DIR]... [--store FILE] [--seed N] [--lang CODE] [--logic-only]\n"
    "             [--surface W H] --script FILE|-\n"
    "      Runs the game with no window on a virtual clock at 1/60 s per frame, driven by a script\n"
    "      of commands (one per line; '-' reads standard input one line at a time):\n"
    "        wait S | frames N | tap X Y | down X Y | move X Y | up X Y | drag X1 Y1 X2 Y2 S\n"
    "        back | background | foreground | surface W H | host NAME [ARG] | seed N\n"
    "        dump [FILE] | store [FILE] | events [FILE] | screenshot FILE\n"
    "      Coordinates are design points (1024 x 768, origin bottom-left). See docs/driver.md.\n"
    "Options:\n"
    "  --content DIR  search DIR for content before the generated content folder (repeatable)\n"
    "  --store FILE   keep the player's progress in FILE instead of the usual place\n"
    "  --seed N       seed the random generator (repeatable runs)\n"
    "  --lang CODE    report CODE (e.g. fr) as the device language\n"
    "  --verbose      window: print every log line (default: warnings and errors only)\n"
    "  --first-frame  window: print \"first frame\" and quit once the first frame is shown\n"
    "                 (start-up timing)\n"
    "  --logic-only   headless: draw nothing (faster; no screenshots, drawCalls 0)\n"
    "  --surface W H  launch on a drawing surface of W x H pixels (default 1024 768); the window\n"
    "                 opens at that size\n";

// Follows the Linux link to the running binary, so the content folder is found whatever the
// current directory is. The error_code form does not throw when the link cannot be read; the
// result is then ".", and the default content folder becomes "./content".
std::string executableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

// Accepts a decimal number that fills the whole text and fits in 32 bits; `out` is written only on
// success.
bool parseSeed(const char* text, uint32_t& out) {
  char* end = nullptr;
  // Cleared first because strtoull leaves errno alone on success, and an old ERANGE would look
  // like an overflow.
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  // strtoull accepts a minus sign and wraps the value, so "-18446744073709551615" would come out
  // as 1 and pass the upper limit; the test for '-' refuses it. 4294967296 fails the limit by one.
  if (end == text || *end != '\0' || errno == ERANGE || v > 0xFFFFFFFFull || text[0] == '-') return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// A surface side: 1 to 16384 pixels, as the driver's surface command takes.
bool parseSurfaceSide(const char* text, int& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // The end test refuses empty text and trailing characters, as in "1024px". The range is checked
  // while the value is still a long, so the cast to int below cannot overflow.
  if (end == text || *end != '\0' || errno == ERANGE || v < 1 || v > 16384) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  quillbrook::DriverOptions options;
  // Kept apart from the --content folders, which are searched ahead of it and do not replace it.
  options.defaultContentDir = executableDir() + "/content";
  bool headless = false;
  bool logicOnly = false;
  std::string script;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Captures `i` by reference and moves it on to the value, so the loop does not read that value
    // as an option. With "--seed 7", `i` ends on "7" and the loop goes on after it. A missing
    // value ends the program here with status 2.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::cerr << "quillbrook: " << name << " needs a value\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--headless") {
      headless = true;
    } else if (arg == "--logic-only") {
      logicOnly = true;
    } else if (arg == "--first-frame") {
      options.quitAfterFirstFrame = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--content") {
      options.contentDirs.push_back(value("--content"));
    } else if (arg == "--store") {
      options.storePath = value("--store");
    } else if (arg == "--seed") {
      uint32_t seed;
      const char* text = value("--seed");
      // Parsed into a local first, so options.seed stays unset unless a valid number was given.
      if (!parseSeed(text, seed)) {
        std::cerr << "quillbrook: --seed needs a number from 0 to 4294967295\n";
        return 2;
      }
      options.seed = seed;
    } else if (arg == "--lang") {
      options.language = value("--lang");
    } else if (arg == "--surface") {
      // Each call consumes the next argument, so the width has to be fetched before the height, in
      // its own statement.
      const char* width = value("--surface");
      const char* height = value("--surface");
      if (!parseSurfaceSide(width, options.surfaceWidth) ||
          !parseSurfaceSide(height, options.surfaceHeight)) {
        std::cerr << "quillbrook: --surface needs a width and a height of 1 to 16384 pixels\n";
        return 2;
      }
    } else if (arg == "--script") {
      script = value("--script");
    } else {
      std::cerr << "quillbrook: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
  }

  if (!headless) {
    // A script would have no effect in a window, so it is refused instead of being ignored.
    if (!script.empty()) {
      std::cerr << "quillbrook: --script needs --headless\n";
      return 2;
    }
    // No Driver is made for a window; runDesktop applies the options itself.
    return quillbrook::runDesktop(options);
  }
  if (script.empty()) {
    std::cerr << "quillbrook: --headless needs --script FILE or --script -\n" << kUsage;
    return 2;
  }

  // Declared outside the block that opens it because `in` may point to it until runScript returns.
  std::ifstream file;
  std::istream* in = &std::cin;
  bool interactive = script == "-";
  if (!interactive) {
    // Opened before graphics and the driver are set up, so a wrong path can exit with nothing to
    // shut down.
    file.open(script);
    if (!file) {
      std::cerr << "quillbrook: cannot read script " << script << "\n";
      return 2;
    }
    in = &file;
  }
  // Has to come before runScript launches the game, so that text measuring and, unless
  // --logic-only is given, the offscreen context are ready for its first frame.
  quillbrook::installHeadlessGraphics(!logicOnly, options.surfaceWidth, options.surfaceHeight);
  // The constructor sets the store path, so the check below must come after it. The game itself
  // does not start until runScript.
  quillbrook::Driver driver(options);
  // A run whose progress cannot be saved (something other than a store file at the store path) is
  // not what a script expects: it stops here, naming the path.
  if (auto unsaved = lumen::UserDefault::instance().unsavedReason()) {
    std::cerr << "quillbrook: " << *unsaved << "\n";
    // An early exit needs the same shutdown as a finished run, since the graphics are already
    // installed.
    quillbrook::shutdownHeadless();
    return 2;
  }
  int status = driver.runScript(*in, std::cout, interactive);
  // Runs while the driver still exists: its destructor is called only when main returns, so log
  // lines written during the shutdown still reach its sink.
  quillbrook::shutdownHeadless();
  // The script's result becomes the exit status: 0, or 2 after a bad line.
  return status;
}
