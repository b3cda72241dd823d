#include "render/TextureCache.h"

#include <chrono>

#include "base/Log.h"
#include "data/FileUtils.h"
#include "render/Graphics.h"
#include "render/Renderer.h"

namespace lumen {

namespace {
// The folder of the pictures at twice the resolution, inside each content folder.
constexpr const char* kVariantFolder = "2x";
}  // namespace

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
  // Keyed by the picture's 1x file whatever the scale, so the key stays when the scale changes.
  std::string key = keyFor(file);
  auto it = textures_.find(key);
  if (it != textures_.end()) return it->second.get();
  std::string error = "not found";
  const Found found = lookUp(file);
  Texture2D* texture = found.path.empty()
                           ? nullptr
                           : Texture2D::createWithFile(file, found.path, found.texelsPerPoint, &error);
  if (!texture) {
    // One line per picture, however often it is asked for.
    if (reported_.insert(file).second) LUMEN_ERROR("Cannot load picture %s: %s", file.c_str(), error.c_str());
    return nullptr;
  }
  // Picture files are only ever drawn from, so the renderer may pack them with others.
  texture->packable = true;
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
      texture = it->second.get();
    } else if (!FileUtils::instance()
                    .fullPathPreferring(scale_ > 1 ? kVariantFolder : "", file, nullptr)
                    .empty()) {
      texture = addImage(file);
    }
    if (!texture) continue;
    renderer.prepareTexture(texture);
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
  std::map<std::string, RefPtr<Texture2D>> old;
  old.swap(textures_);
  reported_.clear();
  preloadQueue_.clear();
  variantsAskedFor_.clear();
}

TextureCache::Found TextureCache::lookUp(const std::string& name) {
  FileUtils& files = FileUtils::instance();
  if (scale_ < 2) return {files.fullPathForFilename(name), 1};
  bool variant = false;
  std::string path = files.fullPathPreferring(kVariantFolder, name, &variant);
  if (!variant) {
    if (missingVariantHook_ && variantsAskedFor_.insert(name).second) missingVariantHook_(name);
    return {path, 1};
  }
  // A 2x picture must be twice its 1x picture each way, or what shows it would change size: a
  // wrong one is left aside for the 1x picture, with one log line.
  const std::string plain = files.fullPathForFilename(name);
  if (!plain.empty()) {
    const auto large = readImageFileSize(path), small = readImageFileSize(plain);
    if (large && small && (large->width != 2 * small->width || large->height != 2 * small->height)) {
      if (reported_.insert(std::string(kVariantFolder) + "/" + name).second)
        LUMEN_ERROR("Picture %s/%s is %dx%d, not twice %dx%d; the 1x picture is used", kVariantFolder,
                    name.c_str(), large->width, large->height, small->width, small->height);
      return {plain, 1};
    }
  }
  return {path, 2};
}

void TextureCache::setContentScale(int scale) {
  scale = scale >= 2 ? 2 : 1;
  if (scale == scale_) return;
  scale_ = scale;
  reloadChanged();
}

void TextureCache::refreshVariants() {
  variantsAskedFor_.clear();
  reloadChanged();
}

void TextureCache::reloadChanged() {
  for (auto& [key, texture] : textures_) {
    if (texture->getFileName().empty() || texture->getFullPath().empty()) continue;
    const Found found = lookUp(texture->getFileName());
    // A picture that is nowhere now (a 2x file alone, back at scale 1) stays as it is.
    if (found.path.empty() ||
        (found.path == texture->getFullPath() && found.texelsPerPoint == texture->getTexelsPerPoint()))
      continue;
    // The renderer lets go of the old picture's GPU copy before the texture changes under it.
    if (GraphicsBackend* backend = graphicsBackend()) backend->forgetTexture(*texture);
    std::string error;
    if (!texture->reloadFrom(found.path, found.texelsPerPoint, &error) && reported_.insert(found.path).second)
      LUMEN_ERROR("Cannot load picture %s: %s", found.path.c_str(), error.c_str());
  }
}

}  // namespace lumen
