/*
 * Measures text and draws it into RGBA bitmaps with SDL_ttf. Both public calls first close old
 * fonts, then run the same layout step at 72 dpi, which analyses the text, picks faces, breaks
 * lines and shrinks the font until the lines fit the box's height. Measuring stops there and
 * reports the metrics. Drawing keeps those lines, measures their runs again with faces at the
 * target resolution, and blends each run's coverage into the bitmap's alpha.
 */
#include "platform/sdl/TtfTextRasterizer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <linebreak.h>
#include <thai/thbrk.h>

#include <algorithm>
#include <cmath>

#include "TtfText.h"
#include "base/Log.h"
#include "base/Utf8.h"

namespace lumen {

using namespace ttf_text;

namespace {

// A scale of 1.5 gives 108 dpi. The result stays within 18 to 576, so a scale of 10 draws as 8;
// zero, negative and non-finite scales count as 1.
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

// Fonts must be closed before TTF_Quit, which is called only if this object's TTF_Init succeeded.
TtfTextRasterizer::~TtfTextRasterizer() {
  for (auto& [key, open] : fonts_)
    if (open.font) TTF_CloseFont(open.font);
  for (auto& [path, set] : coverage_)
    if (set) hb_set_destroy(set);
  if (thaiBreaker_) th_brk_delete(thaiBreaker_);
  if (ready_) TTF_Quit();
}

// Fills `a` and `out` in points, or returns false when no face can be used. A size that fails to
// open later, while shrinking, only ends the search: `out` keeps the last complete attempt.
bool TtfTextRasterizer::layoutLines(const std::string& text, const TextStyle& style, Analysis& a,
                                    Layout& out) {
  out = Layout();
  a = Analysis();
  std::vector<Face> faces = facesFor(style, style.fontSize, 72, 72);
  if (faces.empty()) return false;

  a.cps = decodeUtf8(text);
  const size_t n = a.cps.size();
  findLineBreaks(a.cps, a.breaks);
  findThaiBreaks(a.cps, a.breaks);
  // Paragraphs end at mandatory breaks; a text that ends with a newline ends with an empty line.
  size_t start = 0;
  // The last character closes a paragraph whatever its break value. "a\n" gives {0, 1} here, then
  // {2, 2} below for the empty last line.
  for (size_t i = 0; i < n; ++i) {
    if (a.breaks[i] != LINEBREAK_MUSTBREAK && i + 1 < n) continue;
    size_t end = i + 1;
    while (end > start && isLineTerminator(a.cps[end - 1])) --end;
    a.paragraphs.push_back({start, end});
    start = i + 1;
  }
  if (n > 0 && isLineTerminator(a.cps[n - 1])) a.paragraphs.push_back({n, n});
  // Levels are resolved paragraph by paragraph, so the paragraphs must be complete by now.
  resolveScripts(a);
  resolveLevels(a);
  chooseFaces(a, faces);
  if (!openUsed(faces, a, pointSizeOf(style.fontSize), 72, 72)) return false;

  const int wrapWidth = style.dimensions.width > 0 ? static_cast<int>(std::floor(style.dimensions.width)) : 0;
  // The limit applies to shrinking only: the first attempt uses the style's size even when that is
  // under 6.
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
    // The box rounds up while the wrap width rounds down: a width of 100.5 wraps at 100 in a box
    // of 101.
    attempt.boxWidth =
        style.dimensions.width > 0 ? static_cast<int>(std::ceil(style.dimensions.width)) : attempt.textWidth;
    attempt.boxHeight = style.dimensions.height > 0 ? static_cast<int>(std::ceil(style.dimensions.height))
                                                    : attempt.textHeight;
    out = std::move(attempt);
    // Without a height there is nothing to overflow, so the first attempt stands.
    if (style.dimensions.height <= 0 || out.textHeight <= out.boxHeight) break;
    // Each step takes off 5% but at least one point, then rounds down: 40 goes to 38, then 36.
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

// False means no usable font. An empty box is still a success, with metrics, zero size and no
// pixels.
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
  // The scale really used, which differs from the requested one after clamping, rounding to whole
  // dpi or falling back to 72.
  out.scaleX = static_cast<float>(dpiX) / 72.0f;
  out.scaleY = static_cast<float>(dpiY) / 72.0f;
  // Lines are not broken again, so the drawing wraps exactly as the metrics say; only widths are
  // measured anew for alignment and pen steps.
  scaled.lines = points.lines;
  for (auto& line : scaled.lines) {
    line.width = 0;
    for (auto& run : line.runs) {
      run.width = runWidth(scaled.faces, a, run.start, run.end);
      line.width += run.width;
    }
  }
  verticalMetrics(a, scaled);

  // The 0.01 absorbs float error: a product of 120.00001 gives 120 pixels, not 121.
  out.width = static_cast<int>(std::ceil(static_cast<float>(points.boxWidth) * out.scaleX - 0.01f));
  out.height = static_cast<int>(std::ceil(static_cast<float>(points.boxHeight) * out.scaleY - 0.01f));
  if (out.width <= 0 || out.height <= 0) {
    out.width = out.height = 0;
    return true;
  }
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  // Colour is white everywhere, even where transparent; drawing below changes alpha only.
  for (size_t p = 0; p < out.rgba.size(); p += 4) out.rgba[p] = out.rgba[p + 1] = out.rgba[p + 2] = 255;

  // This goes negative when centred or bottom-aligned text is taller than the bitmap; the bounds
  // checks below then crop the rows outside.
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
      // A run has a single face, so its first character's face serves for all of it.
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
        // Puts faces of different heights on one baseline: with a line ascent of 30 and a font
        // ascent of 24, the glyphs start 6 pixels down.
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
            // Overlapping runs accumulate instead of overwriting: 128 over 128 gives 128 + 63 =
            // 191, and the sum cannot pass 255.
            dst = static_cast<uint8_t>(alpha + dst * (255 - alpha) / 255);
          }
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
      }
      // The pen advances even when the run could not be drawn, so later runs keep their places.
      x += run.width;
    }
  }
  return true;
}

}  // namespace lumen
