// qb_gen_data: writes the game's data files into the content folder.
//
//   qb_gen_data plists --tables DIR --out DIR
//       Config.plist and ObjectPosition.plist from the tables in DIR (cases, objects, keep-out boxes).
//   qb_gen_data fonts --out DIR [--font-root /usr/share/fonts] [--doc-root /usr/share/doc]
//       the game's fonts under the names it asks for, the fallback faces, fonts.plist and the licences.
//   qb_gen_data cjk-text --out FILE INPUT...
//       the CJK characters used by the INPUT files (UTF-8), for subsetting the CJK face.
//
// A file is rewritten only when its bytes change, so later steps see no change when there is none.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CaseWords.h"
#include "DataTables.h"
#include "Placement.h"
#include "base/Utf8.h"
#include "data/PropertyList.h"

namespace fs = std::filesystem;
using lumen::PlistValue;

namespace {

// Returns true both when the file was written and when it already held these bytes; in the second
// case it is not touched and keeps its time stamp. The folder must exist, so the callers create it
// first.
bool writeIfChanged(const fs::path& path, const std::string& bytes) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == bytes) return true;
    }
  }
  fs::path tmp = path;
  // Appends to the name, giving 'Config.plist.tmp' beside the target. Staying in the same folder
  // keeps the rename on one file system, and the old file remains in place until the new one
  // replaces it.
  tmp += ".tmp";
  {
    // The block closes the stream before the rename. A file that could not be opened is caught by
    // the same test, since writing to a failed stream fails too.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
      std::fprintf(stderr, "qb_gen_data: cannot write %s\n", tmp.c_str());
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    std::fprintf(stderr, "qb_gen_data: cannot rename %s: %s\n", tmp.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

// On failure bytes keeps its old content. An empty file counts as read and gives an empty string.
bool readFile(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

// Returns the word after the first occurrence of name. A name that is the last word has no value
// and gives the fallback, so a trailing '--out' is reported by the modes as missing.
std::string arg(const std::vector<std::string>& args, const std::string& name,
                const std::string& fallback = {}) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) return args[i + 1];
  return fallback;
}

// Positions print with one decimal at most (they lie on a half-point grid).
PlistValue real(float v) {
  // Doubling, rounding and halving snaps to the nearest half: 310.26 becomes 620.52, then 621,
  // then 310.5.
  return PlistValue::makeReal(std::round(static_cast<double>(v) * 2) / 2);
}

// ---- Config.plist ----------------------------------------------------------------------------

// Level clocks in seconds. Level 1 classic, 2 grid, 3 find-by-name, 4 find-by-number, 5 single object.
// Fifteen objects take a careful first-time player about two minutes; the grid's spotlight slows the
// search, the name and number levels ask for fewer targets. Later cases are a little tighter.
int levelClock(int bunch, int level) {
  // Case 6 falls in the middle group, so its level 1 gets 180 - 5 = 175 seconds.
  const int tighter = bunch <= 4 ? 0 : (bunch <= 7 ? 5 : 10);
  switch (level) {
    case 1:
      return 180 - tighter;
    case 2:
      return 210 - tighter;
    case 3: {
      const casewords::CaseName* name = casewords::nameOfCase(bunch);
      // Six seconds per letter on top of a minute: a nine-letter name in case 6 gives 60 + 54 - 5
      // = 109. A case without a name is timed as if it had ten letters.
      return 60 + 6 * (name ? name->length() : 10) - tighter;
    }
    case 4:
      return 120 - tighter;
    default:
      return 180 - tighter;
  }
}

// Also the size of the button arrays in buildConfig: raising it without adding coordinates there
// leaves the new buttons at 0, 0, and levelClock gives the new levels its default time.
constexpr int kLevelsPerCase = 5;
constexpr int kPowers = 6;
constexpr int kStartingPowerStock = 3;
// Highest reward first. buildConfig relies on that when it takes entry 0 for the most a level can
// pay.
constexpr int kCustomerCoins[3] = {45, 30, 15};

// Builds the tree from the inside out: each dictionary is filled completely and then moved into
// its parent, so nothing may be added to it after its set call. Apart from the case count, the
// values come from the constants here and from the case words, not from the text tables.
PlistValue buildConfig(int caseCount) {
  PlistValue root = PlistValue::makeDict();
  PlistValue bunches = PlistValue::makeDict();
  for (int b = 1; b <= caseCount; ++b) {
    PlistValue levels = PlistValue::makeDict();
    for (int l = 1; l <= kLevelsPerCase; ++l) {
      const casewords::CaseName* name = casewords::nameOfCase(b);
      // Level 3 has one target per letter and level 4 one per digit; the others count 15. A
      // nine-letter name therefore pays at most 9 * 45 = 405 and a level of fifteen 675. The 15 is
      // not read from objects.txt, so a change in the number of objects has to be made here as
      // well.
      const int targets = l == 3 ? (name ? name->length() : 0) : (l == 4 ? casewords::kNumberDigits : 15);
      PlistValue level = PlistValue::makeDict();
      level.set("Timer_Value_In_Seconds", PlistValue::makeInteger(levelClock(b, l)));
      level.set("Is_Level_With_Timer", PlistValue::makeBool(true));
      // The most a level can pay: every target found at the highest reward.
      level.set("Level_Coin_Value", PlistValue::makeInteger(targets * kCustomerCoins[0]));
      levels.set("Level" + std::to_string(l), std::move(level));
    }
    bunches.set("Bunch" + std::to_string(b), std::move(levels));
  }
  root.set("Bunch_Detail", std::move(bunches));
  // Counts the levels of all cases together, not those of one case.
  root.set("No_Of_Level", PlistValue::makeInteger(caseCount * kLevelsPerCase));

  PlistValue powers = PlistValue::makeDict();
  for (int i = 1; i <= kPowers; ++i)
    powers.set("Power" + std::to_string(i), PlistValue::makeInteger(kStartingPowerStock));
  root.set("Default_Power_Details", std::move(powers));

  PlistValue coins = PlistValue::makeDict();
  for (int k = 1; k <= 3; ++k) coins.set(std::to_string(k), PlistValue::makeInteger(kCustomerCoins[k - 1]));
  root.set("Coin_Value_Of_Customer", std::move(coins));

  // Level buttons on the sub-level panel (centred on the window): three on the upper row, two centred
  // below them, in reading order.
  constexpr float kButtonX[kLevelsPerCase] = {292, 512, 732, 402, 622};
  // Y grows upwards, so 468 is the upper row. The columns are 220 apart, and the lower pair at 402
  // and 622 sits halfway between them, which keeps both rows centred on x = 512.
  constexpr float kButtonY[kLevelsPerCase] = {468, 468, 468, 268, 268};
  PlistValue xs = PlistValue::makeDict(), ys = PlistValue::makeDict();
  for (int l = 1; l <= kLevelsPerCase; ++l) {
    xs.set(std::to_string(l), real(kButtonX[l - 1]));
    ys.set(std::to_string(l), real(kButtonY[l - 1]));
  }
  PlistValue sub = PlistValue::makeDict();
  sub.set("PositionX", std::move(xs));
  sub.set("PositionY", std::move(ys));
  root.set("SubLevelPosition", std::move(sub));
  root.set("ViewScrollable", PlistValue::makeBool(true));
  return root;
}

// ---- ObjectPosition.plist --------------------------------------------------------------------

PlistValue positionsOf(const std::vector<qbdata::Box>& boxes) {
  // Keys count from 1 while the vector counts from 0, matching CaseLayout, where object n is at
  // index n - 1. An empty list, such as the letters of a case without a name, gives two empty
  // dictionaries.
  PlistValue xs = PlistValue::makeDict(), ys = PlistValue::makeDict();
  for (size_t i = 0; i < boxes.size(); ++i) {
    xs.set(std::to_string(i + 1), real(boxes[i].x));
    ys.set(std::to_string(i + 1), real(boxes[i].y));
  }
  PlistValue bunch = PlistValue::makeDict();
  bunch.set("PositionX", std::move(xs));
  bunch.set("PositionY", std::move(ys));
  return bunch;
}

// Loads the tables, lays out each case and writes both files only after every layout has
// succeeded, so a scene that is too full leaves the existing files alone. Returns 2 for wrong
// usage and 1 for any other failure.
int runPlists(const std::vector<std::string>& args) {
  const std::string tablesDir = arg(args, "--tables");
  const fs::path out = arg(args, "--out");
  if (tablesDir.empty() || out.empty()) {
    std::fprintf(stderr, "qb_gen_data plists: --tables DIR and --out DIR are required\n");
    return 2;
  }
  std::string error;
  auto tables = qbdata::loadTables(tablesDir, &error);
  if (!tables) {
    std::fprintf(stderr, "qb_gen_data: %s\n", error.c_str());
    return 1;
  }
  const int caseCount = static_cast<int>(tables->cases.size());
  // The case words are compiled in for a fixed number of cases, while cases.txt can be edited
  // freely. The two must agree before names and numbers are looked up by case number.
  if (caseCount != casewords::kCaseCount) {
    std::fprintf(stderr, "qb_gen_data: cases.txt lists %d cases, the game has %d\n", caseCount,
                 casewords::kCaseCount);
    return 1;
  }

  PlistValue simple = PlistValue::makeDict(), byName = PlistValue::makeDict(),
             byNumber = PlistValue::makeDict();
  for (int b = 1; b <= caseCount; ++b) {
    qbdata::CaseLayout layout;
    if (!qbdata::layOutCase(*tables, b, layout, &error)) {
      std::fprintf(stderr, "qb_gen_data: %s\n", error.c_str());
      return 1;
    }
    const std::string key = "Bunch" + std::to_string(b);
    // The three dictionaries share the case key but hold different targets: objects, letters of
    // the name, and digits of the number.
    simple.set(key, positionsOf(layout.objects));
    byName.set(key, positionsOf(layout.letters));
    byNumber.set(key, positionsOf(layout.digits));
  }
  PlistValue positions = PlistValue::makeDict();
  positions.set("SimpleHiddenObject", std::move(simple));
  positions.set("FindByName", std::move(byName));
  positions.set("FindByNumber", std::move(byNumber));

  fs::create_directories(out);
  // ObjectPosition.plist is attempted only if Config.plist succeeded. An unchanged file counts as
  // success.
  return writeIfChanged(out / "Config.plist", buildConfig(caseCount).toXml()) &&
                 writeIfChanged(out / "ObjectPosition.plist", positions.toXml())
             ? 0
             : 1;
}

// ---- Fonts -----------------------------------------------------------------------------------

struct FontCopy {
  const char* name;     // file name in the content folder
  const char* source;   // path under the font root
  const char* package;  // Debian package that ships it (for its licence notice)
};

// The faces the game asks for by name.
constexpr FontCopy kGameFonts[] = {
    {"AardvarkBold.ttf", "truetype/comfortaa/Comfortaa-Bold.ttf", "fonts-comfortaa"},
    {"CF Rock Age.ttf", "opentype/bebas-neue/BebasNeue-Bold.otf", "fonts-bebas-neue"},
    {"Arial.ttf", "truetype/liberation2/LiberationSans-Regular.ttf", "fonts-liberation2"},
    {"Arial Bold.ttf", "truetype/liberation2/LiberationSans-Bold.ttf", "fonts-liberation2"},
};

// One entry of the fallback list. The ranges are inclusive hexadecimal code points written as
// 'first-last'; this tool does not parse them but passes them on as text to fonts.plist.
struct Fallback {
  const char* name;
  const char* regular;  // file names in the content folder (copied from truetype/noto/ unless subset)
  const char* bold;
  bool subset;  // written by the CJK subsetting step, not copied here
  std::vector<const char*> scripts;
  std::vector<const char*> ranges;
};

// In the order a label tries them after its own face.
const std::vector<Fallback>& fallbacks() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. runFonts writes the entries in this order, which makes the order part of the data.
  static const std::vector<Fallback> list = {
      {"Noto Sans",
       "NotoSans-Regular.ttf",
       "NotoSans-Bold.ttf",
       false,
       {"Latin", "Greek", "Cyrillic"},
       {"0020-024F", "0300-036F", "0370-03FF", "0400-052F", "1E00-1EFF", "2000-206F", "20A0-20CF"}},
      {"Noto Sans Arabic",
       "NotoSansArabic-Regular.ttf",
       "NotoSansArabic-Bold.ttf",
       false,
       {"Arabic"},
       {"0600-06FF", "0750-077F", "08A0-08FF", "FB50-FDFF", "FE70-FEFF"}},
      {"Noto Sans Hebrew",
       "NotoSansHebrew-Regular.ttf",
       "NotoSansHebrew-Bold.ttf",
       false,
       {"Hebrew"},
       {"0590-05FF", "FB1D-FB4F"}},
      {"Noto Sans Devanagari",
       "NotoSansDevanagari-Regular.ttf",
       "NotoSansDevanagari-Bold.ttf",
       false,
       {"Devanagari"},
       {"0900-097F", "A8E0-A8FF"}},
      {"Noto Sans Bengali",
       "NotoSansBengali-Regular.ttf",
       "NotoSansBengali-Bold.ttf",
       false,
       {"Bengali"},
       {"0980-09FF"}},
      {"Noto Sans Gurmukhi",
       "NotoSansGurmukhi-Regular.ttf",
       "NotoSansGurmukhi-Bold.ttf",
       false,
       {"Gurmukhi"},
       {"0A00-0A7F"}},
      {"Noto Sans Tamil",
       "NotoSansTamil-Regular.ttf",
       "NotoSansTamil-Bold.ttf",
       false,
       {"Tamil"},
       {"0B80-0BFF"}},
      {"Noto Sans Telugu",
       "NotoSansTelugu-Regular.ttf",
       "NotoSansTelugu-Bold.ttf",
       false,
       {"Telugu"},
       {"0C00-0C7F"}},
      {"Noto Sans Kannada",
       "NotoSansKannada-Regular.ttf",
       "NotoSansKannada-Bold.ttf",
       false,
       {"Kannada"},
       {"0C80-0CFF"}},
      {"Noto Sans Thai", "NotoSansThai-Regular.ttf", "NotoSansThai-Bold.ttf", false, {"Thai"}, {"0E00-0E7F"}},
      {"Noto Sans Georgian",
       "NotoSansGeorgian-Regular.ttf",
       "NotoSansGeorgian-Bold.ttf",
       false,
       {"Georgian"},
       {"10A0-10FF", "1C90-1CBF", "2D00-2D2F"}},
      {"Noto Sans Armenian",
       "NotoSansArmenian-Regular.ttf",
       "NotoSansArmenian-Bold.ttf",
       false,
       {"Armenian"},
       {"0530-058F", "FB13-FB17"}},
      {"Noto Sans CJK JP (subset)",
       "NotoSansCJK-Regular-Subset.otf",
       "NotoSansCJK-Bold-Subset.otf",
       true,
       {"Han", "Hiragana", "Katakana", "Hangul"},
       {"1100-11FF", "2E80-2FDF", "3000-303F", "3040-309F", "30A0-30FF", "3130-318F", "31F0-31FF",
        "3400-4DBF", "4E00-9FFF", "AC00-D7AF", "F900-FAFF", "FF00-FFEF"}},
  };
  return list;
}

