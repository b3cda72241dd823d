#pragma once
// Textures by file, loaded once. A missing or corrupt picture gives null and one log line naming it.

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "render/Texture2D.h"

namespace lumen {

class Renderer;

class TextureCache {
 public:
  static TextureCache& getInstance();

  // Cached by full path, so two names of one file share a texture.
  Texture2D* addImage(const std::string& file);
  // Registers a texture made elsewhere (from pixels) under a key.
  void addTexture(const std::string& key, Texture2D* texture);
  // By file name as asked for, full path or addTexture key; null when not cached.
  Texture2D* textureForKey(const std::string& key) const;
  // Drops textures nobody but the cache (and the renderer) holds, and the preloads not yet done
  // (the Director purges once a new scene has taken what it uses).
  void removeUnusedTextures();

  // Queues pictures a scene about to be built will show, to be made ready between frames
  // (preloadStep) while the game waits anyway; the cache keeps them until the purge after the next
  // scene change, when that scene holds those it uses. Missing files are skipped without a log
  // line: the scene that asks for them reports them.
  void preload(const std::vector<std::string>& files);
  // Makes queued pictures ready with the renderer until `budgetSeconds` have passed (at least one
  // picture per call). The Director calls it once per frame, before drawing.
  void preloadStep(Renderer& renderer, double budgetSeconds);
  size_t pendingPreloads() const { return preloadQueue_.size(); }
  void removeTexture(Texture2D* texture);
  void removeTextureForKey(const std::string& key);
  void removeAllTextures();
  size_t count() const { return textures_.size(); }
  // File names (as first asked for) of the cached file textures.
  std::vector<std::string> cachedFiles() const;

 private:
  TextureCache() = default;
  std::string keyFor(const std::string& name) const;

  std::map<std::string, RefPtr<Texture2D>> textures_;
  std::set<std::string> reported_;
  std::deque<std::string> preloadQueue_;
};

}  // namespace lumen
