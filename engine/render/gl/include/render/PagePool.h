#pragma once
// The shared page textures that small pictures and labels are packed onto: where each picture
// goes, when a page grows, how the pages are repacked on a scene change and when an emptied page
// goes. No GL here: the pool decides, and the GPU side is done by whoever implements PageStorage
// (the GL renderer), so the pool is tested without a context.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/Ref.h"
#include "render/AtlasPacker.h"
#include "render/Renderer.h"

namespace lumen {

class Texture2D;

// What the pool needs done on the GPU. Page names are never 0.
class PageStorage {
 public:
  // A new transparent page texture of that size.
  virtual uint32_t newPage(int width, int height) = 0;
  // RGBA rows of width x height into the page at (x, y).
  virtual void writePage(uint32_t page, int x, int y, int width, int height, const uint8_t* rgba) = 0;
  // A page of the new size holding the old one's texels at its origin, the old one deleted; 0 (and
  // the old page kept) when it cannot be copied.
  virtual uint32_t growPage(uint32_t page, int width, int height, int newWidth, int newHeight) = 0;
  // Copies out of `from` into other pages, between beginCopiesFrom (false: it cannot be read) and
  // endCopiesFrom; finishCopies once after the last of them.
  virtual bool beginCopiesFrom(uint32_t from) = 0;
  virtual void copyTo(uint32_t to, int toX, int toY, int fromX, int fromY, int width, int height) = 0;
  virtual void endCopiesFrom(uint32_t from) = 0;
  virtual void finishCopies() = 0;
  virtual void deletePage(uint32_t page) = 0;
  // The page grew: page coordinates already queued for it (fractions of its size) scale by these.
  virtual void pageGrew(const void* key, float scaleU, float scaleV) = 0;

 protected:
  ~PageStorage() = default;
};

class PagePool {
 public:
  static constexpr int kMaxPageSize = 2048;
  static constexpr int kMinPageSize = 1024;
  static constexpr int kStartPageSize = 256;

  // One shared texture with the pictures placed on it.
  struct Page {
    uint32_t name = 0;          // 0: the page was let go (made again before a new one is added)
    bool nearest = false;       // the filter now set on it
    int width = 0, height = 0;  // texels, powers of two up to the page size
    AtlasPacker packer{kMinPageSize};
  };

  // Side of a full page (kMinPageSize to kMaxPageSize).
  void setPageSize(int size);
  int pageSize() const { return pageSize_; }

  // Places width x height texels (RGBA rows of the texture's own width) with a one-texel rim that
  // repeats their edges on the first page with room, growing it if need be, or on a new page; sets
  // the texture's atlas fields. False when no page can take them.
  bool place(PageStorage& storage, Texture2D& texture, const uint8_t* rgba, int width, int height);
  // The texture leaves its page (its GPU copy is then not valid).
  void release(Texture2D& texture);
  // From the last page down: a page whose pictures (of `textures`) all fit in the free room of the
  // pages before it, as they are, is emptied into them and deleted.
  void repack(PageStorage& storage, const std::vector<RefPtr<Texture2D>>& textures);
  // Deletes the pages nothing is placed on any more, but the first one at its starting size.
  void deleteEmptied(PageStorage& storage);
  // Deletes every page (the renderer goes) or forgets them (their context was lost).
  void deleteAll(PageStorage& storage);
  void forgetAll() { pages_.clear(); }
  // True when a page texture was let go since the last call.
  bool takeFreed();

  // Pages that exist now.
  size_t count() const;
  Page& page(int index) { return pages_[static_cast<size_t>(index)]; }
  const Page& page(int index) const { return pages_[static_cast<size_t>(index)]; }
  // What batches of a page's pictures share (stable while the page lives).
  const void* key(int index) const { return &pages_[static_cast<size_t>(index)]; }
  // Page texture coordinates of a texture's own (u, v); for a texture of its own stored as its box
  // (Texture2D::storedW), the coordinates in that box.
  void toPage(const Texture2D& texture, Vertex& v) const;

 private:
  // The smallest size the page may grow to that takes a picture of needWidth x needHeight (its
  // rim included); false when none does.
  bool sizeToTake(const Page& page, int needWidth, int needHeight, int& width, int& height) const;
  bool grow(PageStorage& storage, Page& page, int newWidth, int newHeight);

  int pageSize_ = kMaxPageSize;
  std::deque<Page> pages_;  // a deque: batches keep pointers to pages
  bool freed_ = false;
};

}  // namespace lumen
