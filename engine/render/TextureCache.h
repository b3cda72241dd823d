#pragma once
// Textures by file, loaded once. A missing or corrupt picture gives null and one log line naming it.

#include <map>
#include <set>
#include <string>

#include "base/Ref.h"
#include "render/Texture2D.h"

namespace lumen {

class TextureCache {
 public:
  static TextureCache& getInstance();

  // Cached by full path, so two names of one file share a texture.
  Texture2D* addImage(const std::string& file);
  // Registers a texture made elsewhere (from pixels) under a key.
  void addTexture(const std::string& key, Texture2D* texture);
  // By file name as asked for, full path or addTexture key; null when not cached.
  Texture2D* textureForKey(const std::string& key) const;
  // Drops textures nobody but the cache (and the renderer) holds.
  void removeUnusedTextures();
  void removeTexture(Texture2D* texture);
  void removeTextureForKey(const std::string& key);
  void removeAllTextures();
  size_t count() const { return textures_.size(); }

 private:
  TextureCache() = default;
  std::string keyFor(const std::string& name) const;

  std::map<std::string, RefPtr<Texture2D>> textures_;
  std::set<std::string> reported_;
};

}  // namespace lumen
