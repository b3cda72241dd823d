#include <SDL2/SDL_ttf.h>
#include <linebreak.h>
#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <algorithm>
#include <mutex>

#include "TtfText.h"
#include "base/Log.h"

namespace lumen {
namespace ttf_text {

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

namespace {

void initLineBreaking() {
  static std::once_flag once;
  std::call_once(once, [] { init_linebreak(); });
}

// Small kana and the prolonged sound mark (the line-breaking class CJ): strict Japanese line
// breaking keeps them on the line of the character before, as it does closing punctuation.
bool isSmallKana(char32_t cp) {
  switch (cp) {
    case 0x3041:
    case 0x3043:
    case 0x3045:
    case 0x3047:
    case 0x3049:
    case 0x3063:
    case 0x3083:
    case 0x3085:
    case 0x3087:
    case 0x308E:
    case 0x3095:
    case 0x3096:
    case 0x30A1:
    case 0x30A3:
    case 0x30A5:
    case 0x30A7:
    case 0x30A9:
    case 0x30C3:
    case 0x30E3:
    case 0x30E5:
    case 0x30E7:
    case 0x30EE:
    case 0x30F5:
    case 0x30F6:
    case 0x30FC:
      return true;
    default:
      return (cp >= 0x31F0 && cp <= 0x31FF) || (cp >= 0xFF67 && cp <= 0xFF70);
  }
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

}  // namespace

void findLineBreaks(const std::vector<char32_t>& cps, std::vector<char>& breaks) {
  breaks.assign(cps.size(), LINEBREAK_NOBREAK);
  if (cps.empty()) return;
  initLineBreaking();
  static_assert(sizeof(utf32_t) == sizeof(char32_t));
  set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(cps.data()), cps.size(), nullptr, breaks.data());
  for (size_t i = 1; i < cps.size(); ++i)
    if (breaks[i - 1] == LINEBREAK_ALLOWBREAK && isSmallKana(cps[i])) breaks[i - 1] = LINEBREAK_NOBREAK;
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

}  // namespace ttf_text

using namespace ttf_text;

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

}  // namespace lumen
