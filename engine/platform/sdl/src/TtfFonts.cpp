/*
 * Finds the font files for a text style, checks them for damage and opens them, keeping open fonts
 * for reuse. A text goes through facesFor, which puts the style's own font first and then the
 * fallbacks with just their character coverage, and next through openUsed, which opens the faces
 * the analysed text needs. Names become paths in resolveFont, which consults the manifest that
 * loadManifest reads once. Open fonts are cached by path, size and resolution, while what was
 * learned about a file is cached by path alone. closeOldFonts frees font pointers, so it must not
 * run while a list of faces still in use holds one.
 */
#include <SDL2/SDL_ttf.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "TtfText.h"
#include "base/Log.h"
#include "data/FileUtils.h"
#include "data/PropertyList.h"

namespace lumen {

using namespace ttf_text;

namespace {

// Why an sfnt (TrueType/OpenType) file is unusable although it may still open: a table that ends
// beyond the end of the file (a file cut short). Empty when the table directory fits; collections
// and other formats are left to the font library.
std::string sfntDamage(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  // The stream was opened at its end, so the position is the file's size; read() seeks before each
  // access.
  const uint64_t fileSize = static_cast<uint64_t>(in.tellg());
  auto read = [&](size_t at, size_t count) {
    std::string bytes(count, '\0');
    in.seekg(static_cast<std::streamoff>(at));
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // A short read shrinks the result, so callers detect a truncated file by comparing sizes.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  };
  const std::string head = read(0, 12);
  if (head.size() < 12) return {};
  // Fields are big-endian. The casts to unsigned char keep bytes of 0x80 and above from being
  // sign-extended into the upper bits.
  auto u16 = [](const std::string& b, size_t at) {
    return static_cast<uint32_t>((static_cast<unsigned char>(b[at]) << 8) |
                                 static_cast<unsigned char>(b[at + 1]));
  };
  auto u32 = [&](const std::string& b, size_t at) { return (u16(b, at) << 16) | u16(b, at + 2); };
  const uint32_t version = u32(head, 0);
  if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
    return {};
  const size_t tables = u16(head, 4);
  // The directory follows the 12-byte header with 16 bytes per table: tag, checksum, offset,
  // length. Three tables take 48 bytes and end at byte 60.
  const std::string directory = read(12, tables * 16);
  if (directory.size() < tables * 16) return "its table directory is cut short";
  for (size_t i = 0; i < tables; ++i) {
    // Added in 64 bits, since two 32-bit values near the maximum would wrap to a small end and
    // pass the test.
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
  // Reads past the end give 0 instead of touching memory outside the buffer.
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
    // A table is summed as big-endian 32-bit words modulo 2^32, the last one padded with zero
    // bytes. A table of 6 bytes makes two words, the second holding two data bytes and two zeros.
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

// Fonts kept open between texts: a screen's labels use a few sizes of one or two faces; more stay
// open only while one text needs them.
constexpr size_t kFontsKeptOpen = 12;

}  // namespace

void TtfTextRasterizer::setFallbackFonts(const std::vector<std::string>& files) {
  // Set before the names are resolved, because resolveFont calls loadManifest, which would
  // otherwise append the manifest's fallbacks to this list.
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
  // Set before any work: resolveFont, called below for the fallbacks, calls back into this method
  // and must return at once. It also means a missing or unreadable manifest is tried and logged a
  // single time.
  manifestLoaded_ = true;
  if (!FileUtils::instance().isFileExist("fonts.plist")) {
    LUMEN_WARN("No fonts manifest (fonts.plist): characters a font lacks show as boxes");
    return;
  }
  auto manifest = PlistValue::fromFile("fonts.plist");
  if (!manifest) return;  // the reader logged why
  // Read ahead of the fallbacks, so that their file names can themselves be looked up in faces_ by
  // resolveFont.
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
    // A weight the entry does not name borrows the other's file name here; a weight that is named
    // but not found borrows the other's path further down. Either way both paths are filled in for
    // a fallback that is kept, and facesFor can take one without checking.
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
        // The digit check rejects signs, spaces and an 0x prefix, which strtoul would accept, and
        // six digits at most cannot overflow.
        auto hex = [](const std::string& part, unsigned long& out) {
          if (part.empty() || part.size() > 6 ||
              part.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
          out = std::strtoul(part.c_str(), nullptr, 16);
          return true;
        };
        auto dash = text.find('-');
        unsigned long first = 0, last = 0;
        // A single value is parsed into both ends, so "20AC" becomes the range 20AC to 20AC. Both
        // ends are inclusive: "0600-06FF" covers 256 characters. A range that fails is dropped
        // while the fallback keeps its others.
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
  // A mapped file that is not found falls through to the lookup by the font's own name.
  if (face != faces_.end() && face->second != fontName) {
    std::string path = files.fullPathForFilename(face->second);
    if (!path.empty()) return path;
  }
  auto dot = fontName.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : fontName.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only these endings count as a file name. "Menu.v2" has the ending "v2", so it is looked up as
  // "Menu.v2.ttf" and then "Menu.v2.otf". The result is empty when nothing is found.
  if (ext == "ttf" || ext == "otf" || ext == "ttc") return files.fullPathForFilename(fontName);
  std::string path = files.fullPathForFilename(fontName + ".ttf");
  if (path.empty()) path = files.fullPathForFilename(fontName + ".otf");
  return path;
}

// Returns a font owned by the cache, which callers must not close. A failure is cached too, as a
// null font, so a broken file is not tried again at the same size and resolution.
TTF_Font* TtfTextRasterizer::open(const std::string& path, int pointSize, unsigned dpiX, unsigned dpiY) {
  auto key = std::make_tuple(path, pointSize, dpiX, dpiY);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) {
    it->second.lastUse = ++uses_;
    return it->second.font;
  }
  TTF_Font* font = openChecked(path, pointSize, dpiX, dpiY);
  // Kept in step with fonts_: closeOldFonts removes this entry before closing the font, since a
  // later font could get the same address.
  if (font) fontPaths_[font] = path;
  fonts_.emplace(key, OpenFont{font, ++uses_});
  return font;
}

// Opens a font outside the cache; the caller owns the result, and open() stores it while
// coverageOf closes it. The directory and checksum tests run once per path, and an empty string in
// damage_ means that the directory test found nothing.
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
    // Recorded only after success, so a file whose glyphs fail is probed again if it is asked for
    // at another size.
    probed_.insert(path);
  }
  return font;
}

size_t TtfTextRasterizer::openFontCount() const {
  // Cached failures have a null font and are not counted.
  return static_cast<size_t>(std::count_if(fonts_.begin(), fonts_.end(),
                                           [](const auto& entry) { return entry.second.font != nullptr; }));
}

// Closes the least recently used fonts beyond the limit. Null entries are neither counted nor
// erased, so failures stay remembered.
void TtfTextRasterizer::closeOldFonts() {
  std::vector<decltype(fonts_)::iterator> open;
  for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
    if (it->second.font) open.push_back(it);
  if (open.size() <= kFontsKeptOpen) return;
  std::sort(open.begin(), open.end(), [](auto a, auto b) { return a->second.lastUse < b->second.lastUse; });
  // Written as a sum because open.size() - kFontsKeptOpen style arithmetic on unsigned values is
  // easy to get wrong when edited. With 15 open fonts, indexes 0 to 2 are closed, the ones with
  // the smallest lastUse.
  for (size_t i = 0; i + kFontsKeptOpen < open.size(); ++i) {
    fontPaths_.erase(open[i]->second.font);
    TTF_CloseFont(open[i]->second.font);
    fonts_.erase(open[i]);
  }
}

// The characters a font file maps, or null if it cannot be used; both outcomes are cached by path.
// The set belongs to coverage_ and is shared between the texts that ask for it.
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

// Fills in the fonts facesFor left null, after the analysis has assigned a face to each character.
// It stops with false at the first face that does not open; faces opened before it keep their
// fonts.
bool TtfTextRasterizer::openUsed(std::vector<Face>& faces, const Analysis& a, int pointSize, unsigned dpiX,
                                 unsigned dpiY) {
  for (size_t f = 0; f < faces.size(); ++f) {
    if (faces[f].font || !faces[f].path) continue;
    // Face 0 is opened even if no character uses it, because verticalMetrics takes the base line
    // height and ascent from it.
    if (f != 0 && std::find(a.faces.begin(), a.faces.end(), static_cast<int>(f)) == a.faces.end()) continue;
    faces[f].font = open(*faces[f].path, pointSize, dpiX, dpiY);
    if (!faces[f].font) return false;
  }
  return true;
}

// The order matters: Analysis::faces holds indexes into this list. If the style's own font is
// missing or broken, the first usable fallback becomes face 0, and the list is empty if there is
// none.
std::vector<TtfTextRasterizer::Face> TtfTextRasterizer::facesFor(const TextStyle& style, float fontSize,
                                                                 unsigned dpiX, unsigned dpiY) {
  std::vector<Face> faces;
  if (!ready_) return faces;
  loadManifest();
  const int pointSize = pointSizeOf(fontSize);
  std::string lowerName = style.fontName;
  std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // Bold fallbacks are chosen if the requested name contains "bold" in any case, as in
  // "Title-Bold", or if the opened font's style name says so.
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
    // The style's own font may also be listed as a fallback; it is not added a second time.
    if (file == path) continue;
    // The face points into fallbacks_ for its ranges and path, so it must not outlive a change to
    // that list. Its font stays null until openUsed finds that the text needs it, which spares
    // opening fallbacks that are not used.
    if (const hb_set_t* coverage = coverageOf(file))
      faces.push_back({nullptr, &fallback.ranges, coverage, &file});
  }
  return faces;
}

}  // namespace lumen
