/*
 * Makes sprite frames over textures and keeps a registry of them by name. Frames made from a file
 * get their texture through TextureCache, so frames of one picture share it.
 */
#include "render/SpriteFrame.h"

#include "base/Log.h"
#include "render/TextureCache.h"

namespace lumen {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect) {
  if (!texture) return nullptr;
  auto* frame = new SpriteFrame();
  frame->texture_ = texture;
  // Without a positive width and height the frame covers the whole texture, so a 0x10 rect does
  // too.
  frame->rect_ =
      (rect.size.width > 0 && rect.size.height > 0) ? rect : Rect(Vec2(), texture->getContentSize());
  frame->fileName_ = texture->getFileName();
  frame->autorelease();
  return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& file, const Rect& rect) {
  return create(TextureCache::getInstance().addImage(file), rect);
}

SpriteFrameCache& SpriteFrameCache::getInstance() {
  static SpriteFrameCache* cache = new SpriteFrameCache();
  return *cache;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
  if (!frame || name.empty()) return;
  frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) {
  auto it = frames_.find(name);
  if (it != frames_.end()) return it->second.get();
  // A first miss inserts false here, so a missing name is logged once until purge().
  if (!reported_[name]) {
    reported_[name] = true;
    LUMEN_ERROR("No sprite frame named %s", name.c_str());
  }
  return nullptr;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
  frames_.erase(name);
}

void SpriteFrameCache::purge() {
  // The frames are released when `old` goes out of scope, after the registry is already empty.
  std::map<std::string, RefPtr<SpriteFrame>> old;
  old.swap(frames_);
  reported_.clear();
}

}  // namespace lumen
