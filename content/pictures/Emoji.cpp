/*
 * Turns named emoji and icons into cairo surfaces. An icon set is read once from JSON into maps,
 * and each later render looks up an SVG fragment, wraps it in a complete document and rasterises
 * it with librsvg. The emoji library puts 3D WebP stills in front of that: a name becomes a
 * codepoint string, which becomes a file name, and the flat icon is used when no still can be had.
 * Loading has to come first, since lookups read only what it stored. Failures are logged and come
 * back as empty results, not exceptions.
 */
#include "Emoji.h"

#include <librsvg/rsvg.h>
#include <webp/decode.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Json.h"
#include "base/Log.h"

namespace qb::art {

namespace {
// A file that cannot be opened gives an empty string, so callers notice it only when the parse or
// decode that follows fails.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Renders an SVG document into a w x h viewport of the surface.
Surface renderSvg(const std::string& svg, int w, int h, double vx, double vy, double vw, double vh) {
  GError* err = nullptr;
  // The handle is owned here and needs the g_object_unref below; on failure there is no handle,
  // only the GError to free.
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err);
  if (!handle) {
    lumen::logf(lumen::LogLevel::Error, "picgen: bad SVG: %s", err ? err->message : "?");
    if (err) g_error_free(err);
    return {};
  }
  Surface out(w, h);
  RsvgRectangle viewport{vx, vy, vw, vh};
  if (!rsvg_handle_render_document(handle, out.cr(), &viewport, &err)) {
    lumen::logf(lumen::LogLevel::Error, "picgen: SVG render failed: %s", err ? err->message : "?");
    if (err) g_error_free(err);
  }
  g_object_unref(handle);
  out.finishDrawing();
  return out;
}
}  // namespace

bool IconSet::load(const std::string& iconsJson, const std::string& charsJson) {
  std::string error;
  auto doc = lumen::Json::parse(readFile(iconsJson), &error);
  if (!doc || !doc->isObject()) {
    lumen::logf(lumen::LogLevel::Error, "picgen: cannot read icon set %s: %s", iconsJson.c_str(),
                error.c_str());
    return false;
  }
  // Collection-wide defaults for icons without a size of their own; 16 applies when the collection
  // gives none either.
  double defW = (*doc)["width"].isNumber() ? (*doc)["width"].asNumber() : 16;
  double defH = (*doc)["height"].isNumber() ? (*doc)["height"].asNumber() : 16;
  for (const auto& [name, v] : (*doc)["icons"].members()) {
    Icon icon;
    icon.body = v["body"].asString();
    icon.left = v["left"].asNumber();
    icon.top = v["top"].asNumber();
    icon.width = v["width"].isNumber() ? v["width"].asNumber() : defW;
    icon.height = v["height"].isNumber() ? v["height"].asNumber() : defH;
    icons_[name] = std::move(icon);
  }
  for (const auto& [name, v] : (*doc)["aliases"].members()) aliases_[name] = v["parent"].asString();
  if (!charsJson.empty()) {
    auto chars = lumen::Json::parse(readFile(charsJson));
    // The file maps codepoints to names and is turned round here. Several codes may share a name,
    // and the first one met is kept. A file that does not parse leaves codes_ as it was without
    // failing the load.
    if (chars)
      for (const auto& [code, name] : chars->members())
        if (!codes_.count(name.asString())) codes_[name.asString()] = code;
  }
  // Success means at least one icon is held.
  return !icons_.empty();
}

// Tries the exact name, then a single alias step; an alias whose parent is itself an alias is not
// followed further. The pointer refers into icons_, so it must not outlive that map entry.
const IconSet::Icon* IconSet::find(const std::string& name) const {
  auto it = icons_.find(name);
  if (it != icons_.end()) return &it->second;
  auto al = aliases_.find(name);
  if (al != aliases_.end()) {
    it = icons_.find(al->second);
    if (it != icons_.end()) return &it->second;
  }
  return nullptr;
}

bool IconSet::has(const std::string& name) const {
  return find(name) != nullptr;
}

// Follows the same name-then-alias order as find, but against codes_, so an alias shares its
// parent's codepoints unless it has its own.
std::string IconSet::codepoints(const std::string& name) const {
  auto it = codes_.find(name);
  if (it == codes_.end()) {
    auto al = aliases_.find(name);
    if (al != aliases_.end()) it = codes_.find(al->second);
  }
  return it == codes_.end() ? std::string() : it->second;
}

