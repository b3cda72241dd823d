// Random play through the headless driver's pipe: taps (mostly inside the boxes of the nodes the
// last dump shows, rarely tapped ones first), drags, loose touch phases, Back, background and
// foreground, surface re-creation, host callbacks with garbage arguments and waits, and now and
// then a touch far off the screen or at a position that is not a number. Fails on a sanitizer
// report, an assertion line, a hang (a dump not answered in time), a script error other than the
// refusal each position that is not a number must get (or that refusal missing) or another
// non-zero exit; prints the inputs sent, the classes of the screens reached and the game's
// resident memory after the first dump and at the end.
//
//   qb_monkey --game BINARY [--inputs N] [--seed N] [--store FIXTURE] [--content DIR]
//             [--expect CLASS,...] [--timeout SECONDS] [--keep]
//
// --store copies a fixture store in first (else play starts from a fresh store); --expect fails
// the run unless each class was seen in some dump.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/Json.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string game;
  long inputs = 2000;
  uint32_t seed = 1;
  std::string storeFixture;
  std::vector<std::string> contentDirs;
  std::vector<std::string> expect;
  int timeoutSeconds = 60;
  bool keep = false;
};

// A node of the last dump that a tap can aim at.
struct Target {
  float x, y, w, h;
  std::string key;  // screen + class + picture or text: how often it was tapped is counted by this
};

// The game process with its standard input and output on pipes and its standard error in a file.
class Game {
 public:
  bool start(const Options& o, const std::string& storePath, const std::string& errPath) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    std::vector<std::string> args = {o.game,   "--headless",           "--store",  storePath,
                                     "--seed", std::to_string(o.seed), "--script", "-"};
    for (const std::string& dir : o.contentDirs) args.insert(args.end() - 2, {"--content", dir});
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (err >= 0) dup2(err, 2);
      close(in[1]);
      close(out[0]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toGame_ = in[1];
    fromGame_ = out[0];
    signal(SIGPIPE, SIG_IGN);
    return true;
  }

  bool send(const std::string& line) {
    ++linesSent_;
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(toGame_, text.data() + done, text.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // One line of standard output; nullopt on end of file or when none came within the timeout.
  std::optional<std::string> readLine(int timeoutSeconds, bool* timedOut) {
    *timedOut = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
      if (size_t nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        *timedOut = true;
        return std::nullopt;
      }
      pollfd p{fromGame_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      ssize_t n = read(fromGame_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // Resident memory in kB (0 when unknown).
  long rssKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
  }

  // Lines sent so far: the driver numbers its error lines by them.
  long linesSent() const { return linesSent_; }

  // Closes standard input and waits for the exit; a human-readable outcome, empty for status 0 (or
  // 2, the status of script errors, when `scriptErrorsExpected`).
  std::string finish(int timeoutSeconds, bool scriptErrorsExpected) {
    close(toGame_);
    toGame_ = -1;
    // Drain what is left so the game never blocks on a full pipe while it exits.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        return "hang at exit";
      }
      pollfd p{fromGame_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char chunk[65536];
        if (read(fromGame_, chunk, sizeof chunk) <= 0) usleep(10000);
      }
    }
    close(fromGame_);
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) == 2 && scriptErrorsExpected) return "";
    if (WEXITSTATUS(status) != 0) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "";
  }

  void killNow() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  int toGame_ = -1, fromGame_ = -1;
  long linesSent_ = 0;
  std::string buffer_;
};

bool onScreen(float x, float y, float w, float h) {
  return w >= 1 && h >= 1 && x + w > 0 && y + h > 0 && x < 1024 && y < 768;
}

