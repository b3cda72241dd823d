// The text and sound generators: broken sources are refused with a message naming the problem,
// and the same sources give the same bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Music.h"
#include "TextTables.h"

// Runs the two generators as child processes and judges them by exit status, logged output and the
// files they write, then calls the chord, note and tune parsers and the renderer directly. The
// process tests go through runTool, and each keeps its log and output in a Scratch directory that
// is deleted when it leaves scope. The byte comparisons take the files in QB_CONTENT_DIR as their
// reference, so the content must be built before these tests run.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// A status of -1 means the tool did not start or did not exit normally; otherwise it is the tool's
// exit code.
struct Result {
  int status = -1;
  std::string output;
};

// Blocks until the child ends. argv must not be empty, and its first entry must be a path, because
// posix_spawn does not search PATH. No shell is involved, so names with spaces stay one argument.
Result runTool(const std::vector<std::string>& argv, const fs::path& log) {
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the child's start; the cast only satisfies the
  // signature of posix_spawn.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the open of descriptor 1: actions run in order, and duplicating first would send
  // stderr to the parent's stdout instead of the log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  Result r;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // Read only after waitpid, when the log is complete. A log that cannot be read counts as empty
  // output.
  r.output = qb::text::readFile(log.string()).value_or("");
  return r;
}

// Owns one temporary directory. Don't copy an instance: both destructors would remove the same
// path.
class Scratch {
 public:
  Scratch() {
    // The process id separates test processes running side by side, the counter separates
    // instances within one process.
    path_ = fs::temp_directory_path() /
            ("qb_content_text_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
    // Process ids are reused, so a directory left by an interrupted run could bear the same name.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// A file that cannot be read is edited as empty text. Binary mode keeps line endings as they are.
void editFile(const fs::path& file, const std::function<std::string(std::string)>& edit) {
  std::string text = qb::text::readFile(file.string()).value_or("");
  // The file is truncated before edit runs, so edit has to work from its argument and not from the
  // file.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << edit(text);
}

// The leading newline ties the prefix to a line start, so the very first line of a text is never
// matched. Without a match the text comes back unchanged.
std::string removeLineStarting(std::string text, const std::string& prefix) {
  size_t at = text.find("\n" + prefix);
  // Keeps the newline before the line and erases the one after it. In "a\nTimer = x\nb", at is 1
  // and the next newline is at 11, so 10 characters go from index 2, leaving "a\nb". On a last
  // line without a newline the count is huge and erase stops at the end.
  if (at != std::string::npos) text.erase(at + 1, text.find('\n', at + 1) - at);
  return text;
}

std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TEST(TextGenerator, RegeneratesTheBuiltFilesByteForByte) {
  Scratch out;
  Result r = runTool(
      {QB_GEN_TEXT, "--source", std::string(QB_SOURCE_DIR) + "/content/text", "--out", out.path().string()},
      out.path() / "log");
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* file : {"MultiLanguage.plist", "LanguageName.plist"}) {
    auto built = qb::text::readFile(std::string(QB_CONTENT_DIR) + "/" + file);
    auto again = qb::text::readFile((out.path() / file).string());
    ASSERT_TRUE(built && again) << file;
    // Compared as a bool so that a mismatch does not print both whole files.
    EXPECT_TRUE(*built == *again) << file << " differs from the build's copy";
  }
}

TEST(TextGenerator, RefusesBrokenSourcesWithAClearMessage) {
  // file is relative to the text source directory, message is a part of the expected output, and
  // an empty edit means the file is deleted.
  struct Case {
    const char* what;
    const char* file;
    std::function<std::string(std::string)> edit;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a complete language lacks a key", "strings/de.txt",
       [](std::string t) { return removeLineStarting(t, "Timer = "); },
       "strings/de.txt: no text for key \"Timer\""},
      {"a key the game does not use", "strings/fr.txt", [](std::string t) { return t + "Tmier = Horloge\n"; },
       "key \"Tmier\" is not in keys.txt"},
      {"a key written twice", "strings/en.txt", [](std::string t) { return t + "Case = Case\n"; },
       "key \"Case\" defined twice"},
      {"a line without a text", "strings/it.txt", [](std::string t) { return t + "Caso\n"; },
       "expected \"key = text\""},
      {"a language row missing", "LANGUAGES.md",
       [](std::string t) { return removeLineStarting(t, "| 54 | zh |"); }, "the table lists 54"},
      {"ids out of order", "LANGUAGES.md",
       [](std::string t) { return replaceOnce(t, "| 7 | ca |", "| 8 | ca |"); }, "expected 7, found 8"},
      {"an unclear Complete cell", "LANGUAGES.md",
       [](std::string t) { return replaceOnce(t, "| Afrikaans | af | yes |", "| Afrikaans | af | maybe |"); },
       "must be yes or no"},
      {"a translation file that is missing", "strings/ko.txt", nullptr, "strings/ko.txt: cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir;
    // A fresh copy for each case keeps one case's damage out of the next and the real sources
    // untouched.
    fs::copy(std::string(QB_SOURCE_DIR) + "/content/text", dir.path() / "src", fs::copy_options::recursive);
    if (c.edit) {
      editFile(dir.path() / "src" / c.file, c.edit);
    } else {
      fs::remove(dir.path() / "src" / c.file);
    }
    Result r = runTool(
        {QB_GEN_TEXT, "--source", (dir.path() / "src").string(), "--out", (dir.path() / "out").string()},
        dir.path() / "log");
    EXPECT_NE(r.status, 0);
    // The status alone would also be nonzero if the tool failed to start; the message shows it met
    // this particular problem.
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "MultiLanguage.plist")) << "nothing is written on errors";
  }
}

