// The balance report: every level of every case played through the real game by a modelled player
// (docs/balance.md), many seeded runs a level, shared between worker processes.
//
//   qb_balance [--json] [--plot FILE] [--runs N] [--jobs N] [--case N]... [--content DIR]...
//              [--check]
//
// Without --json a Markdown table. --check exits with status 1 when a level is not completable by
// the median player within 80 % of its clock.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Driver.h"
#include "Hiddenness.h"
#include "LevelPlay.h"
#include "gameConfig.h"

namespace {

namespace fs = std::filesystem;

// Share of its clock the median player may use on a fair level.
constexpr double kFairShare = 0.8;
// Plays of the instant player a level (the most stars the rules allow is the best of them): the
// first taps at once, the others hold back past the first second, before which the letter modes
// pay nothing.
constexpr int kInstantRuns = 3;
constexpr double kInstantHold = 1.05;

struct Options {
  bool json = false;
  bool check = false;
  std::string plot;
  // With 101 runs the quantile positions fall on whole indices, 50 for the median and 90 for the
  // 90th percentile, so nothing is interpolated between two runs.
  int runs = 101;
  int jobs = 2;
  // Empty means that no case is filtered out; see the loop over the cases in main().
  std::vector<int> cases;
  std::vector<std::string> contentDirs;
};

// One play to be done. `index` counts from 0 within its level, separately for ordinary and instant
// plays, and goes into the seed.
struct Run {
  int bunch = 0, level = 0, index = 0;
  bool instant = false;
};

// What one play sends back through the worker's pipe. work() prints these fields as text and
// main() parses them again, so a new field must be added on both sides, in the same order.
struct Outcome {
  int bunch = 0, level = 0, objects = 0, clock = 0;
  bool instant = false, finished = false;
  double seconds = 0;
  int stars = 0;
};

// The figures of one level over all its plays. `runs` and `unfinished` count the ordinary plays
// only; the instant ones go into `starsBest` alone.
struct Row {
  int bunch = 0, level = 0, objects = 0, clock = 0, runs = 0, unfinished = 0;
  // Empty when the quantile is not a finite number; the table then shows a dash, the JSON null and
  // the picture "not finished".
  std::optional<double> median, p90;
  double starsMedian = 0;
  int starsBest = 0;
  bool completable = false;
  bool fair = false;
};

// The content is looked up beside the binary, so the report can be started from any directory. The
// current directory serves only when the link cannot be read.
fs::path executableDir() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : self.parent_path();
}

int usage() {
  std::fprintf(stderr,
               "usage: qb_balance [--json] [--plot FILE] [--runs N] [--jobs N] [--case N]... "
               "[--content DIR]... [--check]\n");
  return 2;
}

// Gives nothing on an unknown option, a missing value or a number out of range. An option at the
// very end that lacks its value fails its own test and drops through to the last branch.
std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    // Takes the next argument as a whole number from `low` to 100000 and moves `i` past it.
    // Trailing characters are refused, so "12x" fails, and `out` is written only on success.
    auto number = [&](int low, int& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end || v < low || v > 100000) return false;
      out = static_cast<int>(v);
      return true;
    };
    if (k == "--json") {
      o.json = true;
    } else if (k == "--check") {
      o.check = true;
    } else if (k == "--plot" && i + 1 < argc) {
      o.plot = argv[++i];
    } else if (k == "--content" && i + 1 < argc) {
      o.contentDirs.push_back(argv[++i]);
    } else if (k == "--runs") {
      if (!number(1, o.runs)) return std::nullopt;
    } else if (k == "--jobs") {
      if (!number(1, o.jobs)) return std::nullopt;
    } else if (k == "--case") {
      int c = 0;
      if (!number(1, c)) return std::nullopt;
      o.cases.push_back(c);
    } else {
      return std::nullopt;
    }
  }
  return o;
}

// The q-quantile of `v` (not empty), interpolated.
double quantile(std::vector<double> v, double q) {
  // `v` is a copy, so the caller's order is left alone.
  std::sort(v.begin(), v.end());
  // Four values 1, 2, 3, 4 at q = 0.75 give position 2.25: a quarter of the way from v[2] = 3 to
  // v[3] = 4, hence 3.25.
  const double pos = q * static_cast<double>(v.size() - 1);
  // The upper neighbour is held to the last element, since at q = 1, or with a single value, there
  // is none above.
  const size_t lo = static_cast<size_t>(std::floor(pos)), hi = std::min(v.size() - 1, lo + 1);
  return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
}

