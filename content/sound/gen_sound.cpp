// Writes every sound file of the game as MP3: effects and music synthesised here and finished with
// sox, voices spoken by espeak-ng from the English texts, all encoded with lame.
//
//   qb_gen_sound --out <content folder> --work <scratch folder> --tunes <dir> --text <content/text>
//                [--jobs N] [--only <file name>] [--keep 1]
//
// The tools run with fixed argument vectors (no shell) and in repeatable mode (sox -R, no dither),
// so the same sources give the same bytes. Files are made in parallel, up to the core count.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Effects.h"
#include "Music.h"
#include "Synth.h"
#include "TextTables.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace qb::sound;

namespace {

std::mutex gReportMutex;

void report(const std::string& line) {
  std::lock_guard<std::mutex> lock(gReportMutex);
  std::fprintf(stderr, "qb_gen_sound: %s\n", line.c_str());
}

// Runs a tool with stdout and stderr going to `log`; true on exit status 0.
bool run(const std::vector<std::string>& argv, const std::string& log) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    report("cannot start " + argv[0] + " (" + std::strerror(rc) + "); scripts/setup installs it");
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string cmd;
    for (const std::string& a : argv) cmd += (cmd.empty() ? "" : " ") + a;
    std::string detail;
    if (auto text = qb::text::readFile(log)) detail = *text;
    report("failed: " + cmd + "\n" + detail);
    return false;
  }
  return true;
}

std::string slug(const std::string& file) {
  std::string s;
  for (char c : file) s += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return s;
}

struct Job {
  std::string file;  // final name in the content folder
  // Writes the source WAV for sox to `wav`; false on failure.
  std::function<bool(const std::string& wav, const std::string& scratch)> source;
  std::vector<std::string> sox;   // sox effects
  std::vector<std::string> lame;  // lame options
};

bool gKeep = false;  // --keep: leave the intermediate WAV files in the scratch folder

bool runJob(const Job& job, const fs::path& work, const fs::path& out) {
  std::string base = (work / slug(job.file)).string();
  std::string src = base + ".src.wav", wav = base + ".wav", mp3 = base + ".mp3", log = base + ".log";
  if (!job.source(src, base)) {
    report("cannot make the source of " + job.file);
    return false;
  }
  std::vector<std::string> sox = {"sox", "-R", "-D", "-V1", src, "-b", "16", wav};
  sox.insert(sox.end(), job.sox.begin(), job.sox.end());
  if (!run(sox, log)) return false;
  std::vector<std::string> lame = {"lame", "--quiet", "--noreplaygain"};
  lame.insert(lame.end(), job.lame.begin(), job.lame.end());
  lame.push_back(wav);
  lame.push_back(mp3);
  if (!run(lame, log)) return false;
  std::error_code ec;
  fs::rename(mp3, out / job.file, ec);
  if (ec) {
    report("cannot move " + job.file + " into " + out.string() + ": " + ec.message());
    return false;
  }
  if (!gKeep) {
    fs::remove(src, ec);
    fs::remove(wav, ec);
  }
  fs::remove(log, ec);
  return true;
}

// Splits a written-out effect chain into its arguments (words separated by spaces; no quoting).
std::vector<std::string> words(const std::string& chain) {
  std::vector<std::string> out;
  std::string w;
  for (char c : chain + " ") {
    if (c == ' ') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return out;
}

std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// Music: the loop is written twice so the reverb's tail from the end of the first pass is already
// sounding at the start of the second; the second pass is kept. The result loops without a seam.
Job musicJob(const Tune& tune) {
  size_t frames = static_cast<size_t>(tune.lengthSeconds() * kRate + 0.5);
  Job job;
  job.file = tune.file;
  job.source = [tune](const std::string& wav, const std::string&) {
    Stereo loop = renderTune(tune);
    std::vector<float> inter;
    inter.reserve(loop.frames() * 4);
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < loop.frames(); ++i) {
        inter.push_back(loop.l[i]);
        inter.push_back(loop.r[i]);
      }
    return writeWavFloat(wav, inter, 2);
  };
  std::string n = std::to_string(frames) + "s";
  job.sox =
      words("highpass 35 reverb 30 50 80 100 10 -4 trim " + n + " " + n + " gain -n " + fmt(tune.peakDb));
  job.lame = {"-V", "4"};
  return job;
}

Job effectJob(const EffectRecipe& r) {
  Job job;
  job.file = r.file;
  auto render = r.render;
  job.source = [render](const std::string& wav, const std::string&) {
    return writeWavFloat(wav, render(), 1);
  };
  job.sox = r.finish;
  for (const std::string& w : words("fade h 0 " + fmt(r.seconds) + " " + fmt(r.seconds / 4) + " gain -n -1"))
    job.sox.push_back(w);
  job.lame = {"-V", "4"};
  return job;
}

