#pragma once
// The colour emoji sources: flat SVG icons (iconify JSON collections) rasterised with librsvg, and
// the softer 3D stills (WebP) where the 3D set has the same emoji.

#include <map>
#include <string>

#include "Art.h"

namespace qb::art {

class IconSet {
 public:
  // Loads an iconify collection file (icons.json); false and a log line when it cannot.
  bool load(const std::string& iconsJson, const std::string& charsJson = "");
  bool has(const std::string& name) const;
  // Renders the icon to fit a size x size square (its aspect kept, centred). Invalid when missing.
  Surface render(const std::string& name, int size) const;
  // Renders to exactly w x h (the viewBox stretched to fill), for flags.
  Surface renderStretched(const std::string& name, int w, int h) const;
  // Codepoints of an icon ("1f511"), empty when unknown.
  std::string codepoints(const std::string& name) const;

 private:
  struct Icon {
    std::string body;
    double left = 0, top = 0, width = 16, height = 16;
  };
  const Icon* find(const std::string& name) const;
  std::map<std::string, Icon> icons_;
  std::map<std::string, std::string> aliases_;
  std::map<std::string, std::string> codes_;
};

class EmojiLibrary {
 public:
  bool load(const std::string& nodeModules);
  bool has(const std::string& name) const { return flat_.has(name); }
  // The 3D still when one exists (and prefer3d), else the flat icon, fitted to size x size.
  Surface render(const std::string& name, int size, bool prefer3d = true) const;
  bool has3d(const std::string& name) const;

 private:
  std::string path3d(const std::string& name) const;
  IconSet flat_;
  std::string dir3d_;
};

// Decodes a WebP file to a surface; invalid on failure.
Surface loadWebp(const std::string& path);

}  // namespace qb::art