// Collects the boxes of visible nodes and the class names of the whole dump.
void collect(const lumen::Json& node, const std::string& screen, std::vector<Target>& targets,
             std::set<std::string>& classes) {
  classes.insert(node["class"].asString());
  if (node.has("visible") && !node["visible"].asBool()) return;
  const lumen::Json& box = node["box"];
  if (box.size() == 4) {
    float x = static_cast<float>(box[0].asNumber()), y = static_cast<float>(box[1].asNumber());
    float w = static_cast<float>(box[2].asNumber()), h = static_cast<float>(box[3].asNumber());
    // Full-screen layers and backgrounds are hit by the untargeted taps anyway.
    if (onScreen(x, y, w, h) && w * h < 1024 * 768 * 0.6f)
      targets.push_back({x, y, w, h,
                         screen + "/" + node["class"].asString() + "/" + node["texture"].asString() +
                             node["text"].asString()});
  }
  for (const lumen::Json& child : node["children"].items()) collect(child, screen, targets, classes);
}

// What the scene runs: its children's class names.
std::string screenOf(const lumen::Json& dump) {
  std::string s;
  for (const lumen::Json& child : dump["children"].items()) s += child["class"].asString() + "+";
  return s;
}

class Monkey {
 public:
  explicit Monkey(uint32_t seed) : rng_(seed) {}

  void look(const lumen::Json& dump) {
    targets_.clear();
    collect(dump, screenOf(dump), targets_, classes_);
  }
  const std::set<std::string>& classes() const { return classes_; }

  // The next input as one script line or a few.
  std::vector<std::string> next() {
    int roll = pick(0, 999);
    if (roll < 560) return {tapAt(aim())};
    if (roll < 625) return {tapAt({uniform(0, 1024), uniform(0, 768)})};
    if (roll < 640) return farOff();
    if (roll < 720) {
      auto [a, b] = std::pair{aim(), chance(50) ? aim() : Point{uniform(-50, 1074), uniform(-50, 818)}};
      return {"drag " + num(a.x) + " " + num(a.y) + " " + num(b.x) + " " + num(b.y) + " " +
              num(uniform(0, 0.8f))};
    }
    if (roll < 760) {
      // Loose phases: a touch that ends elsewhere, or never ends before the next one starts.
      Point p = aim();
      std::vector<std::string> lines = {"down " + num(p.x) + " " + num(p.y)};
      for (int i = pick(0, 3); i > 0; --i)
        lines.push_back("move " + num(uniform(0, 1024)) + " " + num(uniform(0, 768)));
      if (chance(70)) lines.push_back("up " + num(uniform(0, 1024)) + " " + num(uniform(0, 768)));
      return lines;
    }
    if (roll < 820) return {"back"};
    if (roll < 900) return {"wait " + num(uniform(0.05f, chance(10) ? 5.0f : 1.0f))};
    if (roll < 930) return {"frames " + std::to_string(pick(1, 30))};
    if (roll < 950) {
      std::vector<std::string> lines = {"background"};
      if (chance(60)) lines.push_back("wait " + num(uniform(0, 3)));
      if (chance(30)) lines.push_back(tapAt(aim()));  // a touch while in the background
      lines.push_back("foreground");
      return lines;
    }
    if (roll < 965) {
      static const int sizes[][2] = {{1024, 768}, {2048, 1536}, {1920, 1080},
                                     {800, 480},  {1, 1},       {768, 1024}};
      const auto& s = sizes[pick(0, 5)];
      return {"surface " + std::to_string(s[0]) + " " + std::to_string(s[1])};
    }
    if (roll < 990) return {hostCall()};
    if (roll < 995) return {"seed " + std::to_string(rng_())};
    return {"store"};  // prints a line the reader skips: the store must always be readable
  }