PlistValue stringArray(const std::vector<const char*>& items) {
  PlistValue a = PlistValue::makeArray();
  for (const char* s : items) a.push(PlistValue::makeString(s));
  return a;
}

// Does not stop at a missing font or licence notice: it counts them, so one run names everything
// there is to install, and returns 1 at the end. fonts.plist is written even then and lists the
// missing faces too.
int runFonts(const std::vector<std::string>& args) {
  const fs::path out = arg(args, "--out");
  const fs::path fontRoot = arg(args, "--font-root", "/usr/share/fonts");
  const fs::path docRoot = arg(args, "--doc-root", "/usr/share/doc");
  if (out.empty()) {
    std::fprintf(stderr, "qb_gen_data fonts: --out DIR is required\n");
    return 2;
  }
  fs::create_directories(out);
  int missing = 0;
  std::set<std::string> packages;
  auto copy = [&](const std::string& name, const fs::path& source, const char* package) {
    std::string bytes;
    if (!readFile(fontRoot / source, bytes)) {
      std::fprintf(stderr, "qb_gen_data: font %s missing (install the Debian package %s)\n",
                   (fontRoot / source).c_str(), package);
      ++missing;
      return false;
    }
    // Reached only when the font was read, so a missing font adds no package. The set drops
    // repeats: the two Liberation faces lead to one notice.
    packages.insert(package);
    return writeIfChanged(out / name, bytes);
  };

  PlistValue faces = PlistValue::makeDict();
  for (const FontCopy& f : kGameFonts) {
    copy(f.name, f.source, f.package);
    std::string game = f.name;
    // Cuts the last four characters, so 'CF Rock Age.ttf' is entered as 'CF Rock Age'. A new game
    // font needs an extension of that length, or its key comes out wrong.
    if (game != "AardvarkBold.ttf") game = game.substr(0, game.size() - 4);  // asked for without extension
    faces.set(game, PlistValue::makeString(f.name));
  }

  PlistValue list = PlistValue::makeArray();
  for (const Fallback& fb : fallbacks()) {
    // Subset faces are not looked for here, but their package is still noted, because the subset
    // is shipped and needs its licence notice.
    if (fb.subset) {
      packages.insert("fonts-noto-cjk");
    } else {
      copy(fb.regular, fs::path("truetype/noto") / fb.regular, "fonts-noto-core");
      copy(fb.bold, fs::path("truetype/noto") / fb.bold, "fonts-noto-core");
    }
    PlistValue entry = PlistValue::makeDict();
    entry.set("Name", PlistValue::makeString(fb.name));
    entry.set("Regular", PlistValue::makeString(fb.regular));
    entry.set("Bold", PlistValue::makeString(fb.bold));
    entry.set("Scripts", stringArray(fb.scripts));
    entry.set("Ranges", stringArray(fb.ranges));
    list.push(std::move(entry));
  }
  PlistValue root = PlistValue::makeDict();
  root.set("Faces", std::move(faces));
  root.set("Fallbacks", std::move(list));
  bool ok = writeIfChanged(out / "fonts.plist", root.toXml());

  // The licence notices of every font package shipped, as Debian records them.
  std::string notices =
      "Fonts of this game and their licences.\n"
      "AardvarkBold.ttf is Comfortaa Bold; \"CF Rock Age.ttf\" is Bebas Neue Bold; \"Arial.ttf\" and\n"
      "\"Arial Bold.ttf\" are Liberation Sans Regular and Bold; the fallback faces are Noto Sans families.\n"
      "The CJK faces are subsets of Noto Sans CJK JP.\n";
  // The set is walked in sorted order, so the same packages give the same text, and writeIfChanged
  // can leave the file alone.
  for (const std::string& p : packages) {
    std::string text;
    if (!readFile(docRoot / p / "copyright", text)) {
      std::fprintf(stderr, "qb_gen_data: no licence notice for %s under %s\n", p.c_str(), docRoot.c_str());
      ++missing;
      continue;
    }
    notices += "\n==== " + p + " ====\n\n" + text;
  }
  // The write comes before '&& ok' on purpose: the other way round, a failed fonts.plist would
  // skip the licence file.
  ok = writeIfChanged(out / "FontLicenses.txt", notices) && ok;
  return ok && missing == 0 ? 0 : 1;
}

