// Writes every picture, particle file and skeleton of the game into the content folder.
//   qb_picgen --out DIR --sheets DIR --node-modules DIR --source DIR [--only PREFIX] [--jobs N]

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Generator.h"
#include "base/Log.h"

namespace qb::gen {

// Runs the picture jobs on a pool of threads that share one Context, which holds the output
// folders, the loaded emoji, flags and tables, and the failure count. main fills the Context
// first, runs the first job list to its end, then the second, and writes the index of kDoubleDir
// last. The save methods raise failures instead of stopping the run, and main turns a count above
// zero into exit status 1.
void Context::save(art::Surface& s, const std::string& name) {
  if (!s.valid() || !s.savePng(outDir + "/" + name)) {
    lumen::logf(lumen::LogLevel::Error, "picgen: failed to write %s", name.c_str());
    ++failures;
  }
}

void Context::saveDouble(art::Surface& s, const std::string& name) {
  if (!s.valid() || !s.savePng(outDir + "/" + kDoubleDir + "/" + name)) {
    lumen::logf(lumen::LogLevel::Error, "picgen: failed to write %s/%s", kDoubleDir.c_str(), name.c_str());
    ++failures;
    return;
  }
  // Jobs on several threads append to this list, so it needs the lock. The PNG is written before
  // the lock is taken, so threads do not wait for each other's encoding, and a failed picture has
  // already returned and stays out of the index.
  std::lock_guard<std::mutex> lock(doubleMutex);
  doubles.push_back(name);
}

void Context::writeDoubleIndex() {
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> lock(doubleMutex);
    names = doubles;
  }
  // Threads finish in no fixed order, so sorting gives the same index from run to run. It also
  // puts equal names side by side, which std::unique needs to drop repeats.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::string list;
  for (const std::string& n : names) list += n + "\n";
  writeText(kDoubleDir + "/index.txt", list);
}

void Context::saveSheet(art::Surface& s, const std::string& name) {
  if (!s.valid() || !s.savePng(sheetsDir + "/" + name)) ++failures;
}

void Context::writeText(const std::string& name, const std::string& content) {
  std::string path = outDir + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // A failed open sets the stream's error state too, so this one test covers both the open and the
  // insertion.
  if (!out) {
    lumen::logf(lumen::LogLevel::Error, "picgen: cannot write %s", path.c_str());
    ++failures;
  }
}

// Falls back to a drawn brown disc when the name is unknown or its render is invalid. The caller
// can carry on with the picture, but the failure is counted, so the run still ends with status 1.
art::Surface Context::icon(const std::string& name, int size, bool prefer3d) {
  if (emoji.has(name)) {
    art::Surface s = emoji.render(name, size, prefer3d);
    if (s.valid()) return s;
  }
  lumen::logf(lumen::LogLevel::Error, "picgen: icon %s is not in the emoji set; drawing a plain token",
              name.c_str());
  ++failures;
  art::Surface s(size, size);
  cairo_t* cr = s.cr();
  art::ellipse(cr, size / 2.0, size / 2.0, size * 0.42, size * 0.42);
  art::fillRadial(cr, size * 0.4, size * 0.35, size * 0.5, art::hex(0xc9a36a), art::hex(0x6b4a22));
  s.finishDrawing();
  return s;
}

}  // namespace qb::gen

namespace {
void runAll(std::vector<qb::gen::Job>& jobs, qb::gen::Context& ctx, unsigned threads) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      // The atomic next++ gives each index to one thread only. With 3 jobs and 2 threads the
      // counter ends at 5, since each thread also draws one index past the end before it stops.
      for (size_t i; (i = next++) < jobs.size();) jobs[i](ctx);
    });
  // The threads hold references to next, jobs and ctx, so they must end before this returns. It
  // also means all jobs of one list are done when runAll comes back.
  for (auto& t : pool) t.join();
}
}  // namespace

int main(int argc, char** argv) {
  qb::gen::Context ctx;
  std::string nodeModules;
  // hardware_concurrency may return 0 when the count is unknown, and a pool of 0 threads would run
  // no job.
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--out")
      ctx.outDir = v;
    else if (k == "--sheets")
      ctx.sheetsDir = v;
    else if (k == "--node-modules")
      nodeModules = v;
    else if (k == "--source")
      ctx.sourceDir = v;
    else if (k == "--jobs")
      threads = static_cast<unsigned>(std::max(1, std::atoi(v.c_str())));
    else {
      lumen::logf(lumen::LogLevel::Error, "picgen: unknown option %s", k.c_str());
      return 2;
    }
  }
  if (ctx.outDir.empty() || nodeModules.empty() || ctx.sourceDir.empty()) {
    lumen::logf(lumen::LogLevel::Error,
                "usage: qb_picgen --out DIR --sheets DIR --node-modules DIR --source DIR");
    return 2;
  }
  if (ctx.sheetsDir.empty()) ctx.sheetsDir = ctx.outDir + "/../content-sheets";
  // Creates outDir as well, since it is the parent of this folder.
  std::filesystem::create_directories(ctx.outDir + "/" + qb::gen::kDoubleDir);
  std::filesystem::create_directories(ctx.sheetsDir);
  if (!ctx.emoji.load(nodeModules)) {
    lumen::logf(lumen::LogLevel::Error,
                "picgen: the emoji set is missing; run scripts/setup (npm ci in content/)");
    return 1;
  }
  if (!ctx.flags.load(nodeModules + "/@iconify-json/flag/icons.json")) {
    lumen::logf(lumen::LogLevel::Error,
                "picgen: the flag set is missing; run scripts/setup (npm ci in content/)");
    return 1;
  }
  ctx.tables.load(ctx.sourceDir, ctx.outDir);

  std::vector<qb::gen::Job> jobs;
  qb::gen::addSceneJobs(jobs);
  qb::gen::addObjectJobs(jobs);
  qb::gen::addUiJobs(jobs);
  qb::gen::addScreenJobs(jobs);
  qb::gen::addFlagJobs(jobs);
  qb::gen::addAmbientJobs(jobs);
  qb::gen::addParticleJobs(jobs);
  qb::gen::addSkeletonJobs(jobs);
  runAll(jobs, ctx, threads);
  std::vector<qb::gen::Job> second;
  qb::gen::addSecondPhaseJobs(second);
  // Starts only after the first list has been joined, so these jobs can rely on its files being
  // finished.
  runAll(second, ctx, threads);
  // Must follow both runs, because either may add names to the list.
  ctx.writeDoubleIndex();
  if (ctx.failures > 0) {
    lumen::logf(lumen::LogLevel::Error, "picgen: %d pictures failed", ctx.failures.load());
    return 1;
  }
  return 0;
}
