#pragma once
// Textures by file, loaded once. A missing or corrupt picture gives null and one log line naming it.
//
// Content scale: at 2 a picture name N is looked up as "2x/N" (the same picture at twice the
// resolution) before N in each content search path in turn, so a picture earlier in the search
// paths wins over a later one whatever its resolution; at 1 nothing in "2x/" is read. A texture
// from a 2x file keeps its size in design points (texels / 2). Changing the scale reloads in place
// (the same Texture2D objects, so sprites keep theirs) every cached picture whose lookup now gives
// another file; its GPU copy is let go first.

#include <deque>
#include <functional>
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

  // 1 or 2 (other values are taken as the nearer of the two). Reloads what the new scale looks
  // up differently; nothing happens when the scale stays.
  void setContentScale(int scale);
  int contentScale() const { return scale_; }
  // Looks every cached picture up again (new content files arrived, such as a downloaded package
  // of 2x pictures): those whose lookup now gives another file are reloaded in place. Names the
  // missing-variant hook was called with may be reported again.
  void refreshVariants();
  // Called at scale 2 with a picture's name when no "2x/" file of it was found, once per name
  // until refreshVariants() (the browser fetches the package holding it). Null: nothing is called.
  // It runs inside the cache's lookups: it queues its work and calls nothing of the cache.
  using MissingVariantHook = std::function<void(const std::string& name)>;
  void setMissingVariantHook(MissingVariantHook hook) { missingVariantHook_ = std::move(hook); }

 private:
  TextureCache() = default;
  std::string keyFor(const std::string& name) const;
  // Where picture `name` is read from at the current scale, and its texels per point; an empty
  // path when it is nowhere.
  struct Found {
    std::string path;
    int texelsPerPoint = 1;
  };
  Found lookUp(const std::string& name);
  void reloadChanged();

  std::map<std::string, RefPtr<Texture2D>> textures_;
  std::set<std::string> reported_;
  std::deque<std::string> preloadQueue_;
  int scale_ = 1;
  MissingVariantHook missingVariantHook_;
  std::set<std::string> variantsAskedFor_;
};

}  // namespace lumen