 private:
  struct Point {
    float x, y;
  };

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(0, 99) < percent; }
  static std::string num(float v) {
    char text[32];
    snprintf(text, sizeof text, "%.2f", v);
    return text;
  }
  static std::string tapAt(Point p) { return "tap " + num(p.x) + " " + num(p.y); }

  // A touch, drag or lens with a coordinate far beyond the screen (up to beyond float range), or in
  // one case of five one that is not a number.
  std::vector<std::string> farOff() {
    static const char* const notNumbers[] = {"nan", "inf", "-inf", "-nan"};
    static const char* const far[] = {"1e7", "-2.5e9", "3.4e38", "-1e39", "1e300", "1000001"};
    auto coordinate = [&](bool aimed) {
      if (chance(20)) return std::string(notNumbers[pick(0, 3)]);
      if (aimed || chance(50)) return std::string(far[pick(0, 5)]);
      return num(uniform(0, 1024));
    };
    const std::string x = coordinate(true), y = coordinate(false);
    switch (pick(0, 5)) {
      case 0:
        return {"tap " + x + " " + y};
      case 1:
        return {"drag " + num(uniform(0, 1024)) + " " + num(uniform(0, 768)) + " " + x + " " + y + " 0.2"};
      case 2:
        return {"down " + num(uniform(0, 1024)) + " " + num(uniform(0, 768)), "move " + x + " " + y,
                "up " + y + " " + x};
      case 3:
        return {"zoom 1.5 " + x + " " + y, "zoom 0.5 " + y + " " + x};
      case 4:
        return {"hold " + x + " " + y + " 0.3"};
      default:
        return {"lens " + x + " " + y, "lens off"};
    }
  }

 public:
  // Whether the driver must refuse `line` (a coordinate that is not a number).
  static bool mustBeRefused(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    static const std::set<std::string> positioned = {"tap",  "down", "move", "up",
                                                     "drag", "lens", "zoom", "hold"};
    if (!positioned.count(word)) return false;
    while (words >> word)
      if (word == "nan" || word == "-nan" || word == "inf" || word == "-inf") return true;
    return false;
  }

 private:
  // A point inside a node's box, rarely tapped nodes first (each of three draws keeps the least
  // tapped), so play moves on from the screens it has seen most.
  Point aim() {
    if (targets_.empty()) return {uniform(0, 1024), uniform(0, 768)};
    const Target* best = nullptr;
    for (int i = 0; i < 3; ++i) {
      const Target& t = targets_[static_cast<size_t>(pick(0, static_cast<int>(targets_.size()) - 1))];
      if (!best || taps_[t.key] < taps_[best->key]) best = &t;
    }
    ++taps_[best->key];
    float x = best->x + uniform(0.1f, 0.9f) * best->w, y = best->y + uniform(0.1f, 0.9f) * best->h;
    return {std::clamp(x, 0.0f, 1023.0f), std::clamp(y, 0.0f, 767.0f)};
  }

  std::string hostCall() {
    static const char* names[] = {"ScaleMyView", "isAdColonyAdAvailable", "AdColonyVideoShown",
                                  "saveShareCallback"};
    static const char* garbage[] = {
        "-81", "0",    "2147483647", "-2147483648", "99999999999999999999", "-1e308",
        "nan", "abc",  "%s%n%x",     "\xff\xfe",    "\xc3\xa9\xe2\x82\xac", "1;2",
        "--",  "0x7f", "+12junk"};
    std::string line = std::string("host ") + names[pick(0, 3)];
    if (chance(80)) line += std::string(" ") + garbage[pick(0, 14)];
    return line;
  }

  std::mt19937 rng_;
  std::vector<Target> targets_;
  std::map<std::string, long> taps_;
  std::set<std::string> classes_;
};

// Lines of the game's standard error that mark a fault. A script error on one of the `refused` lines
// is the refusal it must get; a refused line without one is a fault too.
std::vector<std::string> faultLines(const std::string& errPath, std::set<long> refused) {
  static const char* marks[] = {"ERROR: AddressSanitizer",  "ERROR: LeakSanitizer", "runtime error:",
                                "WARNING: ThreadSanitizer", "Assert failed",        "line "};
  std::vector<std::string> found;
  std::ifstream in(errPath);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("line ", 0) == 0 && line.find(": not a number: ") != std::string::npos &&
        refused.erase(std::atol(line.c_str() + 5)))
      continue;
    for (const char* mark : marks)
      if (line.find(mark) != std::string::npos &&
          (std::string(mark) != "line " || line.rfind("line ", 0) == 0)) {
        found.push_back(line);
        break;
      }
  }
  for (long n : refused) found.push_back("line " + std::to_string(n) + " was not refused");
  return found;
}

