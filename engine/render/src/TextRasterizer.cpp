/*
 * Holds the installed rasterizer and routes measuring through it; with none installed,
 * measureText() warns once and falls back to estimateText(), which needs no font.
 */
#include "render/TextRasterizer.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "base/Utf8.h"

namespace lumen {

namespace {
std::unique_ptr<TextRasterizer>& installed() {
  static std::unique_ptr<TextRasterizer> rasterizer;
  return rasterizer;
}

}  // namespace

TextMetrics estimateText(const std::string& text, const TextStyle& style) {
  TextMetrics m;
  size_t chars = 0;
  int lines = text.empty() ? 0 : 1;
  const std::vector<char32_t> cps = decodeUtf8(text);
  if (!cps.empty()) m.lineStarts.push_back(0);
  for (size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == '\n') {
      ++lines;
      // Starts are counted in code points, not bytes: "ab\ncd" gives 0 and 3.
      m.lineStarts.push_back(i + 1);
    } else {
      ++chars;
    }
  }
  m.fontSize = style.fontSize;
  m.lines = lines;
  // Characters of all lines count together, newlines excluded: 4 characters at size 20 give 0.55 *
  // 20 * 4 = 44. Empty text keeps the height of one line although m.lines is 0.
  m.textSize = Size(std::ceil(0.55f * style.fontSize * static_cast<float>(chars)),
                    std::ceil(1.2f * style.fontSize * static_cast<float>(std::max(1, lines))));
  m.size = Size(style.dimensions.width > 0 ? std::ceil(style.dimensions.width) : m.textSize.width,
                style.dimensions.height > 0 ? std::ceil(style.dimensions.height) : m.textSize.height);
  return m;
}

TextRasterizer* TextRasterizer::instance() {
  return installed().get();
}

void TextRasterizer::setInstance(std::unique_ptr<TextRasterizer> rasterizer) {
  // This destroys the previous rasterizer, so a pointer from instance() must not be kept across
  // the call. Passing null uninstalls it.
  installed() = std::move(rasterizer);
}

TextMetrics measureText(const std::string& text, const TextStyle& style) {
  TextRasterizer* rasterizer = TextRasterizer::instance();
  if (rasterizer) return rasterizer->layout(text, style);
  // Without a rasterizer (a platform that installed none) labels still get a plausible size.
  static bool reported = false;
  if (!reported) {
    reported = true;
    LUMEN_WARN("No text rasterizer installed: label sizes are estimated and labels draw nothing");
  }
  return estimateText(text, style);
}

}  // namespace lumen
