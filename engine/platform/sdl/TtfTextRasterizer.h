#pragma once
// Labels' text through SDL2_ttf with HarfBuzz shaping.
//
// Font names: a name the manifest's Faces table lists means the file it gives; otherwise "X.ttf"
// (or .otf/.ttc) is a content file found through FileUtils, and a name without an extension is
// looked up as "name.ttf", then "name.otf". A missing font is logged once and the fallback faces
// stand in for it.
//
// Fallback faces come from the content's fonts manifest ("fonts.plist", see docs/content-formats.md):
// a character the requested face lacks is drawn with the first fallback whose ranges hold it and
// whose face has it, else with the first fallback that has it, so no language shows empty boxes.
// A bold label (its face's style name says Bold, Black or Heavy, or its name says bold) uses the
// fallbacks' bold files. Every run is shaped with the direction and script of its characters
// (Arabic and Hebrew right to left; Devanagari, Thai, ... with their own shaping rules); words of
// the other direction inside a line are reordered as blocks (a simplified bidirectional layout).
// Lines wrap at spaces, and between any two CJK characters; a word wider than the box is broken
// between characters.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "render/TextRasterizer.h"

typedef struct _TTF_Font TTF_Font;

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

  Size measure(const std::string& text, const TextStyle& style) override;
  bool rasterize(const std::string& text, const TextStyle& style, TextBitmap& out) override;

  struct Layout;
  struct Face {
    TTF_Font* font;
    const std::vector<std::pair<char32_t, char32_t>>* ranges;
  };

 private:
  // Lays the text out; text that overflows a fixed-height box is shrunk until it fits (down to
  // `minFontSize`, 0: 60 % of the asked size) so that no line is cut off.
  bool layout(const std::string& text, const TextStyle& style, Layout& out, float minFontSize = 0);
  std::vector<Face> facesFor(const TextStyle& style);
  TTF_Font* open(const std::string& path, int pixelSize);
  void loadManifest();

  bool ready_ = false;
  bool manifestLoaded_ = false;
  std::vector<Fallback> fallbacks_;
  std::map<std::string, std::string> faces_;  // game font name -> content file, from the manifest
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
  std::map<TTF_Font*, std::string> fontPaths_;
  std::map<std::string, std::string> damage_;  // font file -> why it cannot be used (empty: usable)
  std::set<std::string> reported_;
};

}  // namespace lumen
