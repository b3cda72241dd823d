#include "platform/sdl/TtfTextRasterizer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fribidi.h>
#include <hb.h>
#include <linebreak.h>
#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "base/Log.h"
#include "base/Utf8.h"
#include "data/FileUtils.h"
#include "data/PropertyList.h"

namespace lumen {

// ---------------------------------------------------------------------------------------------
// Characters

namespace {

hb_unicode_funcs_t* unicodeData() {
  static hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  return funcs;
}

hb_unicode_general_category_t categoryOf(char32_t cp) {
  return hb_unicode_general_category(unicodeData(), cp);
}

// Marks belong to the character before them: a long word is never broken before one.
bool isMark(char32_t cp) {
  switch (categoryOf(cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

bool isLineTerminator(char32_t cp) {
  return cp == '\n' || cp == '\r' || cp == 0x0B || cp == 0x0C || cp == 0x85 || cp == 0x2028 || cp == 0x2029;
}

// Characters shown without a glyph of their own: controls, joiners, direction marks, variation
// selectors. Their face is the one of the characters around them, and no face needs to have them.
bool isInvisible(char32_t cp) {
  auto category = categoryOf(cp);
  return category == HB_UNICODE_GENERAL_CATEGORY_CONTROL || category == HB_UNICODE_GENERAL_CATEGORY_FORMAT ||
         (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

// White space that disappears at the end of a line.
bool isLineSpace(char32_t cp) {
  return cp == '\t' || categoryOf(cp) == HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR;
}

bool isRealScript(hb_script_t script) {
  return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN &&
         script != HB_SCRIPT_INVALID;
}

// A long word may be broken before cps[i] without splitting a letter from its marks or joiners.
bool isClusterStart(const std::vector<char32_t>& cps, size_t i) {
  return !isMark(cps[i]) && !isInvisible(cps[i]) && cps[i - 1] != 0x200D;
}

void initLineBreaking() {
  static std::once_flag once;
  std::call_once(once, [] { init_linebreak(); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layout

// What a text is, whatever its size: characters, break opportunities, directions, scripts, faces.
struct TtfTextRasterizer::Analysis {
  struct Paragraph {
    size_t start = 0, end = 0;  // without its line-break characters
  };
  std::vector<char32_t> cps;
  std::vector<char> breaks;  // LINEBREAK_* after each character
  std::vector<FriBidiLevel> levels;
  std::vector<hb_script_t> scripts;  // shared characters take the script around them
  std::vector<int> faces;
  std::vector<Paragraph> paragraphs;
  std::vector<char32_t> missing;

  // Characters i and j can be shaped as one run.
  bool sameRun(size_t i, size_t j) const {
    return levels[i] == levels[j] && scripts[i] == scripts[j] && faces[i] == faces[j];
  }
};

struct TtfTextRasterizer::Layout {
  struct Run {
    size_t start = 0, end = 0;
    int width = 0;
  };
  struct Line {
    std::vector<Run> runs;  // visual order
    size_t start = 0;       // first character
    int width = 0;
  };
  std::vector<Face> faces;
  std::vector<Line> lines;
  float fontSize = 0;
  bool wordsBroken = false;
  bool shrunk = false;
  bool clipped = false;
  int lineHeight = 0;
  int ascent = 0;
  int textWidth = 0;
  int textHeight = 0;
  int boxWidth = 0;
  int boxHeight = 0;
};

namespace {

using Analysis = TtfTextRasterizer::Analysis;
using Layout = TtfTextRasterizer::Layout;
using Face = TtfTextRasterizer::Face;

// Why an sfnt (TrueType/OpenType) file is unusable although it may still open: a table that ends
// beyond the end of the file (a file cut short). Empty when the table directory fits; collections
// and other formats are left to the font library.
std::string sfntDamage(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const uint64_t fileSize = static_cast<uint64_t>(in.tellg());
  auto read = [&](size_t at, size_t count) {
    std::string bytes(count, '\0');
    in.seekg(static_cast<std::streamoff>(at));
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  };
  const std::string head = read(0, 12);
  if (head.size() < 12) return {};
  auto u16 = [](const std::string& b, size_t at) {
    return static_cast<uint32_t>((static_cast<unsigned char>(b[at]) << 8) |
                                 static_cast<unsigned char>(b[at + 1]));
  };
  auto u32 = [&](const std::string& b, size_t at) { return (u16(b, at) << 16) | u16(b, at + 2); };
  const uint32_t version = u32(head, 0);
  if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
    return {};
  const size_t tables = u16(head, 4);
  const std::string directory = read(12, tables * 16);
  if (directory.size() < tables * 16) return "its table directory is cut short";
  for (size_t i = 0; i < tables; ++i) {
    const uint64_t end = static_cast<uint64_t>(u32(directory, i * 16 + 8)) + u32(directory, i * 16 + 12);
    if (end > fileSize)
      return "it is cut short (table \"" + directory.substr(i * 16, 4) + "\" ends at byte " +
             std::to_string(end) + " of " + std::to_string(fileSize) + ")";
  }
  return {};
}

// The first table of a whole font file whose bytes do not add up to the checksum its directory
// entry holds (a flipped byte), or an empty string. The head table's sum leaves out its own
// whole-file adjustment field, as the format defines.
std::string sfntChecksumFault(const std::string& path) {
  auto text = lumen::FileUtils::readRegularFile(path, SIZE_MAX, true, nullptr);
  if (!text || text->size() < 12) return {};
  const auto* bytes = reinterpret_cast<const unsigned char*>(text->data());
  const size_t size = text->size();
  auto u32 = [&](size_t at) {
    return at + 4 <= size ? (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                                (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3]
                          : 0u;
  };
  const uint32_t version = u32(0);
  if (version != 0x00010000 && version != 0x4F54544F && version != 0x74727565) return {};
  const size_t tables = (size_t{bytes[4]} << 8) | bytes[5];
  for (size_t i = 0; i < tables && 12 + i * 16 + 16 <= size; ++i) {
    const size_t entry = 12 + i * 16;
    const std::string tag(text->data() + entry, 4);
    const uint64_t offset = u32(entry + 8), length = u32(entry + 12);
    if (offset + length > size) continue;  // a cut file is reported as such
    uint32_t sum = 0;
    for (uint64_t at = offset; at < offset + length; at += 4) {
      uint32_t word = 0;
      for (uint64_t k = 0; k < 4; ++k) word = (word << 8) | (at + k < offset + length ? bytes[at + k] : 0u);
      if (tag == "head" && at == offset + 8) word = 0;
      sum += word;
    }
    if (sum != u32(entry + 4)) return tag;
  }
  return {};
}

constexpr const char* kProbeText =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

std::string utf8Of(const std::vector<char32_t>& cps, size_t start, size_t end) {
  std::string out;
  for (size_t i = start; i < end; ++i) appendUtf8(out, cps[i]);
  return out;
}

// Sets the font up to shape the run that starts at character i.
void prepareFont(TTF_Font* font, const Analysis& a, size_t i) {
  TTF_SetFontDirection(font, (a.levels[i] & 1) ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  char tag[5] = {};
  hb_tag_to_string(hb_script_to_iso15924_tag(a.scripts[i]), tag);
  TTF_SetFontScriptName(font, tag);
}

// The advance of characters [start, end), all of one run.
int runWidth(const std::vector<Face>& faces, const Analysis& a, size_t start, size_t end) {
  if (start >= end) return 0;
  TTF_Font* font = faces[static_cast<size_t>(a.faces[start])].font;
  prepareFont(font, a, start);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, utf8Of(a.cps, start, end).c_str(), &w, &h) != 0) return 0;
  return w;
}

// The advance of characters [start, end), run by run.
int spanWidth(const std::vector<Face>& faces, const Analysis& a, size_t start, size_t end) {
  int width = 0;
  for (size_t i = start; i < end;) {
    size_t j = i + 1;
    while (j < end && a.sameRun(i, j)) ++j;
    width += runWidth(faces, a, i, j);
    i = j;
  }
  return width;
}

bool inRanges(const Face& face, char32_t cp) {
  if (!face.ranges) return false;
  for (const auto& [first, last] : *face.ranges)
    if (cp >= first && cp <= last) return true;
  return false;
}

bool hasGlyph(const Face& face, char32_t cp) {
  if (face.font) return TTF_GlyphIsProvided32(face.font, cp) != 0;
  return face.coverage && hb_set_has(face.coverage, cp);
}

int pointSizeOf(float fontSize) {
  return std::max(1, static_cast<int>(std::lround(fontSize)));
}

// Fonts kept open between texts: a screen's labels use a few sizes of one or two faces; more stay
// open only while one text needs them.
constexpr size_t kFontsKeptOpen = 12;

// The first face (the label's own, then fallbacks meant for the characters, then any fallback)
// that has every visible character of cps[start, end), or -1.
int faceForAll(const std::vector<Face>& faces, const std::vector<char32_t>& cps, size_t start, size_t end) {
  auto hasAll = [&](size_t f) {
    for (size_t i = start; i < end; ++i)
      if (!isInvisible(cps[i]) && !isLineTerminator(cps[i]) && !hasGlyph(faces[f], cps[i])) return false;
    return true;
  };
  if (hasAll(0)) return 0;
  for (size_t f = 1; f < faces.size(); ++f)
    if (inRanges(faces[f], cps[start]) && hasAll(f)) return static_cast<int>(f);
  for (size_t f = 1; f < faces.size(); ++f)
    if (hasAll(f)) return static_cast<int>(f);
  return -1;
}

void resolveScripts(Analysis& a) {
  const size_t n = a.cps.size();
  a.scripts.assign(n, HB_SCRIPT_COMMON);
  hb_script_t last = HB_SCRIPT_INVALID;
  size_t firstReal = n;
  for (size_t i = 0; i < n; ++i) {
    hb_script_t script = hb_unicode_script(unicodeData(), a.cps[i]);
    if (isRealScript(script)) {
      last = script;
      if (firstReal == n) firstReal = i;
    }
    a.scripts[i] = last == HB_SCRIPT_INVALID ? HB_SCRIPT_COMMON : last;
  }
  // Shared characters before the first letter take the script that follows them.
  for (size_t i = 0; i < firstReal && firstReal < n; ++i) a.scripts[i] = a.scripts[firstReal];
}

void resolveLevels(Analysis& a) {
  a.levels.assign(a.cps.size(), 0);
  for (const auto& paragraph : a.paragraphs) {
    const auto len = static_cast<FriBidiStrIndex>(paragraph.end - paragraph.start);
    if (len == 0) continue;
    const auto* str = reinterpret_cast<const FriBidiChar*>(a.cps.data() + paragraph.start);
    std::vector<FriBidiCharType> types(static_cast<size_t>(len));
    std::vector<FriBidiBracketType> brackets(static_cast<size_t>(len));
    fribidi_get_bidi_types(str, len, types.data());
    fribidi_get_bracket_types(str, len, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong character
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &direction,
                                             a.levels.data() + paragraph.start)) {
      std::fill(a.levels.begin() + static_cast<long>(paragraph.start),
                a.levels.begin() + static_cast<long>(paragraph.end), 0);
    }
  }
}

void chooseFaces(Analysis& a, const std::vector<Face>& faces) {
  const auto& cps = a.cps;
  const size_t n = cps.size();
  a.faces.assign(n, 0);
  size_t stretchEnd = 0;
  int stretchFace = -1;
  for (size_t i = 0; i < n; ++i) {
    const char32_t cp = cps[i];
    if (i >= stretchEnd) {
      // A stretch: letters of one script with their marks and joiners. Shared characters
      // (spaces, digits, punctuation) are not part of one, so that a sign the label's face lacks
      // never moves a whole Latin word to a fallback face.
      const hb_script_t script = hb_unicode_script(unicodeData(), cp);
      stretchEnd = i + 1;
      if (isRealScript(script))
        while (stretchEnd < n && (hb_unicode_script(unicodeData(), cps[stretchEnd]) == script ||
                                  isMark(cps[stretchEnd]) || isInvisible(cps[stretchEnd])))
          ++stretchEnd;
      stretchFace = stretchEnd - i > 1 ? faceForAll(faces, cps, i, stretchEnd) : -1;
    }
    int face = stretchFace;
    const bool shared = !isRealScript(hb_unicode_script(unicodeData(), cp));
    if (face < 0 && i > 0 && (isInvisible(cp) || isLineTerminator(cp))) face = a.faces[i - 1];
    // Shared characters stay with the character before when its face has them.
    if (face < 0 && i > 0 && shared && hasGlyph(faces[static_cast<size_t>(a.faces[i - 1])], cp))
      face = a.faces[i - 1];
    if (face < 0 && hasGlyph(faces[0], cp)) face = 0;
    for (size_t f = 1; face < 0 && f < faces.size(); ++f)
      if (inRanges(faces[f], cp) && hasGlyph(faces[f], cp)) face = static_cast<int>(f);
    for (size_t f = 1; face < 0 && f < faces.size(); ++f)
      if (hasGlyph(faces[f], cp)) face = static_cast<int>(f);
    if (face < 0) {
      // Nobody has it: the label's face draws its missing-glyph box.
      face = 0;
      if (!isInvisible(cp) && !isLineTerminator(cp) &&
          std::find(a.missing.begin(), a.missing.end(), cp) == a.missing.end())
        a.missing.push_back(cp);
    }
    a.faces[i] = face;
  }
}

// Puts the runs of a line in visual order: from the highest level down to the lowest odd one,
// every stretch of runs at that level or above is reversed.
void orderRuns(std::vector<Layout::Run>& runs, const Analysis& a) {
  if (runs.empty()) return;
  int highest = 0, lowestOdd = 1000;
  for (const auto& run : runs) {
    const int level = a.levels[run.start];
    highest = std::max(highest, level);
    if (level & 1) lowestOdd = std::min(lowestOdd, level);
  }
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (size_t i = 0; i < runs.size();) {
      if (a.levels[runs[i].start] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs.size() && a.levels[runs[j].start] >= level) ++j;
      std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
      i = j;
    }
  }
}

// The line of characters [start, end): runs measured and in visual order.
Layout::Line makeLine(const std::vector<Face>& faces, const Analysis& a, size_t start, size_t end) {
  Layout::Line line;
  line.start = start;
  for (size_t i = start; i < end;) {
    size_t j = i + 1;
    while (j < end && a.sameRun(i, j)) ++j;
    Layout::Run run;
    run.start = i;
    run.end = j;
    run.width = runWidth(faces, a, i, j);
    line.width += run.width;
    line.runs.push_back(run);
    i = j;
  }
  orderRuns(line.runs, a);
  return line;
}

// Lines of one paragraph, broken greedily at its break opportunities to fit `wrapWidth` (0: one
// line). What decides is the line measured whole, as it will be drawn: shaping, fractional
// advances and the ink of its last glyph make it differ from the sum of its words. While a line is
// clearly short of the width, the sum of its pieces stands in for it (each join of two measured
// pieces may be off by a pixel or two), so only lines near the width are shaped again.
void breakParagraph(const std::vector<Face>& faces, const Analysis& a, const Analysis::Paragraph& paragraph,
                    int wrapWidth, Layout& out) {
  const auto& cps = a.cps;
  size_t lineStart = paragraph.start;
  size_t lineEnd = paragraph.start;  // end of the line's content, without trailing spaces
  bool lineHasContent = false;
  int knownWidth = 0;  // the line's width up to knownEnd
  size_t knownEnd = paragraph.start;
  int joins = 0;  // pieces added to knownWidth since it was last measured whole
  auto fits = [&](size_t end) {
    const int estimate = knownWidth + spanWidth(faces, a, knownEnd, end);
    if (estimate + 2 * joins + 2 <= wrapWidth) {
      knownWidth = estimate;
      ++joins;
    } else {
      const int exact = spanWidth(faces, a, lineStart, end);
      if (exact > wrapWidth) return false;
      knownWidth = exact;
      joins = 0;
    }
    knownEnd = end;
    return true;
  };
  auto finishLine = [&](size_t nextStart) {
    out.lines.push_back(makeLine(faces, a, lineStart, lineEnd));
    lineStart = lineEnd = knownEnd = nextStart;
    lineHasContent = false;
    knownWidth = joins = 0;
  };
  size_t segStart = paragraph.start;
  for (size_t i = paragraph.start; i < paragraph.end; ++i) {
    if (i + 1 < paragraph.end && a.breaks[i] != LINEBREAK_ALLOWBREAK && a.breaks[i] != LINEBREAK_MUSTBREAK)
      continue;
    // A segment: characters up to a break opportunity; its trailing spaces vanish at a line's end.
    const size_t segEnd = i + 1;
    size_t contentEnd = segEnd;
    while (contentEnd > segStart && isLineSpace(cps[contentEnd - 1])) --contentEnd;
    if (wrapWidth > 0 && contentEnd > segStart && !fits(contentEnd)) {
      if (lineHasContent) finishLine(segStart);
      if (!fits(contentEnd)) {
        // Wider than the box on a line of its own: broken between characters, as many on each
        // line as fit (at least one cluster).
        for (;;) {
          size_t pieceEnd = std::max(lineStart, segStart) + 1;
          while (pieceEnd < contentEnd && !isClusterStart(cps, pieceEnd)) ++pieceEnd;
          while (pieceEnd < contentEnd) {
            size_t next = pieceEnd + 1;
            while (next < contentEnd && !isClusterStart(cps, next)) ++next;
            if (spanWidth(faces, a, lineStart, next) > wrapWidth) break;
            pieceEnd = next;
          }
          if (pieceEnd >= contentEnd) break;
          out.wordsBroken = true;
          lineEnd = pieceEnd;
          finishLine(pieceEnd);
        }
        knownWidth = spanWidth(faces, a, lineStart, contentEnd);
        knownEnd = contentEnd;
        joins = 0;
      }
    }
    if (contentEnd > segStart || !lineHasContent) lineEnd = contentEnd;
    lineHasContent = lineHasContent || contentEnd > segStart;
    segStart = segEnd;
  }
  out.lines.push_back(makeLine(faces, a, lineStart, lineEnd));
}

// Line height and baseline for the lines: the label face's, grown to hold the glyphs of fallback
// faces the text uses (Arabic and Indic faces reach higher and lower).
void verticalMetrics(const Analysis& a, Layout& out) {
  const auto& faces = out.faces;
  out.lineHeight = std::max(TTF_FontLineSkip(faces[0].font), TTF_FontHeight(faces[0].font));
  out.ascent = TTF_FontAscent(faces[0].font);
  int descent = -TTF_FontDescent(faces[0].font);
  for (const auto& line : out.lines)
    for (const auto& run : line.runs) {
      if (a.faces[run.start] == 0) continue;
      // The ink of the fallback's glyphs, not its font-wide extremes (Arabic faces reserve room
      // for stacks of marks that ordinary words never use).
      TTF_Font* font = faces[static_cast<size_t>(a.faces[run.start])].font;
      for (size_t i = run.start; i < run.end; ++i) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, a.cps[i], &minx, &maxx, &miny, &maxy, &advance) != 0) continue;
        out.ascent = std::max(out.ascent, maxy + 1);
        descent = std::max(descent, -miny + 1);
      }
    }
  out.lineHeight = std::max(out.lineHeight, out.ascent + descent);
  out.textWidth = 0;
  for (const auto& line : out.lines) out.textWidth = std::max(out.textWidth, line.width);
  out.textHeight = static_cast<int>(out.lines.size()) * out.lineHeight;
}

TextMetrics metricsOf(const Analysis& a, const Layout& layout) {
  TextMetrics m;
  m.size = Size(static_cast<float>(layout.boxWidth), static_cast<float>(layout.boxHeight));
  m.textSize = Size(static_cast<float>(layout.textWidth), static_cast<float>(layout.textHeight));
  m.fontSize = layout.fontSize;
  m.lines = a.cps.empty() ? 0 : static_cast<int>(layout.lines.size());
  m.shrunk = layout.shrunk;
  m.clipped = layout.clipped;
  m.wordsBroken = layout.wordsBroken;
  m.missing = a.missing;
  if (!a.cps.empty())
    for (const auto& line : layout.lines) m.lineStarts.push_back(line.start);
  return m;
}

unsigned dpiFor(float scale) {
  if (!(scale > 0) || !std::isfinite(scale)) return 72;
  return static_cast<unsigned>(std::clamp(std::lround(72.0f * scale), 18l, 72l * 8));
}

}  // namespace

TtfTextRasterizer::TtfTextRasterizer() {
  // SDL_ttf counts its users: every rasterizer takes part of it and gives it back when it goes.
  if (TTF_Init() != 0) {
    LUMEN_ERROR("Text unavailable: SDL_ttf did not start (%s)", TTF_GetError());
    return;
  }
  ready_ = true;
}

TtfTextRasterizer::~TtfTextRasterizer() {
  for (auto& [key, open] : fonts_)
    if (open.font) TTF_CloseFont(open.font);
  for (auto& [path, set] : coverage_)
    if (set) hb_set_destroy(set);
  if (thaiBreaker_) th_brk_delete(thaiBreaker_);
  if (ready_) TTF_Quit();
}

void TtfTextRasterizer::setFallbackFonts(const std::vector<std::string>& files) {
  manifestLoaded_ = true;
  fallbacks_.clear();
  for (const auto& file : files) {
    std::string path = resolveFont(file);
    if (path.empty()) {
      if (reported_.insert(file).second) LUMEN_WARN("Fallback font not found: %s", file.c_str());
      continue;
    }
    fallbacks_.push_back(Fallback{file, path, path, {}});
  }
}

const std::vector<TtfTextRasterizer::Fallback>& TtfTextRasterizer::fallbacks() {
  loadManifest();
  return fallbacks_;
}

void TtfTextRasterizer::loadManifest() {
  if (manifestLoaded_) return;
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
        auto hex = [](const std::string& part, unsigned long& out) {
          if (part.empty() || part.size() > 6 ||
              part.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
          out = std::strtoul(part.c_str(), nullptr, 16);
          return true;
        };
        auto dash = text.find('-');
        unsigned long first = 0, last = 0;
        bool ok = dash == std::string::npos
                      ? hex(text, first) && hex(text, last)
                      : hex(text.substr(0, dash), first) && hex(text.substr(dash + 1), last);
        if (!ok || last < first || last > 0x10FFFF) {
          LUMEN_WARN("fonts.plist: range \"%s\" of %s is not understood", text.c_str(),
                     fallback.name.c_str());
          continue;
        }
        fallback.ranges.emplace_back(static_cast<char32_t>(first), static_cast<char32_t>(last));
      }
    }
    fallbacks_.push_back(std::move(fallback));
  }
}

std::string TtfTextRasterizer::resolveFont(const std::string& fontName) {
  if (fontName.empty()) return {};
  loadManifest();
  auto& files = FileUtils::instance();
  // The manifest may name the file of a game font.
  auto face = faces_.find(fontName);
  if (face != faces_.end() && face->second != fontName) {
    std::string path = files.fullPathForFilename(face->second);
    if (!path.empty()) return path;
  }
  auto dot = fontName.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : fontName.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "ttf" || ext == "otf" || ext == "ttc") return files.fullPathForFilename(fontName);
  std::string path = files.fullPathForFilename(fontName + ".ttf");
  if (path.empty()) path = files.fullPathForFilename(fontName + ".otf");
  return path;
}

TTF_Font* TtfTextRasterizer::open(const std::string& path, int pointSize, unsigned dpiX, unsigned dpiY) {
  auto key = std::make_tuple(path, pointSize, dpiX, dpiY);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) {
    it->second.lastUse = ++uses_;
    return it->second.font;
  }
  TTF_Font* font = openChecked(path, pointSize, dpiX, dpiY);
  if (font) fontPaths_[font] = path;
  fonts_.emplace(key, OpenFont{font, ++uses_});
  return font;
}

TTF_Font* TtfTextRasterizer::openChecked(const std::string& path, int pointSize, unsigned dpiX,
                                         unsigned dpiY) {
  auto damage = damage_.find(path);
  if (damage == damage_.end()) {
    damage = damage_.emplace(path, sfntDamage(path)).first;
    // A changed byte inside a table may still load, into wrong glyphs: said once, by name.
    if (damage->second.empty())
      if (const std::string table = sfntChecksumFault(path); !table.empty())
        LUMEN_WARN("Font %s is damaged: its table \"%s\" fails its checksum; it is used as it is",
                   path.c_str(), table.c_str());
  }
  if (!damage->second.empty()) {
    if (reported_.insert(path).second)
      LUMEN_WARN("Cannot read font %s: %s", path.c_str(), damage->second.c_str());
    return nullptr;
  }
  TTF_Font* font = TTF_OpenFontDPI(path.c_str(), pointSize, dpiX, dpiY);
  if (!font) {
    if (reported_.insert(path).second) LUMEN_WARN("Cannot read font %s: %s", path.c_str(), TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  // Damage inside the tables only shows when glyphs load: loading every printable ASCII glyph (or
  // the missing-glyph box of a face without them) finds it before any text is laid out. Hinting is
  // set first, as the glyphs loaded here are cached. One size is enough to know the file.
  int w = 0, h = 0;
  if (!probed_.count(path)) {
    if (TTF_SizeUTF8(font, kProbeText, &w, &h) != 0) {
      if (reported_.insert(path).second)
        LUMEN_WARN("Cannot read font %s: its glyphs cannot be loaded (%s)", path.c_str(), TTF_GetError());
      TTF_CloseFont(font);
      return nullptr;
    }
    probed_.insert(path);
  }
  return font;
}

size_t TtfTextRasterizer::openFontCount() const {
  return static_cast<size_t>(std::count_if(fonts_.begin(), fonts_.end(),
                                           [](const auto& entry) { return entry.second.font != nullptr; }));
}

void TtfTextRasterizer::closeOldFonts() {
  std::vector<decltype(fonts_)::iterator> open;
  for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
    if (it->second.font) open.push_back(it);
  if (open.size() <= kFontsKeptOpen) return;
  std::sort(open.begin(), open.end(), [](auto a, auto b) { return a->second.lastUse < b->second.lastUse; });
  for (size_t i = 0; i + kFontsKeptOpen < open.size(); ++i) {
    fontPaths_.erase(open[i]->second.font);
    TTF_CloseFont(open[i]->second.font);
    fonts_.erase(open[i]);
  }
}

const hb_set_t* TtfTextRasterizer::coverageOf(const std::string& path) {
  auto known = coverage_.find(path);
  if (known != coverage_.end()) return known->second;
  hb_set_t* set = nullptr;
  // Opening it once checks the file the way every face is checked (and reports it if broken).
  if (TTF_Font* probe = openChecked(path, 12, 72, 72)) {
    TTF_CloseFont(probe);
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (blob) {
      hb_face_t* face = hb_face_create(blob, 0);
      set = hb_set_create();
      hb_face_collect_unicodes(face, set);
      hb_face_destroy(face);
      hb_blob_destroy(blob);
    }
  }
  coverage_.emplace(path, set);
  return set;
}

bool TtfTextRasterizer::openUsed(std::vector<Face>& faces, const Analysis& a, int pointSize, unsigned dpiX,
                                 unsigned dpiY) {
  for (size_t f = 0; f < faces.size(); ++f) {
    if (faces[f].font || !faces[f].path) continue;
    if (f != 0 && std::find(a.faces.begin(), a.faces.end(), static_cast<int>(f)) == a.faces.end()) continue;
    faces[f].font = open(*faces[f].path, pointSize, dpiX, dpiY);
    if (!faces[f].font) return false;
  }
  return true;
}

std::vector<TtfTextRasterizer::Face> TtfTextRasterizer::facesFor(const TextStyle& style, float fontSize,
                                                                 unsigned dpiX, unsigned dpiY) {
  std::vector<Face> faces;
  if (!ready_) return faces;
  loadManifest();
  const int pointSize = pointSizeOf(fontSize);
  std::string lowerName = style.fontName;
  std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  bool bold = lowerName.find("bold") != std::string::npos;
  std::string path = resolveFont(style.fontName);
  if (path.empty()) {
    if (reported_.insert(style.fontName).second)
      LUMEN_WARN("Font not found: %s (a name without extension is looked up as name.ttf)",
                 style.fontName.c_str());
  } else if (TTF_Font* font = open(path, pointSize, dpiX, dpiY)) {
    faces.push_back({font, nullptr});
    if (const char* styleName = TTF_FontFaceStyleName(font)) {
      std::string s = styleName;
      bold = bold || s.find("Bold") != std::string::npos || s.find("Black") != std::string::npos ||
             s.find("Heavy") != std::string::npos;
    }
  }
  for (const auto& fallback : fallbacks_) {
    const std::string& file = bold ? fallback.bold : fallback.regular;
    if (file == path) continue;
    if (const hb_set_t* coverage = coverageOf(file))
      faces.push_back({nullptr, &fallback.ranges, coverage, &file});
  }
  return faces;
}

void TtfTextRasterizer::findThaiBreaks(const std::vector<char32_t>& cps, std::vector<char>& breaks) {
  // The line-breaking rules leave Thai words (written without spaces) to a dictionary.
  for (size_t start = 0; start < cps.size();) {
    if (hb_unicode_script(unicodeData(), cps[start]) != HB_SCRIPT_THAI) {
      ++start;
      continue;
    }
    size_t end = start + 1;
    while (end < cps.size() && hb_unicode_script(unicodeData(), cps[end]) == HB_SCRIPT_THAI) ++end;
    if (!thaiBreakerTried_) {
      thaiBreakerTried_ = true;
      thaiBreaker_ = th_brk_new(nullptr);
      if (!thaiBreaker_) LUMEN_WARN("No Thai word list (libthai): Thai lines break only between clusters");
    }
    if (thaiBreaker_ && end - start > 1) {
      std::vector<thwchar_t> word(cps.begin() + static_cast<long>(start),
                                  cps.begin() + static_cast<long>(end));
      word.push_back(0);
      std::vector<int> positions(end - start);
      int count = th_brk_wc_find_breaks(thaiBreaker_, word.data(), positions.data(), positions.size());
      for (size_t i = start; i + 1 < end; ++i) breaks[i] = LINEBREAK_NOBREAK;
      for (int k = 0; k < count; ++k) {
        int p = positions[static_cast<size_t>(k)];
        if (p > 0 && static_cast<size_t>(p) < end - start)
          breaks[start + static_cast<size_t>(p) - 1] = LINEBREAK_ALLOWBREAK;
      }
    }
    start = end;
  }
}

bool TtfTextRasterizer::layoutLines(const std::string& text, const TextStyle& style, Analysis& a,
                                    Layout& out) {
  out = Layout();
  a = Analysis();
  std::vector<Face> faces = facesFor(style, style.fontSize, 72, 72);
  if (faces.empty()) return false;

  a.cps = decodeUtf8(text);
  const size_t n = a.cps.size();
  a.breaks.assign(n, LINEBREAK_NOBREAK);
  if (n > 0) {
    initLineBreaking();
    static_assert(sizeof(utf32_t) == sizeof(char32_t));
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(a.cps.data()), n, nullptr, a.breaks.data());
    findThaiBreaks(a.cps, a.breaks);
  }
  // Paragraphs end at mandatory breaks; a text that ends with a newline ends with an empty line.
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (a.breaks[i] != LINEBREAK_MUSTBREAK && i + 1 < n) continue;
    size_t end = i + 1;
    while (end > start && isLineTerminator(a.cps[end - 1])) --end;
    a.paragraphs.push_back({start, end});
    start = i + 1;
  }
  if (n > 0 && isLineTerminator(a.cps[n - 1])) a.paragraphs.push_back({n, n});
  resolveScripts(a);
  resolveLevels(a);
  chooseFaces(a, faces);
  if (!openUsed(faces, a, pointSizeOf(style.fontSize), 72, 72)) return false;

  const int wrapWidth = style.dimensions.width > 0 ? static_cast<int>(std::floor(style.dimensions.width)) : 0;
  const float minFontSize = std::max(6.0f, 0.6f * style.fontSize);
  float fontSize = style.fontSize;
  for (;;) {
    Layout attempt;
    attempt.faces = fontSize == style.fontSize ? faces : facesFor(style, fontSize, 72, 72);
    // A face that opens at one size but not another.
    if (attempt.faces.size() != faces.size() || !openUsed(attempt.faces, a, pointSizeOf(fontSize), 72, 72))
      break;
    attempt.fontSize = fontSize;
    for (const auto& paragraph : a.paragraphs)
      breakParagraph(attempt.faces, a, paragraph, wrapWidth, attempt);
    verticalMetrics(a, attempt);
    if (n == 0) attempt.textWidth = attempt.textHeight = 0;
    attempt.boxWidth =
        style.dimensions.width > 0 ? static_cast<int>(std::ceil(style.dimensions.width)) : attempt.textWidth;
    attempt.boxHeight = style.dimensions.height > 0 ? static_cast<int>(std::ceil(style.dimensions.height))
                                                    : attempt.textHeight;
    out = std::move(attempt);
    if (style.dimensions.height <= 0 || out.textHeight <= out.boxHeight) break;
    float smaller = std::floor(fontSize - std::max(1.0f, 0.05f * fontSize));
    if (smaller < minFontSize) {
      out.clipped = true;
      break;
    }
    fontSize = smaller;
  }
  out.shrunk = out.fontSize < style.fontSize;
  return !out.faces.empty();
}

TextMetrics TtfTextRasterizer::layout(const std::string& text, const TextStyle& style) {
  closeOldFonts();
  Analysis analysis;
  Layout result;
  if (!layoutLines(text, style, analysis, result)) {
    // No font at all: a plausible box so the node still has a sane size.
    TextMetrics estimate = estimateText(text, style);
    for (char32_t cp : decodeUtf8(text))
      if (!isInvisible(cp) && !isLineTerminator(cp) && !isLineSpace(cp) &&
          std::find(estimate.missing.begin(), estimate.missing.end(), cp) == estimate.missing.end())
        estimate.missing.push_back(cp);
    return estimate;
  }
  return metricsOf(analysis, result);
}

bool TtfTextRasterizer::rasterize(const std::string& text, const TextStyle& style, float scaleX, float scaleY,
                                  TextBitmap& out) {
  out = TextBitmap();
  closeOldFonts();
  Analysis a;
  Layout points;
  if (!layoutLines(text, style, a, points)) return false;
  out.metrics = metricsOf(a, points);

  // The same lines, drawn with the faces at the scale's resolution.
  unsigned dpiX = dpiFor(scaleX), dpiY = dpiFor(scaleY);
  Layout scaled;
  scaled.faces = facesFor(style, points.fontSize, dpiX, dpiY);
  if (scaled.faces.size() != points.faces.size() ||
      !openUsed(scaled.faces, a, pointSizeOf(points.fontSize), dpiX, dpiY)) {
    dpiX = dpiY = 72;
    scaled.faces = points.faces;
  }
  out.scaleX = static_cast<float>(dpiX) / 72.0f;
  out.scaleY = static_cast<float>(dpiY) / 72.0f;
  scaled.lines = points.lines;
  for (auto& line : scaled.lines) {
    line.width = 0;
    for (auto& run : line.runs) {
      run.width = runWidth(scaled.faces, a, run.start, run.end);
      line.width += run.width;
    }
  }
  verticalMetrics(a, scaled);

  out.width = static_cast<int>(std::ceil(static_cast<float>(points.boxWidth) * out.scaleX - 0.01f));
  out.height = static_cast<int>(std::ceil(static_cast<float>(points.boxHeight) * out.scaleY - 0.01f));
  if (out.width <= 0 || out.height <= 0) {
    out.width = out.height = 0;
    return true;
  }
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  for (size_t p = 0; p < out.rgba.size(); p += 4) out.rgba[p] = out.rgba[p + 1] = out.rgba[p + 2] = 255;

  int top = 0;
  if (style.vAlign == TextVAlignment::Center) top = (out.height - scaled.textHeight) / 2;
  if (style.vAlign == TextVAlignment::Bottom) top = out.height - scaled.textHeight;

  const SDL_Color white = {255, 255, 255, 255};
  for (size_t l = 0; l < scaled.lines.size(); ++l) {
    const auto& line = scaled.lines[l];
    int x = 0;
    if (style.hAlign == TextHAlignment::Center) x = (out.width - line.width) / 2;
    if (style.hAlign == TextHAlignment::Right) x = out.width - line.width;
    const int lineTop = top + static_cast<int>(l) * scaled.lineHeight;
    for (const auto& run : line.runs) {
      TTF_Font* font = scaled.faces[static_cast<size_t>(a.faces[run.start])].font;
      prepareFont(font, a, run.start);
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, utf8Of(a.cps, run.start, run.end).c_str(), white);
      if (!glyphs && run.end > run.start) {
        const std::string& file = fontPaths_[font];
        if (reported_.insert(file + "#draw").second)
          LUMEN_WARN("Cannot draw text with font %s: %s", file.c_str(), TTF_GetError());
      }
      SDL_Surface* argb = glyphs ? SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
      if (glyphs) SDL_FreeSurface(glyphs);
      if (argb) {
        SDL_LockSurface(argb);
        const int y0 = lineTop + scaled.ascent - TTF_FontAscent(font);
        for (int sy = 0; sy < argb->h; ++sy) {
          const int dy = y0 + sy;
          if (dy < 0 || dy >= out.height) continue;
          const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                              static_cast<size_t>(sy) * argb->pitch);
          for (int sx = 0; sx < argb->w; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= out.width) continue;
            const unsigned alpha = row[sx] >> 24;
            if (!alpha) continue;
            uint8_t& dst = out.rgba[(static_cast<size_t>(dy) * out.width + dx) * 4 + 3];
            dst = static_cast<uint8_t>(alpha + dst * (255 - alpha) / 255);
          }
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
      }
      x += run.width;
    }
  }
  return true;
}

}  // namespace lumen
