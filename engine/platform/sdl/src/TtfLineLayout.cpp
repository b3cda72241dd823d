#include <SDL2/SDL_ttf.h>
#include <linebreak.h>

#include <algorithm>

#include "TtfText.h"
#include "base/Utf8.h"

namespace lumen {
namespace ttf_text {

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

namespace {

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

}  // namespace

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

}  // namespace ttf_text
}  // namespace lumen
