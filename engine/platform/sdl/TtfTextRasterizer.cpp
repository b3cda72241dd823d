/*
 * Turns a styled string into a white RGBA bitmap with SDL_ttf, or just measures it. Both public
 * paths run layout(), which picks the usable faces, cuts the text into paragraphs, words and runs
 * of one face and script, wraps them into lines, puts each line in visual order and may retry at a
 * smaller size until a given height holds the text. measure() keeps only the box of that result;
 * rasterize() draws its runs. Opened fonts are shared between runs and carry direction and script
 * as state, so these are set again before a run is measured or drawn. The fonts manifest is read
 * once, on first need.
 */
#include "platform/sdl/TtfTextRasterizer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "base/Log.h"
#include "base/Utf8.h"
#include "data/FileUtils.h"
#include "data/PropertyList.h"

namespace lumen {

namespace {

// ---------------------------------------------------------------------------------------------
// Characters

struct ScriptInfo {
  const char* tag;  // ISO 15924; null for characters shared by all scripts
  bool rtl;
};

// Both ends are inclusive.
struct ScriptRange {
  char32_t first, last;
  ScriptInfo info;
};

// The ranges do not overlap, so the first match is the only one. ASCII digits and punctuation are
// left out on purpose of the lookup: they come back without a tag and adopt the script of their
// neighbours in makeWord().
constexpr ScriptRange kScripts[] = {
    {0x0041, 0x005A, {"Latn", false}}, {0x0061, 0x007A, {"Latn", false}}, {0x00C0, 0x024F, {"Latn", false}},
    {0x0370, 0x03FF, {"Grek", false}}, {0x0400, 0x052F, {"Cyrl", false}}, {0x0530, 0x058F, {"Armn", false}},
    {0x0590, 0x05FF, {"Hebr", true}},  {0x0600, 0x06FF, {"Arab", true}},  {0x0700, 0x074F, {"Syrc", true}},
    {0x0750, 0x077F, {"Arab", true}},  {0x0780, 0x07BF, {"Thaa", true}},  {0x08A0, 0x08FF, {"Arab", true}},
    {0x0900, 0x097F, {"Deva", false}}, {0x0980, 0x09FF, {"Beng", false}}, {0x0A00, 0x0A7F, {"Guru", false}},
    {0x0A80, 0x0AFF, {"Gujr", false}}, {0x0B00, 0x0B7F, {"Orya", false}}, {0x0B80, 0x0BFF, {"Taml", false}},
    {0x0C00, 0x0C7F, {"Telu", false}}, {0x0C80, 0x0CFF, {"Knda", false}}, {0x0D00, 0x0D7F, {"Mlym", false}},
    {0x0D80, 0x0DFF, {"Sinh", false}}, {0x0E00, 0x0E7F, {"Thai", false}}, {0x0E80, 0x0EFF, {"Laoo", false}},
    {0x1000, 0x109F, {"Mymr", false}}, {0x10A0, 0x10FF, {"Geor", false}}, {0x1100, 0x11FF, {"Hang", false}},
    {0x1200, 0x139F, {"Ethi", false}}, {0x1780, 0x17FF, {"Khmr", false}}, {0x1E00, 0x1EFF, {"Latn", false}},
    {0x1F00, 0x1FFF, {"Grek", false}}, {0x3040, 0x309F, {"Hira", false}}, {0x30A0, 0x30FF, {"Kana", false}},
    {0x3130, 0x318F, {"Hang", false}}, {0x3400, 0x4DBF, {"Hani", false}}, {0x4E00, 0x9FFF, {"Hani", false}},
    {0xAC00, 0xD7AF, {"Hang", false}}, {0xF900, 0xFAFF, {"Hani", false}}, {0xFB1D, 0xFB4F, {"Hebr", true}},
    {0xFB50, 0xFDFF, {"Arab", true}},  {0xFE70, 0xFEFF, {"Arab", true}},  {0x20000, 0x2FFFF, {"Hani", false}},
};

// A plain linear search, called for each character of a word and again while a stretch is being
// extended.
ScriptInfo scriptOf(char32_t cp) {
  for (const auto& range : kScripts)
    if (cp >= range.first && cp <= range.last) return range.info;
  // A null tag marks a character that decides neither script nor direction.
  return {nullptr, false};
}

// These characters never reach a run: layout() ends the word at them and turns them into the gap
// after it.
bool isSpace(char32_t cp) {
  return cp == ' ' || cp == '\t' || cp == 0x00A0 || cp == 0x3000;
}

// Characters after which a line may break even without a space (CJK writing).
bool breaksAfter(char32_t cp) {
  // Hangul syllables are absent, so Korean text wraps at its spaces only.
  return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Marks that belong to the character before them; a long word is never broken before one.
bool isCombining(char32_t cp) {
  // Also covers the variation selectors and the zero-width joiner and non-joiner, which change how
  // their neighbours are shaped. makeWord() uses the same test to keep a mark in the stretch and
  // face of its base character.
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0591 && cp <= 0x05C7) || (cp >= 0x0610 && cp <= 0x061A) ||
         (cp >= 0x064B && cp <= 0x065F) || (cp >= 0x0900 && cp <= 0x0DFF && !scriptOf(cp).tag) ||
         (cp >= 0x093A && cp <= 0x094F) || (cp >= 0x0E31 && cp <= 0x0E3A) || (cp >= 0x0E47 && cp <= 0x0E4E) ||
         (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x200C || cp == 0x200D;
}

// Indic vowel signs and viramas sit inside the script ranges; treat the whole block after a
// consonant as part of its cluster when breaking long words.
bool isIndicSign(char32_t cp) {
  // The check must come before the subtraction, which would wrap round for a smaller code point.
  if (cp < 0x0900 || cp > 0x0DFF) return false;
  // The blocks from Devanagari to Sinhala are 0x80 wide and mostly share one arrangement, so the
  // offset within a block is enough. U+0BBE gives 0x2BE & 0x7F = 0x3E, a sign; U+0B95 gives 0x15,
  // a letter.
  unsigned offset = (cp - 0x0900) & 0x7F;
  return offset <= 0x03 || (offset >= 0x3A && offset <= 0x57) || (offset >= 0x62 && offset <= 0x63);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layout

struct TtfTextRasterizer::Layout {
  // The unit that is measured and drawn in one SDL_ttf call: one face, one script, one direction.
  // Its text stays in logical order; the shaper handles right-to-left.
  struct Run {
    std::string utf8;
    // Index into Layout::faces, not into the fallback list.
    int face = 0;
    const char* script = nullptr;
    bool rtl = false;
    int width = 0;
  };
  // The unit of wrapping and reordering. It has no runs when it stands for spaces at the start of
  // a paragraph, and then only its gap matters.
  struct Word {
    std::vector<Run> runs;
    int width = 0;
    int gap = 0;  // width of the spaces after the word
    bool rtl = false;
    bool strong = false;  // has letters that decide a direction
    size_t logical = 0;   // position in the text, before reordering
  };
  // Its width leaves out the gap after the last word, so trailing spaces do not shift centred or
  // right-aligned text.
  struct Line {
    std::vector<Word> words;  // visual order once laid out
    int width = 0;
    bool rtl = false;
  };
  // Never empty after a successful layout(). Index 0 sets the basic line metrics; it is the
  // label's own face, or the first usable fallback when that one cannot be opened.
  std::vector<Face> faces;
  std::vector<Line> lines;
  // One height for all lines, already grown to hold the fallback glyphs in use.
  int lineHeight = 0;
  // Distance from the top of a line to the baseline that all its faces share.
  int ascent = 0;
  // Extent of the text itself; the box below is the requested size where one was given, and
  // otherwise equals this.
  int textWidth = 0;
  int textHeight = 0;
  int boxWidth = 0;
  int boxHeight = 0;
};

namespace {

using Layout = TtfTextRasterizer::Layout;

// Why an sfnt (TrueType/OpenType) file is unusable although it may still open: a table that ends
// beyond the end of the file (a file cut short). Empty when the table directory fits; collections
// and other formats are left to the font library.
std::string sfntDamage(const std::string& path) {
  // Opened at its end so that tellg() gives the file size. A file that cannot be opened is not
  // reported here; open() gets that error from TTF_OpenFont.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const uint64_t fileSize = static_cast<uint64_t>(in.tellg());
  // Returns fewer bytes than asked for at the end of the file; the callers compare sizes to notice
  // it.
  auto read = [&](size_t at, size_t count) {
    std::string bytes(count, '\0');
    in.seekg(static_cast<std::streamoff>(at));
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  };
  const std::string head = read(0, 12);
  if (head.size() < 12) return {};
  // sfnt numbers are big-endian, so they are put together byte by byte. The casts keep bytes above
  // 0x7F from being sign-extended.
  auto u16 = [](const std::string& b, size_t at) {
    return static_cast<uint32_t>((static_cast<unsigned char>(b[at]) << 8) |
                                 static_cast<unsigned char>(b[at + 1]));
  };
  auto u32 = [&](const std::string& b, size_t at) { return (u16(b, at) << 16) | u16(b, at + 2); };
  const uint32_t version = u32(head, 0);
  if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
    return {};
  // The table count sits at byte 4. The 16-byte entries follow the 12-byte header, with the tag at
  // 0, the offset at 8 and the length at 12.
  const size_t tables = u16(head, 4);
  const std::string directory = read(12, tables * 16);
  if (directory.size() < tables * 16) return "its table directory is cut short";
  for (size_t i = 0; i < tables; ++i) {
    // Added in 64 bits, since two 32-bit values could wrap to a small sum and pass the test.
    // Offset 4096 and length 512 end at 4608, which a file of 4100 bytes cannot hold.
    const uint64_t end = static_cast<uint64_t>(u32(directory, i * 16 + 8)) + u32(directory, i * 16 + 12);
    if (end > fileSize)
      return "it is cut short (table \"" + directory.substr(i * 16, 4) + "\" ends at byte " +
             std::to_string(end) + " of " + std::to_string(fileSize) + ")";
  }
  return {};
}

constexpr const char* kProbeText =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Direction and script stay set on the TTF_Font, which is shared by runs, words and labels.
// Without this call a run would be shaped with whatever the previous one left behind; a null
// script therefore sets the common script "Zyyy" instead of leaving the old one.
void prepareFont(TTF_Font* font, const char* script, bool rtl) {
  TTF_SetFontDirection(font, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  TTF_SetFontScriptName(font, script ? script : "Zyyy");
}

// Must prepare the font just as rasterize() does, or the measured width would not match the drawn
// glyphs. A failed measurement counts as width 0.
int measureRun(TTF_Font* font, const Layout::Run& run) {
  if (run.utf8.empty()) return 0;
  prepareFont(font, run.script, run.rtl);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, run.utf8.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Splits characters into runs sharing a face and a script and measures them.
using Face = TtfTextRasterizer::Face;

// False for a face with null ranges, which facesFor() gives to the label's own face, and for a
// fallback without ranges; such a fallback can still be chosen in the last pass over all faces.
bool inRanges(const Face& face, char32_t cp) {
  if (!face.ranges) return false;
  for (const auto& [first, last] : *face.ranges)
    if (cp >= first && cp <= last) return true;
  return false;
}

// The first face (the label's own, then fallbacks meant for the characters, then any fallback)
// that has every character of cps[0..count), or -1.
int faceForAll(const std::vector<Face>& faces, const char32_t* cps, size_t count) {
  // The order of the three passes is the preference. The second tests only the first character
  // against the ranges but still demands glyphs for the whole stretch.
  auto hasAll = [&](size_t f) {
    for (size_t i = 0; i < count; ++i)
      if (!TTF_GlyphIsProvided32(faces[f].font, cps[i])) return false;
    return true;
  };
  if (hasAll(0)) return 0;
  for (size_t f = 1; f < faces.size(); ++f)
    if (inRanges(faces[f], cps[0]) && hasAll(f)) return static_cast<int>(f);
  for (size_t f = 1; f < faces.size(); ++f)
    if (hasAll(f)) return static_cast<int>(f);
  return -1;
}

// Works in one pass: choose a face for the character, settle its script, then extend the current
// run or start a new one. Runs are measured at the end, once their text is complete. Needs at
// least one face; a count of 0 gives a word without runs and with width 0.
Layout::Word makeWord(const std::vector<Face>& faces, const char32_t* cps, size_t count) {
  Layout::Word word;
  Layout::Run run;
  bool haveRun = false;
  // A stretch of one script is drawn with one face when some face has all of it: splitting a
  // joining script (Arabic, Indic) between faces breaks its letter forms.
  size_t stretchEnd = 0;
  // Face chosen for the stretch that ends at stretchEnd; -1 leaves the choice to the single
  // characters.
  int stretchFace = -1;
  for (size_t i = 0; i < count; ++i) {
    char32_t cp = cps[i];
    ScriptInfo info = scriptOf(cp);
    if (i >= stretchEnd) {
      stretchFace = -1;
      stretchEnd = i + 1;
      // Shared characters form no stretch of their own: stretchEnd is just past them, so the next
      // character starts afresh.
      if (info.tag) {
        while (stretchEnd < count) {
          ScriptInfo next = scriptOf(cps[stretchEnd]);
          if (next.tag != info.tag && !isCombining(cps[stretchEnd])) break;
          ++stretchEnd;
        }
        // A stretch of one character needs no common face, and the steps below choose for it. The
        // same steps take over when no face has the whole stretch.
        if (stretchEnd - i > 1) stretchFace = faceForAll(faces, cps + i, stretchEnd - i);
      }
    }
    int face = stretchFace;
    // Shared characters stay in the current run when its face has them.
    if (face < 0 && haveRun && (!info.tag || isCombining(cp)) &&
        TTF_GlyphIsProvided32(faces[run.face].font, cp))
      face = run.face;
    // The label's own face; then a fallback meant for the character; then any fallback with it.
    if (face < 0 && TTF_GlyphIsProvided32(faces[0].font, cp)) face = 0;
    for (size_t f = 1; face < 0 && f < faces.size(); ++f)
      if (inRanges(faces[f], cp) && TTF_GlyphIsProvided32(faces[f].font, cp)) face = static_cast<int>(f);
    for (size_t f = 1; face < 0 && f < faces.size(); ++f)
      if (TTF_GlyphIsProvided32(faces[f].font, cp)) face = static_cast<int>(f);
    if (face < 0) face = 0;  // nobody has it: the label's face draws its missing-glyph box
    // A shared character inherits the script and direction of the run before it, so the "5" in
    // "abc5" does not split the word.
    const char* script = info.tag ? info.tag : (haveRun ? run.script : nullptr);
    bool rtl = info.tag ? info.rtl : (haveRun && run.rtl);
    if (haveRun && (face != run.face || script != run.script)) {
      // For "(abc" the bracket opens a run without a script; at "a" the run becomes Latin, and as
      // the face is the same the word stays one run. If the face differs, the bracket is still
      // closed off as its own run below, now marked Latin.
      if (!run.script && script) {
        // Leading shared characters take the script that follows them.
        run.script = script;
        run.rtl = rtl;
      }
      if (face != run.face || script != run.script) {
        word.runs.push_back(std::move(run));
        run = Layout::Run();
      }
    }
    // True for the first character and after a split: the run takes its face, script and direction
    // from the character that opens it.
    if (run.utf8.empty()) {
      run.face = face;
      run.script = script;
      run.rtl = rtl;
    }
    haveRun = true;
    appendUtf8(run.utf8, cp);
  }
  if (haveRun) word.runs.push_back(std::move(run));
  // The word's direction is that of its first letter.
  for (const auto& r : word.runs) {
    // A word of only digits or punctuation has no such run. It stays neutral, and orderLine() and
    // the paragraph direction treat it differently.
    if (r.script) {
      word.strong = true;
      word.rtl = r.rtl;
      break;
    }
  }
  // Whole runs are measured instead of adding up characters, because kerning and joined letter
  // forms change the width.
  for (auto& r : word.runs) {
    r.width = measureRun(faces[r.face].font, r);
    word.width += r.width;
  }
  return word;
}

// Measured as one string in the face of the word before the gap, with neutral script and
// direction.
int spaceWidth(TTF_Font* font, size_t spaces) {
  if (spaces == 0) return 0;
  prepareFont(font, nullptr, false);
  int w = 0, h = 0;
  std::string text(spaces, ' ');
  TTF_SizeUTF8(font, text.c_str(), &w, &h);
  return w;
}

// Puts the words of a line in visual order: runs of words against the line's direction keep their
// own order as a block.
void orderLine(Layout::Line& line) {
  auto& words = line.words;
  // For a right-to-left line everything is mirrored first, and blocks that read left to right are
  // then turned back below.
  if (line.rtl) std::reverse(words.begin(), words.end());
  const bool against = !line.rtl;  // words whose direction differs from the line's
  for (size_t i = 0; i < words.size();) {
    // In a right-to-left line a word starting with an ASCII digit also counts as left to right,
    // though it has no strong direction. Other neutral words follow the line.
    auto differs = [&](const Layout::Word& w) {
      return w.strong ? (w.rtl == against)
                      : (line.rtl && !w.runs.empty() && w.runs[0].script == nullptr &&
                         std::isdigit(static_cast<unsigned char>(w.runs[0].utf8[0])));
    };
    if (!differs(words[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < words.size() && differs(words[j])) ++j;
    // Logical A 12 34 B in a right-to-left line is first mirrored to B 34 12 A; turning the block
    // of numbers back gives B 12 34 A.
    std::reverse(words.begin() + static_cast<long>(i), words.begin() + static_cast<long>(j));
    i = j;
  }
}

}  // namespace

// When SDL_ttf does not start, ready_ stays false: facesFor() returns no faces, measure() falls
// back to an estimate and rasterize() returns false.
TtfTextRasterizer::TtfTextRasterizer() {
  // SDL_ttf counts its users: every rasterizer takes part of it and gives it back when it goes.
  if (TTF_Init() != 0) {
    LUMEN_ERROR("Text unavailable: SDL_ttf did not start (%s)", TTF_GetError());
    return;
  }
  ready_ = true;
}

TtfTextRasterizer::~TtfTextRasterizer() {
  // The fonts have to go before TTF_Quit(), which may shut down the library they depend on.
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  if (ready_) TTF_Quit();
}

// Replaces the whole fallback list. Files that cannot be found are left out, and the order given
// is the order of preference.
void TtfTextRasterizer::setFallbackFonts(const std::vector<std::string>& files) {
  // Set before resolveFont() is called, which would otherwise load the manifest and add its
  // fallbacks to this list.
  manifestLoaded_ = true;
  fallbacks_.clear();
  for (const auto& file : files) {
    std::string path = resolveFont(file);
    if (path.empty()) {
      if (reported_.insert(file).second) LUMEN_WARN("Fallback font not found: %s", file.c_str());
      continue;
    }
    // The one file serves both weights. With no ranges it is chosen only after the label's face
    // and any fallback whose ranges match.
    fallbacks_.push_back(Fallback{file, path, path, {}});
  }
}

const std::vector<TtfTextRasterizer::Fallback>& TtfTextRasterizer::fallbacks() {
  loadManifest();
  return fallbacks_;
}

// Fills faces_ first and fallbacks_ second, because the fallback files are looked up through
// resolveFont(), which consults faces_.
void TtfTextRasterizer::loadManifest() {
  if (manifestLoaded_) return;
  // Set before the work starts: resolveFont() below calls back into this method and would recurse
  // without end. It also means a missing or unreadable manifest is not tried again.
  manifestLoaded_ = true;
  if (!FileUtils::instance().isFileExist("fonts.plist")) {
    LUMEN_WARN("No fonts manifest (fonts.plist): characters a font lacks show as boxes");
    return;
  }
  auto manifest = PlistValue::fromFile("fonts.plist");
  if (!manifest) return;  // the reader logged why
  if (const PlistValue* faces = manifest->dictForKey("Faces")) {
    for (const auto& [name, file] : faces->entries())
      if (file.isString()) faces_[name] = file.asString();
  }
  const PlistValue* list = manifest->arrayForKey("Fallbacks");
  if (!list) {
    LUMEN_WARN("fonts.plist has no Fallbacks list: characters a font lacks show as boxes");
    return;
  }
  for (const auto& item : list->items()) {
    if (!item.isDict()) {
      LUMEN_WARN("fonts.plist: a Fallbacks entry is not a dictionary; it is skipped");
      continue;
    }
    Fallback fallback;
    fallback.name = item.stringForKey("Name");
    std::string regular = item.stringForKey("Regular");
    std::string bold = item.stringForKey("Bold");
    // Two substitutions follow each other: here a weight that is not named uses the other's name,
    // and further down a weight whose file is missing uses the other's path. A stored fallback
    // thus has a path for both.
    fallback.regular = resolveFont(regular.empty() ? bold : regular);
    fallback.bold = resolveFont(bold.empty() ? regular : bold);
    if (fallback.regular.empty() && fallback.bold.empty()) {
      LUMEN_WARN("fonts.plist: the files of fallback %s are missing", fallback.name.c_str());
      continue;
    }
    if (fallback.regular.empty()) fallback.regular = fallback.bold;
    if (fallback.bold.empty()) fallback.bold = fallback.regular;
    if (const PlistValue* ranges = item.arrayForKey("Ranges")) {
      for (const auto& range : ranges->items()) {
        // "0600-06FF" or a single "20AC", hexadecimal.
        std::string text = range.asString();
        // Checked by hand because strtoul alone would accept signs, leading spaces and trailing
        // text. Six digits are enough for the highest code point, 10FFFF.
        auto hex = [](const std::string& part, unsigned long& out) {
          if (part.empty() || part.size() > 6 ||
              part.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
          out = std::strtoul(part.c_str(), nullptr, 16);
          return true;
        };
        auto dash = text.find('-');
        unsigned long first = 0, last = 0;
        // A single value is parsed into both ends, so "20AC" becomes the range 20AC to 20AC. A
        // second dash lands in the second part and is rejected there as not hexadecimal.
        bool ok = dash == std::string::npos
                      ? hex(text, first) && hex(text, last)
                      : hex(text.substr(0, dash), first) && hex(text.substr(dash + 1), last);
        if (!ok || last < first || last > 0x10FFFF) {
          LUMEN_WARN("fonts.plist: range \"%s\" of %s is not understood", text.c_str(),
                     fallback.name.c_str());
          // Only this range is dropped; the fallback keeps its others.
          continue;
        }
        fallback.ranges.emplace_back(static_cast<char32_t>(first), static_cast<char32_t>(last));
      }
    }
    fallbacks_.push_back(std::move(fallback));
  }
}

// Maps a font name to a full path, or to an empty string when nothing is found. A file named by
// the manifest wins; if that file is missing, the name itself is still tried.
std::string TtfTextRasterizer::resolveFont(const std::string& fontName) {
  if (fontName.empty()) return {};
  loadManifest();
  auto& files = FileUtils::instance();
  // The manifest may name the file of a game font.
  auto face = faces_.find(fontName);
  // A name mapped to itself is left to the lookup below, which also tries the extensions.
  if (face != faces_.end() && face->second != fontName) {
    std::string path = files.fullPathForFilename(face->second);
    if (!path.empty()) return path;
  }
  auto dot = fontName.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : fontName.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only known font extensions count as one. "Foo.Bold" has the extension "bold", so
  // "Foo.Bold.ttf" and then "Foo.Bold.otf" are looked up.
  if (ext == "ttf" || ext == "otf" || ext == "ttc") return files.fullPathForFilename(fontName);
  std::string path = files.fullPathForFilename(fontName + ".ttf");
  if (path.empty()) path = files.fullPathForFilename(fontName + ".otf");
  return path;
}

// Returns the cached font for a path and pixel size, opening it the first time, or null when it
// cannot be used. The cache owns the font until the destructor runs, so callers must not close it.
TTF_Font* TtfTextRasterizer::open(const std::string& path, int pixelSize) {
  auto key = std::make_pair(path, pixelSize);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  auto damage = damage_.find(path);
  // Kept per path, so the file's table directory is read once however many sizes are asked for.
  if (damage == damage_.end()) damage = damage_.emplace(path, sfntDamage(path)).first;
  if (!damage->second.empty()) {
    if (reported_.insert(path).second)
      LUMEN_WARN("Cannot read font %s: %s", path.c_str(), damage->second.c_str());
    // The failure is cached as null: later labels do not touch the file again. The warning is
    // keyed by path alone, so other sizes do not repeat it.
    fonts_.emplace(key, nullptr);
    return nullptr;
  }
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!font) {
    if (reported_.insert(path).second) LUMEN_WARN("Cannot read font %s: %s", path.c_str(), TTF_GetError());
    fonts_.emplace(key, nullptr);
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  // Damage inside the tables only shows when glyphs load: loading every printable ASCII glyph (or
  // the missing-glyph box of a face without them) finds it before any text is laid out. Hinting is
  // set first, as the glyphs loaded here are cached.
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, kProbeText, &w, &h) != 0) {
    if (reported_.insert(path).second)
      LUMEN_WARN("Cannot read font %s: its glyphs cannot be loaded (%s)", path.c_str(), TTF_GetError());
    TTF_CloseFont(font);
    fonts_.emplace(key, nullptr);
    return nullptr;
  }
  // Kept so that rasterize(), which only has the font pointer, can name the file in a warning.
  fontPaths_[font] = path;
  fonts_.emplace(key, font);
  return font;
}

// Builds the list that run face indices refer to: the label's face first, then the fallbacks in
// their order, all at the same pixel size. Empty when SDL_ttf is not ready or no font opens.
std::vector<TtfTextRasterizer::Face> TtfTextRasterizer::facesFor(const TextStyle& style) {
  std::vector<Face> faces;
  if (!ready_) return faces;
  loadManifest();
  // SDL_ttf takes whole sizes: 17.6 becomes 18, and anything that rounds below 1 becomes 1.
  const int pixelSize = std::max(1, static_cast<int>(std::lround(style.fontSize)));
  std::string lowerName = style.fontName;
  std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // Weight comes from the requested name or, once the font is open, from its style name, so a bold
  // label gets bold fallbacks even if its name does not say so.
  bool bold = lowerName.find("bold") != std::string::npos;
  std::string path = resolveFont(style.fontName);
  if (path.empty()) {
    if (reported_.insert(style.fontName).second)
      LUMEN_WARN("Font not found: %s (a name without extension is looked up as name.ttf)",
                 style.fontName.c_str());
  } else if (TTF_Font* font = open(path, pixelSize)) {
    faces.push_back({font, nullptr});
    if (const char* styleName = TTF_FontFaceStyleName(font)) {
      std::string s = styleName;
      bold = bold || s.find("Bold") != std::string::npos || s.find("Black") != std::string::npos ||
             s.find("Heavy") != std::string::npos;
    }
  }
  for (const auto& fallback : fallbacks_) {
    const std::string& file = bold ? fallback.bold : fallback.regular;
    // The label's own file was handled above; a second entry would only repeat its glyphs.
    if (file == path) continue;
    // The face points into fallbacks_, so the list must not change while a Layout made from it is
    // in use.
    if (TTF_Font* font = open(file, pixelSize)) faces.push_back({font, &fallback.ranges});
  }
  return faces;
}

// Does the work behind both measure() and rasterize(), and calls itself with a smaller size when
// the text is too tall for a given height. Returns false only when no face is available.
bool TtfTextRasterizer::layout(const std::string& text, const TextStyle& style, Layout& out,
                               float minFontSize) {
  out = Layout();
  out.faces = facesFor(style);
  if (out.faces.empty()) return false;
  const auto& faces = out.faces;
  // Lines use the first face's spacing; a taller fallback face that the text uses lowers the
  // baseline (worked out once the runs are known, below).
  out.lineHeight = std::max(TTF_FontLineSkip(faces[0].font), TTF_FontHeight(faces[0].font));

  // Zero means no wrapping. Rounded down so that a wrapped line fits the requested width, while
  // the box itself is rounded up below.
  const int wrapWidth = style.dimensions.width > 0 ? static_cast<int>(std::floor(style.dimensions.width)) : 0;
  const std::vector<char32_t> cps = decodeUtf8(text);

  size_t start = 0;
  // The test includes the end position: for "a\n" the second round starts at 2, the size of the
  // text, and adds the empty last line. An empty text likewise gets one line without words.
  while (start <= cps.size()) {
    size_t end = start;
    while (end < cps.size() && cps[end] != '\n') ++end;
    // One paragraph: cps[start, end).
    std::vector<Layout::Word> words;
    size_t i = start;
    while (i < end) {
      size_t wordStart = i;
      while (i < end && !isSpace(cps[i])) {
        // A CJK character closes the word right after itself, so it becomes a word with no gap and
        // the line can wrap there.
        bool brk = breaksAfter(cps[i]);
        ++i;
        if (brk && !(i < end && isCombining(cps[i]))) break;
      }
      size_t spaces = 0;
      while (i < end && isSpace(cps[i])) {
        ++spaces;
        ++i;
      }
      // Spaces at the start of a paragraph give a count of 0 here: a word without runs whose gap
      // keeps the indent.
      Layout::Word word = makeWord(faces, &cps[wordStart], i - spaces - wordStart);
      word.gap =
          spaceWidth(faces[word.runs.empty() ? 0 : static_cast<size_t>(word.runs.back().face)].font, spaces);
      // A word wider than the box is broken between characters.
      if (wrapWidth > 0 && word.width > wrapWidth && i - spaces - wordStart > 1) {
        const size_t wordEnd = i - spaces;
        size_t pieceStart = wordStart;
        while (pieceStart < wordEnd) {
          size_t pieceEnd = pieceStart + 1;
          // A piece takes at least one character even if that alone is wider than the box;
          // otherwise pieceStart would never advance.
          Layout::Word piece = makeWord(faces, &cps[pieceStart], 1);
          while (pieceEnd < wordEnd) {
            size_t next = pieceEnd + 1;
            while (next < wordEnd && (isCombining(cps[next]) || isIndicSign(cps[next]))) ++next;
            // The whole candidate is shaped and measured again at each step, since adding a letter
            // can change the forms and widths of those before it.
            Layout::Word longer = makeWord(faces, &cps[pieceStart], next - pieceStart);
            if (longer.width > wrapWidth) break;
            piece = std::move(longer);
            pieceEnd = next;
          }
          // Only the last piece carries the spaces; the others keep a gap of 0, so the pieces join
          // without a visible space.
          if (pieceEnd == wordEnd) piece.gap = word.gap;
          words.push_back(std::move(piece));
          pieceStart = pieceEnd;
        }
        continue;
      }
      words.push_back(std::move(word));
    }

    // The first word with a letter decides for the whole paragraph, and all its wrapped lines
    // share that direction. Without such a word it is left to right.
    bool paragraphRtl = false;
    for (const auto& w : words) {
      if (w.strong) {
        paragraphRtl = w.rtl;
        break;
      }
    }

    Layout::Line line;
    line.rtl = paragraphRtl;
    int lineWidth = 0;  // without the gap after the last word
    int pendingGap = 0;
    for (auto& word : words) {
      // With a box of 100, a word of 60, a gap of 5 and a word of 40 make 105, so the second word
      // starts a new line and the gap disappears. An empty line takes any word, however wide, so
      // no blank line is produced before it.
      if (wrapWidth > 0 && !line.words.empty() && lineWidth + pendingGap + word.width > wrapWidth) {
        line.width = lineWidth;
        out.lines.push_back(std::move(line));
        line = Layout::Line();
        line.rtl = paragraphRtl;
        lineWidth = 0;
        pendingGap = 0;
      }
      lineWidth += pendingGap + word.width;
      pendingGap = word.gap;
      // Recorded before orderLine() moves the words; rasterize() needs it to find the right gap
      // between neighbours.
      word.logical = line.words.size();
      line.words.push_back(std::move(word));
    }
    line.width = lineWidth;
    out.lines.push_back(std::move(line));
    if (end >= cps.size()) break;
    start = end + 1;
  }

  // Faces the text uses may reach higher or lower than the label's own face (Arabic and Indic
  // faces do): the line grows to hold them, so nothing of theirs is cut off.
  out.ascent = TTF_FontAscent(faces[0].font);
  // SDL_ttf gives the descent as a negative number; here it is a positive distance below the
  // baseline.
  int descent = -TTF_FontDescent(faces[0].font);
  for (auto& line : out.lines) {
    orderLine(line);
    out.textWidth = std::max(out.textWidth, line.width);
    for (const auto& word : line.words)
      for (const auto& run : word.runs) {
        if (run.face == 0) continue;
        // The ink of the fallback's glyphs, not its font-wide extremes (Arabic faces reserve room
        // for stacks of marks that ordinary words never use).
        TTF_Font* font = faces[static_cast<size_t>(run.face)].font;
        for (char32_t cp : decodeUtf8(run.utf8)) {
          int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
          if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) continue;
          // One pixel of margin on each side. Ink from 20 above to 7 below the baseline asks for
          // an ascent of 21 and a descent of 8. Both only ever grow from the first face's values.
          out.ascent = std::max(out.ascent, maxy + 1);
          descent = std::max(descent, -miny + 1);
        }
      }
  }
  out.lineHeight = std::max(out.lineHeight, out.ascent + descent);
  out.textHeight = static_cast<int>(out.lines.size()) * out.lineHeight;
  // An empty text still has one line, which would otherwise give it a height.
  if (text.empty()) out.textHeight = out.textWidth = 0;
  out.boxWidth =
      style.dimensions.width > 0 ? static_cast<int>(std::ceil(style.dimensions.width)) : out.textWidth;
  out.boxHeight =
      style.dimensions.height > 0 ? static_cast<int>(std::ceil(style.dimensions.height)) : out.textHeight;
  // Only a given height leads to a smaller size; without one the box grows with the text.
  if (style.dimensions.height > 0 && out.textHeight > out.boxHeight) {
    // Worked out from the original size and passed to each retry, so the limit does not sink along
    // with the size. Size 30 gives a limit of 18.
    if (minFontSize <= 0) minFontSize = std::max(6.0f, 0.6f * style.fontSize);
    TextStyle smaller = style;
    // Each step is 5 percent but at least 1, rounded down, so the size shrinks every time and the
    // recursion ends. Size 30 goes to 28, then 26, and so on down to 18.
    smaller.fontSize = std::floor(style.fontSize - std::max(1.0f, 0.05f * style.fontSize));
    if (smaller.fontSize >= minFontSize) {
      Layout retry;
      // The retry has already done its own shrinking when it returns. If the text is still too
      // tall at the limit, that smallest layout is kept and rasterize() clips it.
      if (layout(text, smaller, retry, minFontSize)) out = std::move(retry);
    }
  }
  return true;
}

// Uses the same layout as rasterize(), so the size matches the bitmap for the same text and style
// as long as a font is available.
Size TtfTextRasterizer::measure(const std::string& text, const TextStyle& style) {
  Layout result;
  if (!layout(text, style, result)) {
    // No font at all: a plausible box so the node still has a sane size.
    float width = style.dimensions.width > 0
                      ? style.dimensions.width
                      : 0.55f * style.fontSize * static_cast<float>(decodeUtf8(text).size());
    float height = style.dimensions.height > 0 ? style.dimensions.height : 1.2f * style.fontSize;
    return Size(std::ceil(width), std::ceil(height));
  }
  return Size(static_cast<float>(result.boxWidth), static_cast<float>(result.boxHeight));
}

// Returns false only when there is no font. Empty text without a given size succeeds with an empty
// bitmap.
bool TtfTextRasterizer::rasterize(const std::string& text, const TextStyle& style, TextBitmap& out) {
  out = TextBitmap();
  Layout result;
  if (!layout(text, style, result)) return false;
  out.width = result.boxWidth;
  out.height = result.boxHeight;
  if (out.width <= 0 || out.height <= 0) {
    out.width = out.height = 0;
    return true;
  }
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  // Every pixel is white and only alpha varies. Transparent pixels are white too, so filtering the
  // bitmap does not bring dark fringes into the edges of letters.
  for (size_t p = 0; p < out.rgba.size(); p += 4) out.rgba[p] = out.rgba[p + 1] = out.rgba[p + 2] = 255;

  int top = 0;
  // Text taller than the box makes this negative: 60 in a box of 40 starts at -10 and loses 10
  // rows at both ends.
  if (style.vAlign == TextVAlignment::Center) top = (out.height - result.textHeight) / 2;
  if (style.vAlign == TextVAlignment::Bottom) top = out.height - result.textHeight;

  const SDL_Color white = {255, 255, 255, 255};
  for (size_t l = 0; l < result.lines.size(); ++l) {
    const auto& line = result.lines[l];
    int x = 0;
    if (style.hAlign == TextHAlignment::Center) x = (out.width - line.width) / 2;
    if (style.hAlign == TextHAlignment::Right) x = out.width - line.width;
    const int lineTop = top + static_cast<int>(l) * result.lineHeight;
    for (size_t w = 0; w < line.words.size(); ++w) {
      const auto& word = line.words[w];
      // Runs are stored in logical order. In a right-to-left word the first one belongs on the
      // right, so the drawing order is reversed through pointers and the layout stays as it is.
      std::vector<const Layout::Run*> runs;
      for (const auto& run : word.runs) runs.push_back(&run);
      if (word.rtl) std::reverse(runs.begin(), runs.end());
      for (const Layout::Run* run : runs) {
        TTF_Font* font = result.faces[static_cast<size_t>(run->face)].font;
        // Repeated here because the font may since have been prepared for another run.
        prepareFont(font, run->script, run->rtl);
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, run->utf8.c_str(), white);
        // A run without width may simply have nothing to draw, so only one with a measured width
        // is reported. The "#draw" suffix keeps this warning apart from the one open() files under
        // the plain path.
        if (!glyphs && run->width > 0) {
          const std::string& file = fontPaths_[font];
          if (reported_.insert(file + "#draw").second)
            LUMEN_WARN("Cannot draw text with font %s: %s", file.c_str(), TTF_GetError());
        }
        if (glyphs) {
          // Converted to a known format so that alpha is the top byte of each 32-bit pixel.
          SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
          SDL_FreeSurface(glyphs);
          if (argb) {
            SDL_LockSurface(argb);
            // The surface starts at its own face's ascent, so the difference brings all faces to
            // one baseline. With a line ascent of 21 and a face ascent of 16 the run is placed 5
            // pixels lower.
            const int y0 = lineTop + result.ascent - TTF_FontAscent(font);
            for (int sy = 0; sy < argb->h; ++sy) {
              int dy = y0 + sy;
              if (dy < 0 || dy >= out.height) continue;
              // Rows are found through pitch, as a surface may pad them beyond its width.
              const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                  static_cast<size_t>(sy) * argb->pitch);
              for (int sx = 0; sx < argb->w; ++sx) {
                int dx = x + sx;
                if (dx < 0 || dx >= out.width) continue;
                unsigned a = row[sx] >> 24;
                if (!a) continue;
                uint8_t& dst = out.rgba[(static_cast<size_t>(dy) * out.width + dx) * 4 + 3];
                // Alpha is combined with what is already there, because glyphs of neighbouring
                // runs can overlap; overwriting would cut into the earlier ink. 128 over 128 gives
                // 128 + 128 * 127 / 255 = 191, and the result cannot exceed 255.
                dst = static_cast<uint8_t>(a + dst * (255 - a) / 255);
              }
            }
            SDL_UnlockSurface(argb);
            SDL_FreeSurface(argb);
          }
        }
        // Advances by the measured width, not the surface's, so positions agree with the line
        // width used for alignment. It also moves on when the run could not be drawn.
        x += run->width;
      }
      // Between two words: the spaces that followed the one that comes first in the text.
      if (w + 1 < line.words.size()) {
        const auto& next = line.words[w + 1];
        x += word.logical < next.logical ? word.gap : next.gap;
      }
    }
  }
  return true;
}

}  // namespace lumen