// The generator's measure of a case scene, as the model's items.
std::optional<balance::CaseScene> measureCase(const fs::path& content, int bunch) {
  // The sheets are expected in "content-sheets", a sibling of the content directory.
  const qb::hidden::CaseReport report =
      qb::hidden::scoreCase(content.string(), (content.parent_path() / "content-sheets").string(), bunch);
  if (!report.ok) return std::nullopt;
  balance::CaseScene scene;
  scene.bunch = bunch;
  auto item = [](const qb::hidden::Scored& s, int id) {
    balance::Item i;
    i.x = s.x, i.y = s.y, i.width = s.width, i.height = s.height, i.score = s.score, i.wantedId = id;
    return i;
  };
  // Ids are the target's position plus one, because 0 is kept for clutter: targets[0] becomes id
  // 1.
  for (size_t n = 0; n < report.targets.size(); ++n)
    scene.objects.push_back(item(report.targets[n], static_cast<int>(n) + 1));
  for (const qb::hidden::Scored& s : report.clutter) scene.clutter.push_back(item(s, 0));
  std::vector<double> scores;
  for (const qb::hidden::Scored& s : report.clutter) scores.push_back(s.score);
  // quantile() needs at least one value; without clutter the scene keeps the median and spread it
  // was constructed with.
  if (!scores.empty()) {
    scene.clutterMedian = quantile(scores, 0.5);
    scene.clutterIqr = quantile(scores, 0.75) - quantile(scores, 0.25);
  }
  scene.targetMedian = report.targetMedian;
  return scene;
}