// One file of each kind, made again from the same sources, is the same file.
TEST(SoundGenerator, SameSourcesGiveTheSameBytes) {
  for (const char* file : {"Coin collect.mp3", "FindNameHelp.mp3", "LEVEL SCREEN.mp3"}) {
    SCOPED_TRACE(file);
    Scratch dir;
    Result r = runTool(
        {QB_GEN_SOUND, "--out", (dir.path() / "out").string(), "--work", (dir.path() / "work").string(),
         "--tunes", std::string(QB_SOURCE_DIR) + "/content/sound/tunes", "--text",
         std::string(QB_SOURCE_DIR) + "/content/text", "--jobs", "1", "--only", file},
        dir.path() / "log");
    ASSERT_EQ(r.status, 0) << r.output;
    auto built = qb::text::readFile(std::string(QB_CONTENT_DIR) + "/" + file);
    auto again = qb::text::readFile((dir.path() / "out" / file).string());
    ASSERT_TRUE(built && again);
    EXPECT_TRUE(*built == *again);
  }
}

// Roots count semitones above C, intervals semitones above the root, which is itself left out. In
// A7b9 the root is 9 and the flat ninth is an octave plus one, 13.
TEST(TuneTables, ChordsAndNotesAreRead) {
  struct ChordCase {
    const char* symbol;
    int root;
    std::vector<int> intervals;
  };
  for (const ChordCase& c : std::vector<ChordCase>{{"Dm9", 2, {3, 7, 10, 14}},
                                                   {"Bbmaj7", 10, {4, 7, 11}},
                                                   {"A7b9", 9, {4, 7, 10, 13}},
                                                   {"C#m7b5", 1, {3, 6, 10}},
                                                   {"E", 4, {4, 7}}}) {
    qb::sound::Chord chord;
    ASSERT_TRUE(qb::sound::parseChord(c.symbol, chord)) << c.symbol;
    EXPECT_EQ(chord.root, c.root) << c.symbol;
    EXPECT_EQ(chord.intervals, c.intervals) << c.symbol;
  }
  qb::sound::Chord unused;
  for (const char* bad : {"", "H7", "Dm13", "dm"}) EXPECT_FALSE(qb::sound::parseChord(bad, unused)) << bad;

  // MIDI numbering: 12 * (octave + 1) plus the semitone, so F#3 is 48 + 6 = 54.
  EXPECT_EQ(qb::sound::parseNote("C4"), 60);
  EXPECT_EQ(qb::sound::parseNote("A4"), 69);
  EXPECT_EQ(qb::sound::parseNote("F#3"), 54);
  EXPECT_EQ(qb::sound::parseNote("Bb5"), 82);
  EXPECT_EQ(qb::sound::parseNote("C-1"), 0);
  // Failure is -1 because 0 is a valid note, C-1.
  for (const char* bad : {"C", "X4", "C44", "4C"}) EXPECT_EQ(qb::sound::parseNote(bad), -1) << bad;
}

