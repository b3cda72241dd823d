#pragma once
// Labels' text on the desktop: SDL2_ttf draws the glyphs (shaped by HarfBuzz, run by run),
// libunibreak finds where lines may break (libthai where Thai words meet), FriBidi resolves the
// direction of every character, HarfBuzz's character database gives each character its script.
//
// Font names: a name the manifest's Faces table lists means the file it gives; otherwise "X.ttf"
// (or .otf/.ttc) is a content file found through FileUtils, and a name without an extension is
// looked up as "name.ttf", then "name.otf". A missing font is logged once and the fallback faces
// stand in for it.
//
// Fallback faces come from the content's fonts manifest ("fonts.plist", see docs/content-formats.md):
// a character the requested face lacks is drawn with the first fallback whose ranges hold it and
// whose face has it, else with the first fallback that has it, so no language shows empty boxes.
// A stretch of one script is drawn with one face where some face has all of it (joining scripts
// break apart when split between faces). A bold label (its face's style name says Bold, Black or
// Heavy, or its name says bold) uses the fallbacks' bold files.
//
// Layout: paragraphs end at mandatory breaks (newlines). Lines wrap at the break opportunities of
// the Unicode line-breaking rules (spaces; between CJK characters, but never before closing
// punctuation, small kana or the prolonged sound mark (strict line breaking) nor after an opening
// bracket; between Thai words), a word wider than the box is
// broken between its characters, and each line's runs are put in visual order from their bidi
// levels (Arabic and Hebrew lines with numbers and Latin names inside). The paragraph's direction
// is that of its first strong character.

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "render/TextRasterizer.h"

typedef struct _TTF_Font TTF_Font;
typedef struct _ThBrk ThBrk;
typedef struct hb_set_t hb_set_t;

namespace lumen {

class TtfTextRasterizer : public TextRasterizer {
 public:
  TtfTextRasterizer();
  ~TtfTextRasterizer() override;
  TtfTextRasterizer(const TtfTextRasterizer&) = delete;
  TtfTextRasterizer& operator=(const TtfTextRasterizer&) = delete;

  // False when SDL_ttf could not start; every label then uses the estimate.
  bool isReady() const { return ready_; }

  struct Fallback {
    std::string name;
    std::string regular;  // full paths
    std::string bold;
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };

  // Fallback face files (for regular and bold labels alike), in order of preference. Without a
  // call, the manifest "fonts.plist" is read on first use.
  void setFallbackFonts(const std::vector<std::string>& files);
  const std::vector<Fallback>& fallbacks();

  // The full path a font name resolves to, or empty.
  std::string resolveFont(const std::string& fontName);

  TextMetrics layout(const std::string& text, const TextStyle& style) override;
  // Fonts open at some size now (each holds its face's tables, glyph cache and shaper).
  size_t openFontCount() const;
  bool rasterize(const std::string& text, const TextStyle& style, float scaleX, float scaleY,
                 TextBitmap& out) override;

  // A face at one size and resolution. A fallback is opened only once a character of the text
  // needs it (`font` stays null until then); which characters it has comes from `coverage`.
  struct Face {
    TTF_Font* font;
    const std::vector<std::pair<char32_t, char32_t>>* ranges;
    const hb_set_t* coverage = nullptr;
    const std::string* path = nullptr;
  };
  struct Analysis;
  struct Layout;

 private:
  // The text's lines in points; a text that overflows a fixed-height box is laid out smaller
  // until it fits (down to 60 % of the asked size) so that no line is cut off.
  bool layoutLines(const std::string& text, const TextStyle& style, Analysis& analysis, Layout& out);
  // The label's face, then the fallbacks, at `fontSize` points and the given resolution.
  std::vector<Face> facesFor(const TextStyle& style, float fontSize, unsigned dpiX, unsigned dpiY);
  TTF_Font* open(const std::string& path, int pointSize, unsigned dpiX, unsigned dpiY);
  // Opens the file at that size, or null (logged once) when it is damaged or unreadable.
  TTF_Font* openChecked(const std::string& path, int pointSize, unsigned dpiX, unsigned dpiY);
  // Opens the faces of `faces` the text's characters use (and the first), at the faces' size.
  bool openUsed(std::vector<Face>& faces, const Analysis& a, int pointSize, unsigned dpiX, unsigned dpiY);
  // The characters a fallback file has, or null when the file cannot be used.
  const hb_set_t* coverageOf(const std::string& path);
  // Closes the fonts used longest ago beyond the ones kept open; no face is in use when called.
  void closeOldFonts();
  void findThaiBreaks(const std::vector<char32_t>& cps, std::vector<char>& breaks);
  void loadManifest();

  bool ready_ = false;
  bool manifestLoaded_ = false;
  std::vector<Fallback> fallbacks_;
  std::map<std::string, std::string> faces_;  // game font name -> content file, from the manifest
  struct OpenFont {
    TTF_Font* font = nullptr;  // null: the file cannot be used
    unsigned long lastUse = 0;
  };
  std::map<std::tuple<std::string, int, unsigned, unsigned>, OpenFont> fonts_;
  unsigned long uses_ = 0;
  std::map<std::string, hb_set_t*> coverage_;  // fallback file -> its characters (null: unusable)
  std::set<std::string> probed_;               // files whose glyphs all loaded once
  std::map<TTF_Font*, std::string> fontPaths_;
  std::map<std::string, std::string> damage_;  // font file -> why it cannot be used (empty: usable)
  std::set<std::string> reported_;
  ThBrk* thaiBreaker_ = nullptr;
  bool thaiBreakerTried_ = false;
};

}  // namespace lumen
