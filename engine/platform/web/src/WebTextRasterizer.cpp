/*
 * Measures and draws label text by passing a CSS font list, a size and a box to the page's canvas
 * routine. Measuring and drawing both start in fontStack, which reads the fonts manifest on first
 * use and turns font names into quoted family names. Drawing also calls the measuring path at
 * normal size for its metrics, then works at the enlarged scale. The manifest tables and the set
 * of reported names are kept between calls.
 */
#include "WebTextRasterizer.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "data/FileUtils.h"
#include "data/PropertyList.h"

// Lays out (and with a non-null `pixels`, draws) text on a shared canvas (WebText.js). Writes the
// box size to size[0..1]; returns 0 when no 2D canvas can be made.
extern "C" int qb_text_run(const char* text, const char* stack, float fontSize, float boxW, float boxH,
                           int hAlign, int vAlign, int* size, unsigned char* pixels);

namespace lumen {

namespace {
std::string baseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory is dropped, so two files of one name in different directories give the same
// family: "fonts/A.ttf" becomes "qb:A.ttf", in quotes.
std::string quotedFamily(const std::string& path) {
  return "\"qb:" + baseName(path) + "\"";
}

int alignIndex(TextHAlignment a) {
  return a == TextHAlignment::Center ? 1 : a == TextHAlignment::Right ? 2 : 0;
}
int alignIndex(TextVAlignment a) {
  return a == TextVAlignment::Center ? 1 : a == TextVAlignment::Bottom ? 2 : 0;
}
}  // namespace

void WebTextRasterizer::loadManifest() {
  if (manifestLoaded_) return;
  // Set before the file is read, so a missing or unreadable manifest is tried only once.
  manifestLoaded_ = true;
  if (!FileUtils::instance().isFileExist("fonts.plist")) {
    LUMEN_WARN("No fonts manifest (fonts.plist): the browser's own fonts stand in for missing characters");
    return;
  }
  auto manifest = PlistValue::fromFile("fonts.plist");
  if (!manifest) return;
  // Faces must be filled before the fallbacks, whose names resolveFont looks up in this table.
  if (const PlistValue* faces = manifest->dictForKey("Faces"))
    for (const auto& [name, file] : faces->entries())
      if (file.isString()) faces_[name] = file.asString();
  if (const PlistValue* list = manifest->arrayForKey("Fallbacks")) {
    for (const auto& item : list->items()) {
      if (!item.isDict()) continue;
      std::string regular = resolveFont(item.stringForKey("Regular"));
      std::string bold = resolveFont(item.stringForKey("Bold"));
      // One weight stands in for the other, so a stored fallback has both paths filled.
      if (regular.empty()) regular = bold;
      if (bold.empty()) bold = regular;
      if (!regular.empty()) fallbacks_.push_back({regular, bold});
    }
  }
}

std::string WebTextRasterizer::resolveFont(const std::string& fontName) {
  if (fontName.empty()) return {};
  auto& files = FileUtils::instance();
  auto face = faces_.find(fontName);
  // A listed face whose file is not found falls through to the lookup by file name.
  if (face != faces_.end()) {
    std::string path = files.fullPathForFilename(face->second);
    if (!path.empty()) return path;
  }
  std::string lower = fontName;
  // Only the extension test uses the lower-case copy; lookups keep the name's own spelling. The
  // unsigned char matters because tolower is undefined for negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.ends_with(".ttf") || lower.ends_with(".otf") || lower.ends_with(".ttc"))
    return files.fullPathForFilename(fontName);
  std::string path = files.fullPathForFilename(fontName + ".ttf");
  return path.empty() ? files.fullPathForFilename(fontName + ".otf") : path;
}

std::string WebTextRasterizer::fontStack(const TextStyle& style) {
  loadManifest();
  std::string lower = style.fontName;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool bold = lower.find("bold") != std::string::npos || lower.find("black") != std::string::npos ||
                    lower.find("heavy") != std::string::npos;
  std::string own = resolveFont(style.fontName);
  // insert reports true only for a new name, so each missing font is warned about once.
  if (own.empty() && reported_.insert(style.fontName).second)
    LUMEN_WARN("Font not found: %s (a name without extension is looked up as name.ttf)",
               style.fontName.c_str());
  std::string stack = own.empty() ? std::string() : quotedFamily(own);
  for (const auto& fallback : fallbacks_) {
    const std::string& file = bold ? fallback.bold : fallback.regular;
    // The label's own face already leads the list.
    if (file == own) continue;
    stack += (stack.empty() ? "" : ", ") + quotedFamily(file);
  }
  return stack;
}

TextMetrics WebTextRasterizer::layout(const std::string& text, const TextStyle& style) {
  std::string stack = fontStack(style);
  int size[2] = {0, 0};
  // Null pixels ask for measurement only. The size is rounded to at least 1, so 12.4 is measured
  // as 12.
  if (stack.empty() || !qb_text_run(text.c_str(), stack.c_str(), std::max(1.0f, std::round(style.fontSize)),
                                    style.dimensions.width, style.dimensions.height, alignIndex(style.hAlign),
                                    alignIndex(style.vAlign), size, nullptr))
    return estimateText(text, style);
  TextMetrics m;
  m.size = Size(static_cast<float>(size[0]), static_cast<float>(size[1]));
  m.textSize = m.size;
  m.fontSize = style.fontSize;
  // The line count is inferred from the height: 58 high at size 16 is 58 / 19.2, or 3 lines.
  m.lines =
      text.empty() ? 0 : std::max(1, static_cast<int>(std::lround(m.size.height / (1.2f * style.fontSize))));
  return m;
}

bool WebTextRasterizer::rasterize(const std::string& text, const TextStyle& style, float scaleX, float scaleY,
                                  TextBitmap& out) {
  out = TextBitmap();
  std::string stack = fontStack(style);
  if (stack.empty()) return false;
  out.metrics = layout(text, style);
  float scale = std::max(scaleX, scaleY);
  // Scales end up between 1 and 4: 0.5 gives 1 and 6 gives 4, while an infinite one gives 1.
  if (!std::isfinite(scale) || scale < 1) scale = 1;
  scale = std::min(scale, 4.0f);
  // Rounded before scaling, to enlarge the size that layout measured: 12.6 at scale 2 gives 26,
  // not 25.2.
  const float fontSize = std::max(1.0f, std::round(style.fontSize)) * scale;
  const float boxW = style.dimensions.width * scale, boxH = style.dimensions.height * scale;
  int size[2] = {0, 0};
  // The first pass finds the bitmap's size; the second, with the same arguments, draws into the
  // buffer allocated from it.
  if (!qb_text_run(text.c_str(), stack.c_str(), fontSize, boxW, boxH, alignIndex(style.hAlign),
                   alignIndex(style.vAlign), size, nullptr))
    return false;
  out.scaleX = out.scaleY = scale;
  // Nothing to draw counts as success and leaves the bitmap empty.
  if (size[0] <= 0 || size[1] <= 0) return true;
  out.width = size[0];
  out.height = size[1];
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  qb_text_run(text.c_str(), stack.c_str(), fontSize, boxW, boxH, alignIndex(style.hAlign),
              alignIndex(style.vAlign), size, out.rgba.data());
  return true;
}

}  // namespace lumen