TEST(TuneTables, BrokenTablesAreRefused) {
  // Valid by itself, so each body below supplies the problem. Its first case has 4 + 1 = 5 beats
  // in a bar.
  const std::string header = "file T.mp3\ntempo 120\nswing 0.6\n";
  struct Case {
    const char* what;
    std::string body;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a bar of five beats", "chords | Dm |\nmelody | D5 4 E5 1 |\n", "add up to 5.000000 beats"},
      {"an unknown chord", "chords | Dm | Xq |\nmelody | D5 4 | E5 4 |\n", "unknown chord \"Xq\""},
      {"fewer melody bars than chord bars", "chords | Dm | Gm |\nmelody | D5 4 |\n",
       "1 melody bars for 2 chord bars"},
      {"a note without a length", "chords | Dm |\nmelody | D5 2 E5 |\n", "must come in pairs"},
      {"a misspelt note", "chords | Dm |\nmelody | Q5 4 |\n", "\"Q5\" is not a note"},
      {"an unknown instrument", "lead kazoo\nchords | Dm |\nmelody | D5 4 |\n", "unknown lead \"kazoo\""},
      {"an unknown line", "tempi 90\nchords | Dm |\nmelody | D5 4 |\n", "unknown line \"tempi\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir;
    fs::path p = dir.path() / "tune.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // parseTune reads it.
    std::ofstream(p) << header << c.body;
    std::vector<std::string> errors;
    qb::sound::parseTune(p.string(), errors);
    ASSERT_FALSE(errors.empty());
    bool named = false;
    // One problem may yield several messages, so any of them may match.
    for (const std::string& e : errors) named = named || e.find(c.message) != std::string::npos;
    EXPECT_TRUE(named) << errors.front();
  }
}

// A note held over the end of the loop goes on sounding at its start, so the file loops without a
// drop-out.
TEST(TuneTables, TailsFoldBackOntoTheStartOfTheLoop) {
  Scratch dir;
  fs::path p = dir.path() / "tune.txt";
  // With comp, bass and drums off, the single C5 is the only source of sound. It starts on beat 7
  // of 8, at 0.5 s a beat.
  std::ofstream(p) << "file T.mp3\ntempo 120\nswing 0.5\nlead vibes\ncomp none\nbass none\ndrums none\n"
                   << "chords | C | C |\nmelody | r 4 | r 3 C5 1 |\n";
  std::vector<std::string> errors;
  qb::sound::Tune tune = qb::sound::parseTune(p.string(), errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  qb::sound::Stereo loop = qb::sound::renderTune(tune);
  ASSERT_EQ(loop.frames(), size_t(4 * qb::sound::kRate));  // two bars at 120 bpm
  // Sum of squares of the left channel over [from, to); the caller keeps to within the loop.
  auto energy = [&](size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to; ++i) e += double(loop.l[i]) * loop.l[i];
    return e;
  };
  size_t tenth = qb::sound::kRate / 10;
  // The first bar is a rest, so sound here can only come from the tail wrapped round from the end.
  EXPECT_GT(energy(0, tenth), 1.0) << "the last note rings on into the start";
  // The folded tail has died away well before the note itself starts at 3.5 s.
  EXPECT_LT(energy(3 * qb::sound::kRate, 3 * qb::sound::kRate + tenth), 1e-9)
      << "the rest before the note is silent";
}