// Spoken texts: espeak-ng reads the text file; sox warms the voice up and gives it a small room.
Job voiceJob(const std::string& file, const std::string& text, const std::string& voice, int speed,
             int pitch) {
  Job job;
  job.file = file;
  job.source = [text, voice, speed, pitch](const std::string& wav, const std::string& base) {
    std::string txt = base + ".txt";
    std::FILE* f = std::fopen(txt.c_str(), "wb");
    if (!f) return false;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    bool ok = run({"espeak-ng", "-v", voice, "-s", std::to_string(speed), "-p", std::to_string(pitch), "-g",
                   "3", "-w", wav, "-f", txt},
                  base + ".espeak.log");
    std::error_code ec;
    fs::remove(txt, ec);
    if (ok) fs::remove(base + ".espeak.log", ec);
    return ok;
  };
  // Compression lifts the quiet syllables so the voice stays clear over the music.
  job.sox = words(
      "highpass 90 lowpass 7500 equalizer 2800 1q 2 equalizer 6500 1q -3 "
      "compand 0.002,0.1 6:-80,-80,-55,-20,-35,-10,-15,-6,0,-3 0 -90 0.005 "
      "reverb 15 50 25 pad 0.15 0.35 gain -n -3");
  job.lame = {"-V", "6"};
  return job;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, workDir, tunesDir, textDir, only;
  unsigned jobs = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--out")
      outDir = v;
    else if (a == "--work")
      workDir = v;
    else if (a == "--tunes")
      tunesDir = v;
    else if (a == "--text")
      textDir = v;
    else if (a == "--only")
      only = v;
    else if (a == "--keep")
      gKeep = v == "1";
    else if (a == "--jobs")
      jobs = static_cast<unsigned>(std::max(1, std::atoi(v.c_str())));
  }
  if (outDir.empty() || workDir.empty() || tunesDir.empty() || textDir.empty()) {
    std::fprintf(stderr,
                 "usage: qb_gen_sound --out DIR --work DIR --tunes DIR --text DIR [--jobs N] [--only FILE] "
                 "[--keep 1]\n");
    return 2;
  }

  std::vector<std::string> errors;
  std::vector<Job> all;
  std::vector<fs::path> tuneFiles;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(tunesDir, ec))
    if (e.path().extension() == ".txt") tuneFiles.push_back(e.path());
  if (ec) errors.push_back(tunesDir + ": cannot list the tunes (" + ec.message() + ")");
  std::sort(tuneFiles.begin(), tuneFiles.end());
  for (const fs::path& p : tuneFiles) {
    size_t before = errors.size();
    Tune t = parseTune(p.string(), errors);
    if (errors.size() == before) all.push_back(musicJob(t));
  }
  for (const EffectRecipe& r : effectRecipes()) all.push_back(effectJob(r));

  qb::text::Sources texts = qb::text::readSources(textDir, errors);
  const qb::text::Language english{13, "en", "English", "English", "en", true};
  // The help cards are read by a brisk female voice, the stories by the police officer.
  const struct {
    const char* file;
    const char* key;
  } help[] = {{"FindGlassHelp.mp3", "GridHelp"},
              {"FindNameHelp.mp3", "NameHelp"},
              {"FindNumberHelp.mp3", "NumberHelp"}};
  for (const auto& h : help) all.push_back(voiceJob(h.file, texts.text(english, h.key), "en-gb+f2", 150, 55));
  for (int c = 1; c <= 10; ++c)
    all.push_back(voiceJob("Story_" + std::to_string(c) + "_2.mp3",
                           texts.text(english, "Story" + std::to_string(c) + "End"), "en-gb-x-rp", 145, 38));

  if (!errors.empty()) {
    for (const std::string& e : errors) report(e);
    return 1;
  }
  if (!only.empty()) {
    std::erase_if(all, [&](const Job& j) { return j.file != only; });
    if (all.empty()) {
      report("no sound is called \"" + only + "\"");
      return 1;
    }
  }

  fs::create_directories(outDir, ec);
  fs::create_directories(workDir, ec);
  // The music jobs come first in the list, so the longest work starts first.
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < std::min<size_t>(jobs, all.size()); ++w)
    workers.emplace_back([&] {
      for (size_t i = next++; i < all.size(); i = next++)
        if (!runJob(all[i], workDir, outDir)) ok = false;
    });
  for (std::thread& t : workers) t.join();
  return ok ? 0 : 1;
}