Surface IconSet::render(const std::string& name, int size) const {
  const Icon* icon = find(name);
  if (!icon) {
    lumen::logf(lumen::LogLevel::Error, "picgen: no icon named %s", name.c_str());
    return {};
  }
  std::ostringstream svg;
  // The viewBox carries the icon's own origin and size, and the square viewport does the scaling.
  // A 36 x 24 icon at size 72 is drawn 72 x 48, with 12 empty rows above and below.
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << icon->left << ' ' << icon->top << ' '
      << icon->width << ' ' << icon->height << "\" width=\"" << icon->width << "\" height=\"" << icon->height
      << "\">" << icon->body << "</svg>";
  return renderSvg(svg.str(), size, size, 0, 0, size, size);
}

Surface IconSet::renderStretched(const std::string& name, int w, int h) const {
  const Icon* icon = find(name);
  if (!icon) {
    lumen::logf(lumen::LogLevel::Error, "picgen: no icon named %s", name.c_str());
    return {};
  }
  std::ostringstream svg;
  // Without preserveAspectRatio="none" the icon would keep its shape and leave empty bands
  // whenever w:h differs from the viewBox.
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << icon->left << ' ' << icon->top << ' '
      << icon->width << ' ' << icon->height << "\" width=\"" << w << "\" height=\"" << h
      << "\" preserveAspectRatio=\"none\">" << icon->body << "</svg>";
  return renderSvg(svg.str(), w, h, 0, 0, w, h);
}

Surface loadWebp(const std::string& path) {
  std::string data = readFile(path);
  int w = 0, h = 0;
  uint8_t* rgba = WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &w, &h);
  if (!rgba) {
    lumen::logf(lumen::LogLevel::Error, "picgen: cannot decode %s", path.c_str());
    return {};
  }
  Surface out(w, h);
  // Cairo wants pending drawing completed before its pixels are written directly, and mark_dirty
  // afterwards so that it notices the change.
  out.finishDrawing();
  auto* dst = cairo_image_surface_get_data(out.get());
  int stride = cairo_image_surface_get_stride(out.get());
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by cairo's stride in bytes, which need not be taken as w * 4, while the
    // decoded buffer is tightly packed.
    auto* row = reinterpret_cast<uint32_t*>(dst + y * stride);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = rgba + (static_cast<size_t>(y) * w + x) * 4;
      uint32_t a = p[3];
      // WebP gives straight colour, cairo's ARGB32 wants it multiplied by alpha. Adding 127 rounds
      // to nearest: c = 255 with a = 128 gives 32767 / 255 = 128.
      auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
    }
  }
  WebPFree(rgba);
  cairo_surface_mark_dirty(out.get());
  return out;
}

bool EmojiLibrary::load(const std::string& nodeModules) {
  std::string flat = nodeModules + "/@iconify-json/fluent-emoji-flat/";
  bool ok = flat_.load(flat + "icons.json", flat + "chars.json");
  dir3d_ = nodeModules + "/@lobehub/fluent-emoji-3d/assets/";
  // An empty dir3d_ is the mark for "no 3D set". Its absence does not fail the load; only the flat
  // set decides the result.
  if (!std::filesystem::is_directory(dir3d_)) dir3d_.clear();
  return ok;
}

std::string EmojiLibrary::path3d(const std::string& name) const {
  if (dir3d_.empty()) return {};
  std::string code = flat_.codepoints(name);
  if (code.empty()) return {};
  std::string stripped = code;
  // Removes each "-fe0f" (five characters), the emoji variation selector, because the two sets may
  // differ in where they write it. "2764-fe0f" is tried as such and then as "2764"; "2764" is also
  // tried as "2764-fe0f".
  for (size_t p; (p = stripped.find("-fe0f")) != std::string::npos;) stripped.erase(p, 5);
  for (const std::string& c : {code, stripped, stripped + "-fe0f"}) {
    std::string p = dir3d_ + c + ".webp";
    if (std::filesystem::exists(p)) return p;
  }
  return {};
}

bool EmojiLibrary::has3d(const std::string& name) const {
  return !path3d(name).empty();
}

Surface EmojiLibrary::render(const std::string& name, int size, bool prefer3d) const {
  if (prefer3d) {
    std::string p = path3d(name);
    if (!p.empty()) {
      Surface still = loadWebp(p);
      // A still that exists but does not decode falls through to the flat icon.
      if (still.valid()) return fitInto(still, size, size);
    }
  }
  return flat_.render(name, size);
}

}  // namespace qb::art