// One worker: launches the game once and plays its share of the runs, one line per run on `out`.
[[noreturn]] void work(const Options& o, const std::map<int, balance::CaseScene>& scenes, int worker,
                       int out) {
  // mkdtemp() overwrites the X's in place, which is why the template is a writable string. Every
  // worker gets its own directory and so its own store, and workers running side by side do not
  // share saved progress.
  std::string dir = "/tmp/qb_balance_XXXXXX";
  if (!mkdtemp(dir.data())) _exit(3);
  quillbrook::DriverOptions options;
  options.contentDirs = o.contentDirs;
  options.defaultContentDir = (executableDir() / "content").string();
  options.storePath = dir + "/store.plist";
  options.seed = 1;
  options.language = "en";
  options.logToStderr = false;
  int status = 0;
  {
    // The driver lives in an inner block so that it is destroyed before the directory holding its
    // store is removed; _exit() below runs no destructors.
    quillbrook::Driver driver(options);
    driver.launch();
    driver.frames(1);
    // Each worker builds the same complete list in the same order, which lets them divide it
    // without talking to each other.
    std::vector<Run> runs;
    for (int bunch = 1; bunch <= gameConfig::noOfBunch(); ++bunch) {
      // Leaves out the cases that were not measured, so scenes.at() below always finds its scene.
      if (!scenes.count(bunch)) continue;
      for (int level = 1; level <= gameConfig::noOfLevelInBunch(bunch); ++level) {
        for (int r = 0; r < o.runs; ++r) runs.push_back({bunch, level, r, false});
        for (int r = 0; r < kInstantRuns; ++r) runs.push_back({bunch, level, r, true});
      }
    }
    balance::LevelPlay play(driver, balance::ModelParameters{});
    std::string lines;
    // Worker w takes entries w, w + jobs, w + 2 * jobs and so on. With two jobs, worker 0 plays 0,
    // 2, 4 and worker 1 plays 1, 3, 5: no entry is played twice or left out.
    for (size_t i = static_cast<size_t>(worker); i < runs.size(); i += static_cast<size_t>(o.jobs)) {
      const Run& run = runs[i];
      // Case, level, index and the instant flag occupy separate bits, so each run has its own
      // seed, whichever worker plays it. Index 5 of an ordinary run contributes 10, of an instant
      // run 11; the index limit of 100000 keeps this part far below bit 32.
      const uint64_t seed = (static_cast<uint64_t>(run.bunch) << 40) ^
                            (static_cast<uint64_t>(run.level) << 32) ^
                            (static_cast<uint64_t>(run.index) << 1) ^ (run.instant ? 1u : 0u);
      const balance::PlayResult result = play.play(scenes.at(run.bunch), run.level, seed, run.instant,
                                                   run.instant && run.index > 0 ? kInstantHold : 0);
      char line[160];
      // The field order is the one main() reads back. The flags are written as 0 or 1, which is
      // what stream extraction into a bool accepts.
      std::snprintf(line, sizeof line, "%d %d %d %d %d %d %.4f %d\n", run.bunch, run.level,
                    play.objectsAskedFor(), gameConfig::timerValueInSeconds(run.bunch, run.level),
                    run.instant ? 1 : 0, result.finished ? 1 : 0, result.seconds, result.stars);
      lines += line;
    }
    // write() may take only part of the text, so the loop goes on from where it stopped. A failure
    // turns into exit status 4, by which the parent learns that the text is incomplete.
    for (size_t done = 0; done < lines.size();) {
      const ssize_t n = write(out, lines.data() + done, lines.size() - done);
      if (n <= 0) {
        status = 4;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  close(out);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  // The game's globals are not torn down: the process ends here.
  _exit(status);
}

// Groups the outcomes by case and level. The map's ordering sorts the rows, whatever order the
// workers' results came in. The groups hold pointers into `outcomes`, which must stay unchanged
// meanwhile.
std::vector<Row> summarise(const std::vector<Outcome>& outcomes) {
  std::map<std::pair<int, int>, std::vector<const Outcome*>> byLevel;
  for (const Outcome& o : outcomes) byLevel[{o.bunch, o.level}].push_back(&o);
  std::vector<Row> rows;
  for (const auto& [key, list] : byLevel) {
    Row row;
    row.bunch = key.first, row.level = key.second;
    std::vector<double> times, stars;
    for (const Outcome* o : list) {
      row.objects = o->objects, row.clock = o->clock;
      if (o->instant) {
        // An instant play counts only towards the best stars; its time would distort the quantiles
        // of the modelled player.
        row.starsBest = std::max(row.starsBest, o->finished ? o->stars : 0);
        continue;
      }
      ++row.runs;
      // A run that does not finish is slower than every run that does.
      times.push_back(o->finished ? o->seconds : INFINITY);
      stars.push_back(o->finished ? o->stars : 0);
      row.unfinished += !o->finished;
    }
    if (!times.empty()) {
      const double median = quantile(times, 0.5), p90 = quantile(times, 0.9);
      if (std::isfinite(median)) row.median = median;
      if (row.unfinished * 10 <= row.runs && std::isfinite(p90)) row.p90 = p90;
      row.starsMedian = quantile(stars, 0.5);
    }
    // Judged by the slow player, who must stay strictly under the clock; an empty p90 makes it
    // false.
    row.completable = row.p90 && *row.p90 < row.clock;
    // Judged by the median player: on a 60 s clock a median of 48 s still passes. Only --check
    // uses this.
    row.fair = row.median && *row.median <= kFairShare * row.clock;
    rows.push_back(row);
  }
  return rows;
}

// The word for an empty value is JSON's null; the other writers test for an empty value before
// they call this.
std::string number(const std::optional<double>& v) {
  if (!v) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", *v);
  return text;
}

// An array with one object per level. The separator goes before every row but the first, so no
// comma trails.
std::string json(const std::vector<Row>& rows) {
  std::ostringstream out;
  out << "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    out << (i ? ",\n " : "") << "{\"case\": " << r.bunch << ", \"level\": " << r.level << ", \"mode\": \""
        << balance::modeName(r.level) << "\", \"objects\": " << r.objects
        << ", \"clock_seconds\": " << r.clock << ", \"median_seconds\": " << number(r.median)
        << ", \"p90_seconds\": " << number(r.p90) << ", \"stars_median\": " << r.starsMedian
        << ", \"stars_best\": " << r.starsBest << ", \"completable\": " << (r.completable ? "true" : "false")
        << ", \"runs\": " << r.runs << ", \"unfinished_runs\": " << r.unfinished << "}";
  }
  out << "]\n";
  return out.str();
}

// The header, the rule beneath it and the cells of a row must keep the same eleven columns in the
// same order.
std::string markdown(const std::vector<Row>& rows) {
  std::ostringstream out;
  out << "| Case | Level | Mode | Objects | Clock s | Median s | P90 s | Median / clock | Stars (median) | "
         "Stars (best) | Completable |\n|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const Row& r : rows) {
    char share[16] = "-";
    // The clock is raised to at least 1 to avoid dividing by zero. A median of 30 s on a 60 s
    // clock shows as "50 %".
    if (r.median) std::snprintf(share, sizeof share, "%.0f %%", 100 * *r.median / std::max(1, r.clock));
    out << "| " << r.bunch << " | " << r.level << " | " << balance::modeName(r.level) << " | " << r.objects
        << " | " << r.clock << " | " << (r.median ? number(r.median) : "-") << " | "
        << (r.p90 ? number(r.p90) : "-") << " | " << share << " | " << r.starsMedian << " | " << r.starsBest
        << " | " << (r.completable ? "yes" : "**no**") << " |\n";
  }
  return out.str();
}

// The table as a picture: cases down, modes across, each cell coloured by the 90th-percentile
// player's slack against the clock, with the times and the stars written in it. Drawn by gnuplot.
bool plot(const std::vector<Row>& rows, const std::string& file) {
  char dir[] = "/tmp/qb_balance_plot_XXXXXX";
  if (!mkdtemp(dir)) return false;
  const std::string data = std::string(dir) + "/cells.dat", script = std::string(dir) + "/plot.gp";
  int cases = 0;
  {
    // The block closes the file, and so flushes it, before gnuplot reads it; the script below is
    // handled the same way.
    std::ofstream d(data);
    for (const Row& r : rows) {
      // The highest case number, not how many there are, because cases are placed by number: with
      // case 7 alone the axis still runs from 1 to 7.
      cases = std::max(cases, r.bunch);
      // Slack: the clock's share the slow player leaves; a level the slow player does not finish
      // is drawn below every finished one.
      const double slack = r.p90 ? 1 - *r.p90 / std::max(1, r.clock) : -0.25;
      // The median player's stars filled, the further stars the rules allow hollow, the rest as dots.
      std::string stars;
      // An even number of runs can give a half star, which is rounded up: 1.5 becomes 2.
      const int median = static_cast<int>(std::lround(r.starsMedian));
      // A median of 1 and a best of 2 give one filled star, one hollow star and a dot.
      for (int k = 1; k <= 3; ++k) stars += k <= median ? "\u2605" : k <= r.starsBest ? "\u2606" : "\u00b7";
      char label[200];
      // The doubled backslash puts a literal \n into the data file; gnuplot turns it into a line
      // break inside the quoted label.
      std::snprintf(label, sizeof label, "%s / %s\\n%s",
                    r.median ? (number(r.median) + " s").c_str() : "not finished",
                    r.p90 ? (number(r.p90) + " s").c_str() : "not finished", stars.c_str());
      d << r.level << " " << r.bunch << " " << slack << " \"" << label << "\"\n";
    }
  }
  {
    std::ofstream g(script);
    // The picture grows by 70 pixels a case, and the y range is given from high to low so that
    // case 1 is at the top.
    g << "set terminal pngcairo size 1100," << 160 + 70 * std::max(1, cases) << " font 'Liberation Sans,10'\n"
      << "set output '" << file << "'\n"
      << "set title 'Median / 90th-percentile player; stars: \u2605 the median player earns, \u2606 more the "
         "rules "
         "allow, \u00b7 out of reach; colour: slack of the 90th percentile against the clock'\n"
      << "set xrange [0.5:5.5]\nset yrange [" << cases + 0.5 << ":0.5]\n"
      << "set xtics ('classic' 1, 'grid' 2, 'name' 3, 'number' 4, 'single' 5)\n"
      << "set ytics 1\nset ylabel 'case'\nunset key\n"
      << "set cbrange [-0.25:0.75]\nset cblabel 'slack (1 - p90 / clock); below 0: not finished'\n"
      << "set palette defined (-0.25 '#b2182b', 0 '#ef8a62', 0.2 '#fddbc7', 0.4 '#d1e5f0', 0.75 '#2166ac')\n"
      << "plot '" << data
      << "' using 1:2:3 with image, '' using 1:2:4 with labels font 'Liberation Sans,9'\n";
  }
  const std::string command = std::string("'") + QB_GNUPLOT + "' '" + script + "'";
  const int status = std::system(command.c_str());
  // std::system() has waited for gnuplot, so its input files can go, whether it succeeded or not.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return status == 0 && fs::exists(file);
}

}  // namespace

// The scenes are measured before the workers are forked, so each inherits them ready made. Exit
// status 2 means bad arguments or no case to play, 3 a failed worker, pipe or picture, and 1 a
// level that failed --check.
int main(int argc, char** argv) {
  const std::optional<Options> parsed = parse(argc, argv);
  if (!parsed) return usage();
  const Options& o = *parsed;

  const fs::path content = executableDir() / "content";
  std::map<int, balance::CaseScene> scenes;
  // A --case number above 10 matches nothing here; if no other case is left, the program stops
  // below.
  for (int bunch = 1; bunch <= 10; ++bunch) {
    if (!o.cases.empty() && std::find(o.cases.begin(), o.cases.end(), bunch) == o.cases.end()) continue;
    if (std::optional<balance::CaseScene> scene = measureCase(content, bunch)) {
      scenes[bunch] = *scene;
    } else {
      std::fprintf(stderr, "case %d: no hiddenness measure in %s; the case is left out\n", bunch,
                   content.c_str());
    }
  }
  if (scenes.empty()) {
    std::fprintf(stderr, "no case to play\n");
    return 2;
  }

  std::vector<pid_t> workers;
  std::vector<int> pipes;
  for (int w = 0; w < o.jobs; ++w) {
    int fds[2];
    if (pipe(fds) != 0) return 3;
    // Empties the stdio buffers before the fork, so that pending text is not copied into the child
    // and printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return 3;
    if (child == 0) {
      close(fds[0]);
      // The child also inherited the read ends of the earlier workers' pipes, which are the
      // parent's business alone.
      for (int earlier : pipes) close(earlier);
      work(o, scenes, w, fds[1]);
    }
    // The parent must drop its write end, or read() would never report the end of the text. Doing
    // so before the next fork also keeps later workers from inheriting it.
    close(fds[1]);
    workers.push_back(child);
    pipes.push_back(fds[0]);
  }
  std::vector<Outcome> outcomes;
  bool failed = false;
  for (size_t w = 0; w < workers.size(); ++w) {
    std::string text;
    char buffer[4096];
    // Reads to the end before waiting: a worker with more text than the pipe holds blocks in
    // write() until it is read, and waiting first would hang both.
    for (ssize_t n; (n = read(pipes[w], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
    close(pipes[w]);
    int status = 0;
    waitpid(workers[w], &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "worker %zu failed\n", w);
      // The loop carries on, so that the remaining workers are still drained and reaped.
      failed = true;
    }
    std::istringstream in(text);
    for (Outcome oc; in >> oc.bunch >> oc.level >> oc.objects >> oc.clock >> oc.instant >> oc.finished >>
                     oc.seconds >> oc.stars;)
      outcomes.push_back(oc);
  }
  // One failed worker discards the whole report, since its share of the runs would be missing from
  // the quantiles.
  if (failed || outcomes.empty()) return 3;

  const std::vector<Row> rows = summarise(outcomes);
  std::fputs(o.json ? json(rows).c_str() : markdown(rows).c_str(), stdout);
  // Drawn after the table is written, so a failed picture does not cost the figures.
  if (!o.plot.empty() && !plot(rows, o.plot)) {
    std::fprintf(stderr, "the picture %s could not be drawn (gnuplot)\n", o.plot.c_str());
    return 3;
  }
  // Every unfair level is named on stderr before the status is returned, which keeps stdout to the
  // report itself.
  if (o.check) {
    bool fair = true;
    for (const Row& r : rows)
      if (!r.fair) {
        std::fprintf(stderr,
                     "case %d level %d (%s): the median player %s, more than %.0f %% of its %d s clock\n",
                     r.bunch, r.level, balance::modeName(r.level),
                     r.median ? ("needs " + number(r.median) + " s").c_str() : "does not finish",
                     100 * kFairShare, r.clock);
        fair = false;
      }
    if (!fair) return 1;
  }
  return 0;
}
