#pragma once
// A named part of a texture, and the cache of frames by name.

#include <map>
#include <string>

#include "base/Geometry.h"
#include "base/Ref.h"
#include "render/Texture2D.h"

namespace lumen {

class SpriteFrame : public Ref {
 public:
  // `rect` in texture pixels; the whole texture when empty.
  static SpriteFrame* create(Texture2D* texture, const Rect& rect = Rect());
  // Null for a missing picture.
  static SpriteFrame* create(const std::string& file, const Rect& rect = Rect());
  Texture2D* getTexture() const { return texture_.get(); }
  const Rect& getRect() const { return rect_; }
  // The picture name the frame came from, when made from a file.
  const std::string& getFileName() const { return fileName_; }

 private:
  SpriteFrame() = default;
  RefPtr<Texture2D> texture_;
  Rect rect_;
  std::string fileName_;
};

class SpriteFrameCache {
 public:
  static SpriteFrameCache& getInstance();

  void addSpriteFrame(SpriteFrame* frame, const std::string& name);
  // Null (logged once per name) when there is no such frame.
  SpriteFrame* spriteFrameByName(const std::string& name);
  void removeSpriteFrameByName(const std::string& name);
  void purge();
  size_t count() const { return frames_.size(); }

 private:
  SpriteFrameCache() = default;
  std::map<std::string, RefPtr<SpriteFrame>> frames_;
  std::map<std::string, bool> reported_;
};

}  // namespace lumen
