/*
 * Maps full paths and caller-given keys to counted textures, filled on demand by addImage() or
 * ahead of time by preload() and preloadStep(). File names are resolved through keyFor(), so
 * different spellings of one file reach one entry. Cached textures stay until a removal call or a
 * replacement under the same key.
 */
#include "render/TextureCache.h"

#include <chrono>

#include "base/Log.h"
#include "data/FileUtils.h"
#include "render/Renderer.h"

namespace lumen {

TextureCache& TextureCache::getInstance() {
  static TextureCache* cache = new TextureCache();
  return *cache;
}

std::string TextureCache::keyFor(const std::string& name) const {
  std::string full = FileUtils::instance().fullPathForFilename(name);
  return full.empty() ? name : full;
}

Texture2D* TextureCache::addImage(const std::string& file) {
  if (file.empty()) {
    LUMEN_ERROR("Picture without a file name");
    return nullptr;
  }
  std::string key = keyFor(file);
  auto it = textures_.find(key);
  if (it != textures_.end()) return it->second.get();
  std::string error;
  Texture2D* texture = Texture2D::createWithFile(file, &error);
  if (!texture) {
    // One line per picture, however often it is asked for.
    if (reported_.insert(file).second) LUMEN_ERROR("Cannot load picture %s: %s", file.c_str(), error.c_str());
    return nullptr;
  }
  // Only successes are stored, so a file that failed is tried again at the next request.
  textures_[key] = texture;
  return texture;
}

void TextureCache::addTexture(const std::string& key, Texture2D* texture) {
  if (key.empty() || !texture) return;
  textures_[key] = texture;
}

Texture2D* TextureCache::textureForKey(const std::string& key) const {
  auto it = textures_.find(key);
  // The key is tried as given first, because addTexture() stores its keys unresolved.
  if (it == textures_.end()) it = textures_.find(keyFor(key));
  return it != textures_.end() ? it->second.get() : nullptr;
}

std::vector<std::string> TextureCache::cachedFiles() const {
  std::vector<std::string> files;
  for (const auto& [key, texture] : textures_)
    if (!texture->getFileName().empty()) files.push_back(texture->getFileName());
  return files;
}

void TextureCache::preload(const std::vector<std::string>& files) {
  preloadQueue_.insert(preloadQueue_.end(), files.begin(), files.end());
}

void TextureCache::preloadStep(Renderer& renderer, double budgetSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto begin = Clock::now();
  while (!preloadQueue_.empty()) {
    const std::string file = std::move(preloadQueue_.front());
    preloadQueue_.pop_front();
    const std::string key = keyFor(file);
    auto it = textures_.find(key);
    Texture2D* texture = nullptr;
    if (it != textures_.end()) {
      // A cached texture is still prepared below, since being cached does not mean the renderer
      // has it ready.
      texture = it->second.get();
    } else if (!FileUtils::instance().fullPathForFilename(file).empty()) {
      // The path is checked before this call because addImage() would log a missing file and note
      // it in reported_, silencing the later request that should report it.
      texture = addImage(file);
    }
    if (!texture) continue;
    renderer.prepareTexture(texture);
    // The clock is read after the work, so a budget of 0 still prepares one picture. Skipped files
    // do not reach this test.
    if (std::chrono::duration<double>(Clock::now() - begin).count() >= budgetSeconds) break;
  }
}

void TextureCache::removeUnusedTextures() {
  // What was not made ready in time the new scene has loaded itself.
  preloadQueue_.clear();
  // A texture on the GPU carries one more reference, the renderer's, which it gives up at the end
  // of the next frame once nobody else holds the texture.
  std::erase_if(textures_, [](const auto& entry) {
    // With gpuValid set, a count of 2 is dropped, while 3 means somebody else still holds the
    // texture and it stays.
    return entry.second->getReferenceCount() == (entry.second->gpuValid ? 2 : 1);
  });
}

void TextureCache::removeTexture(Texture2D* texture) {
  // Matching by pointer removes the texture under every key it was stored with.
  std::erase_if(textures_, [texture](const auto& entry) { return entry.second.get() == texture; });
}

void TextureCache::removeTextureForKey(const std::string& key) {
  auto it = textures_.find(key);
  if (it == textures_.end()) it = textures_.find(keyFor(key));
  if (it != textures_.end()) textures_.erase(it);
}

void TextureCache::removeAllTextures() {
  // The textures are released at the end of the function, when the map, the log memory and the
  // queue are already empty.
  std::map<std::string, RefPtr<Texture2D>> old;
  old.swap(textures_);
  reported_.clear();
  preloadQueue_.clear();
}

}  // namespace lumen