// ---- CJK characters --------------------------------------------------------------------------

bool isCjk(char32_t c) {
  // Has to cover the ranges listed for the CJK entry in fallbacks(); a character listed there but
  // refused here would be absent from the subset unless runCjkText always adds it. U+3042 lies in
  // 3000..31FF and is kept, while U+00E9 is refused and belongs to the Latin face.
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x31FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

int runCjkText(const std::vector<std::string>& args) {
  const fs::path out = arg(args, "--out");
  if (out.empty()) {
    std::fprintf(stderr, "qb_gen_data cjk-text: --out FILE is required\n");
    return 2;
  }
  // Digits, Latin letters and the CJK punctuation are always kept: numbers and codes appear inside
  // CJK texts, and a subset without them would fall back mid-word.
  std::set<char32_t> chars;
  // Stops at 0x7E, which leaves out the control character 0x7F. The third loop adds the full-width
  // forms of the printable ASCII characters after the space.
  for (char32_t c = 0x20; c < 0x7F; ++c) chars.insert(c);
  for (char32_t c = 0x3000; c <= 0x303F; ++c) chars.insert(c);
  for (char32_t c = 0xFF01; c <= 0xFF5E; ++c) chars.insert(c);
  // Starts at 1 because args[0] is the mode. '--out' is skipped together with its value, so the
  // output file is not read as an input; every other word is taken as an input path.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--out") {
      ++i;
      continue;
    }
    std::string text;
    if (!readFile(args[i], text)) {
      // A missing input is only reported and does not change the exit code, so this step can run
      // before all texts exist.
      std::fprintf(stderr, "qb_gen_data: %s not found yet; the CJK face keeps only the basic set\n",
                   args[i].c_str());
      continue;
    }
    for (char32_t c : lumen::decodeUtf8(text))
      if (isCjk(c)) chars.insert(c);
  }
  // The set yields each character once in code point order, so the result depends neither on the
  // order of the inputs nor on how often a character occurs.
  std::string utf8;
  for (char32_t c : chars) lumen::appendUtf8(utf8, c);
  fs::create_directories(out.parent_path());
  return writeIfChanged(out, utf8) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Drops the program name, which puts the mode at index 0 and the options after it.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fprintf(stderr, "usage: qb_gen_data plists|fonts|cjk-text ...\n");
    return 2;
  }
  const std::string mode = args[0];
  // The exit code of the mode becomes that of the program: 0 for success, 1 for a failed run, 2
  // for wrong usage, as for the unknown mode below.
  if (mode == "plists") return runPlists(args);
  if (mode == "fonts") return runFonts(args);
  if (mode == "cjk-text") return runCjkText(args);
  std::fprintf(stderr, "qb_gen_data: unknown mode '%s'\n", mode.c_str());
  return 2;
}