int usage() {
  fprintf(stderr,
          "usage: qb_monkey --game BINARY [--inputs N] [--seed N] [--store FIXTURE] [--content DIR]\n"
          "                 [--expect CLASS,...] [--timeout SECONDS] [--keep]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--game")
      o.game = value();
    else if (a == "--inputs")
      o.inputs = std::atol(value().c_str());
    else if (a == "--seed")
      o.seed = static_cast<uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--store")
      o.storeFixture = value();
    else if (a == "--content")
      o.contentDirs.push_back(value());
    else if (a == "--timeout")
      o.timeoutSeconds = std::atoi(value().c_str());
    else if (a == "--keep")
      o.keep = true;
    else if (a == "--expect") {
      std::stringstream list(value());
      for (std::string c; std::getline(list, c, ',');)
        if (!c.empty()) o.expect.push_back(c);
    } else
      return usage();
  }
  if (o.game.empty() || o.inputs <= 0 || o.timeoutSeconds <= 0) return usage();

  std::string dirPattern = (fs::temp_directory_path() / "qb_monkey_XXXXXX").string();
  if (!mkdtemp(dirPattern.data())) return 2;
  const fs::path dir = dirPattern;
  const std::string storePath = (dir / "store.plist").string(), errPath = (dir / "game.log").string();
  if (!o.storeFixture.empty()) fs::copy_file(o.storeFixture, storePath);

  Game game;
  if (!game.start(o, storePath, errPath)) {
    fprintf(stderr, "monkey: cannot start %s\n", o.game.c_str());
    return 2;
  }
  Monkey monkey(o.seed);
  std::string fault;
  long sent = 0, rssStart = 0;
  std::set<long> refused;
  const auto began = std::chrono::steady_clock::now();
  // Each round: a dump (its reply proves the game is alive and shows what to aim at), then a few inputs.
  while (fault.empty()) {
    bool timedOut = false;
    if (!game.send("dump")) {
      fault = "the game closed its input";
      break;
    }
    auto line = game.readLine(o.timeoutSeconds, &timedOut);
    // `store` lines come first when one was asked for: skip to the dump.
    while (line && line->rfind("{\"class\"", 0) != 0) line = game.readLine(o.timeoutSeconds, &timedOut);
    if (!line) {
      fault =
          timedOut ? "hang: no answer within " + std::to_string(o.timeoutSeconds) + " s" : "the game stopped";
      break;
    }
    auto dump = lumen::Json::parse(*line);
    if (!dump) {
      fault = "a dump that is not JSON";
      break;
    }
    monkey.look(*dump);
    if (rssStart == 0) rssStart = game.rssKb();
    if (sent >= o.inputs) break;
    for (int i = 0; i < 8 && sent < o.inputs; ++i, ++sent)
      for (const std::string& input : monkey.next()) {
        if (Monkey::mustBeRefused(input)) refused.insert(game.linesSent() + 1);
        if (!game.send(input)) fault = "the game closed its input";
      }
  }
  const long rssEnd = game.rssKb();
  if (fault.empty()) {
    fault = game.finish(o.timeoutSeconds, !refused.empty());
  } else {
    game.killNow();
  }
  std::vector<std::string> lines = faultLines(errPath, refused);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  std::string reached;
  for (const std::string& c : monkey.classes()) reached += (reached.empty() ? "" : " ") + c;
  printf("monkey seed %u: %ld inputs in %.1f s, RSS %ld kB at start, %ld kB at the end\n", o.seed, sent,
         seconds, rssStart, rssEnd);
  printf("  reached: %s\n", reached.c_str());
  std::vector<std::string> missing;
  for (const std::string& c : o.expect)
    if (!monkey.classes().count(c)) missing.push_back(c);

  bool failed = !fault.empty() || !lines.empty() || !missing.empty();
  if (!fault.empty()) printf("  FAULT: %s\n", fault.c_str());
  for (size_t i = 0; i < lines.size() && i < 20; ++i) printf("  FAULT: %s\n", lines[i].c_str());
  for (const std::string& c : missing) printf("  FAULT: never reached %s\n", c.c_str());
  if (failed || o.keep) {
    // Keep the log and store for a look; the seed repeats the run exactly.
    printf("  log and store kept in %s\n", dir.c_str());
  } else {
    fs::remove_all(dir);
  }
  return failed ? 1 : 0;
}
