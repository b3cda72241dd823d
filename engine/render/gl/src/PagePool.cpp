#include "render/PagePool.h"

#include <algorithm>
#include <cstring>

#include "render/Texture2D.h"

namespace lumen {

void PagePool::setPageSize(int size) {
  pageSize_ = std::clamp(size, kMinPageSize, kMaxPageSize);
}

size_t PagePool::count() const {
  return static_cast<size_t>(
      std::count_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.name != 0; }));
}

bool PagePool::takeFreed() {
  const bool freed = freed_;
  freed_ = false;
  return freed;
}

bool PagePool::place(PageStorage& storage, Texture2D& texture, const uint8_t* rgba, int width, int height) {
  const int paddedW = width + 2, paddedH = height + 2;
  AtlasPacker::Slot slot;
  size_t index = 0;
  // The first page with room, growing it if need be: what is shown together then shares a page.
  for (; index < pages_.size(); ++index) {
    Page& page = pages_[index];
    if (!page.name) continue;
    bool placed = page.packer.place(paddedW, paddedH, slot);
    int width = 0, height = 0;
    if (!placed && sizeToTake(page, paddedW, paddedH, width, height) && grow(storage, page, width, height))
      placed = page.packer.place(paddedW, paddedH, slot);
    if (placed) break;
  }
  if (index == pages_.size()) {
    // A page freed earlier is made again before a new one is added.
    index = static_cast<size_t>(
        std::find_if(pages_.begin(), pages_.end(), [](const Page& p) { return !p.name; }) - pages_.begin());
    if (index == pages_.size()) pages_.emplace_back();
    Page& page = pages_[index];
    page.width = page.height = kStartPageSize;
    while (page.width < paddedW && page.width < pageSize_) page.width *= 2;
    while (page.height < paddedH && page.height < pageSize_) page.height *= 2;
    page.packer = AtlasPacker(page.width, page.height);
    if (!page.packer.place(paddedW, paddedH, slot)) return false;
    page.name = storage.newPage(page.width, page.height);
    page.nearest = false;
  }
  Page& page = pages_[index];
  // The picture with its rim: row and column 0 and the last ones repeat the picture's edges.
  const int sourceW = texture.getPixelsWide();
  // A copy made for this upload only: kept between uploads it would hold the largest one's memory.
  std::vector<uint8_t> padded(static_cast<size_t>(paddedW) * paddedH * 4);
  for (int y = 0; y < paddedH; ++y) {
    const int sy = std::clamp(y - 1, 0, height - 1);
    const uint8_t* row = rgba + static_cast<size_t>(sy) * sourceW * 4;
    uint8_t* out = &padded[static_cast<size_t>(y) * paddedW * 4];
    std::memcpy(out, row, 4);
    std::memcpy(out + 4, row, static_cast<size_t>(width) * 4);
    std::memcpy(out + (paddedW - 1) * 4, row + (width - 1) * 4, 4);
  }
  storage.writePage(page.name, slot.x, slot.y, paddedW, paddedH, padded.data());
  texture.atlasPage = static_cast<int>(index);
  texture.atlasX = slot.x + 1;
  texture.atlasY = slot.y + 1;
  texture.atlasW = width;
  texture.atlasH = height;
  return true;
}

bool PagePool::sizeToTake(const Page& page, int needWidth, int needHeight, int& width, int& height) const {
  // Rows run the page's full width, which packs a scene's pictures as tightly as full-width pages
  // do, so of two sizes as large the wider wins. Taller only up to half the full size (or as tall as
  // the picture): a page being grown is in memory twice, old and new, and a full page's 16 MB grown
  // from 8 MB made the largest peak of a level; another page is opened instead, and the batching
  // joins what the two pages split. The page grows once, straight to that size: each growth is a
  // copy with the old page beside it, and a software GL frees the old one only some draws later,
  // so growing by doubling held every size on the way at once.
  if (needWidth > pageSize_ || needHeight > pageSize_) return false;
  const int tallest = std::min(pageSize_, std::max(pageSize_ / 2, needHeight));
  double best = 0;
  for (int w = page.width; w <= pageSize_; w *= 2) {
    for (int h = page.height;; h = std::min(tallest, h * 2)) {
      const double area = static_cast<double>(w) * h;
      if ((w != page.width || h != page.height) &&
          (best == 0 || area < best || (area == best && w > width))) {
        AtlasPacker grown = page.packer;
        grown.grow(w, h);
        AtlasPacker::Slot slot;
        if (grown.place(needWidth, needHeight, slot)) {
          best = area;
          width = w;
          height = h;
        }
      }
      if (h >= tallest) break;
    }
  }
  return best > 0;
}

bool PagePool::grow(PageStorage& storage, Page& page, int newWidth, int newHeight) {
  const int oldWidth = page.width, oldHeight = page.height;
  const uint32_t grown = storage.growPage(page.name, oldWidth, oldHeight, newWidth, newHeight);
  if (!grown) return false;
  freed_ = true;
  page.name = grown;
  page.nearest = false;
  page.width = newWidth;
  page.height = newHeight;
  page.packer.grow(newWidth, newHeight);
  // Page coordinates already queued for this page are fractions of its size: they shrink.
  storage.pageGrew(&page, static_cast<float>(oldWidth) / static_cast<float>(newWidth),
                   static_cast<float>(oldHeight) / static_cast<float>(newHeight));
  return true;
}

void PagePool::repack(PageStorage& storage, const std::vector<RefPtr<Texture2D>>& textures) {
  // From the last page down: a page whose pictures all fit in the free room of the pages before it
  // (as they are, none grown, so nothing new is allocated) is emptied into them and goes.
  bool copied = false;
  for (size_t from = pages_.size(); from-- > 1;) {
    if (!pages_[from].name) continue;
    struct Move {
      Texture2D* texture;
      size_t page;
      AtlasPacker::Slot slot;
    };
    std::vector<Move> moves;
    for (const auto& texture : textures)
      if (texture->atlasPage == static_cast<int>(from)) moves.push_back({texture.get(), 0, {}});
    // Tallest first: they then take the rows of about their height.
    std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
      return a.texture->atlasH != b.texture->atlasH ? a.texture->atlasH > b.texture->atlasH
                                                    : a.texture->atlasW > b.texture->atlasW;
    });
    size_t placed = 0;
    for (; placed < moves.size(); ++placed) {
      Move& move = moves[placed];
      bool found = false;
      for (size_t to = 0; to < from && !found; ++to) {
        if (!pages_[to].name) continue;
        found = pages_[to].packer.place(move.texture->atlasW + 2, move.texture->atlasH + 2, move.slot);
        if (found) move.page = to;
      }
      if (!found) break;
    }
    if (placed < moves.size()) {
      for (size_t i = 0; i < placed; ++i) pages_[moves[i].page].packer.release(moves[i].slot);
      continue;
    }
    copied = true;
    if (!storage.beginCopiesFrom(pages_[from].name)) {
      for (const Move& move : moves) pages_[move.page].packer.release(move.slot);
      break;
    }
    for (const Move& move : moves) {
      Texture2D& t = *move.texture;
      storage.copyTo(pages_[move.page].name, move.slot.x, move.slot.y, t.atlasX - 1, t.atlasY - 1,
                     t.atlasW + 2, t.atlasH + 2);
      t.atlasPage = static_cast<int>(move.page);
      t.atlasX = move.slot.x + 1;
      t.atlasY = move.slot.y + 1;
    }
    storage.endCopiesFrom(pages_[from].name);
    storage.deletePage(pages_[from].name);
    pages_[from].name = 0;
    freed_ = true;
  }
  if (copied) storage.finishCopies();
}

void PagePool::release(Texture2D& texture) {
  if (texture.atlasPage < 0 || static_cast<size_t>(texture.atlasPage) >= pages_.size()) return;
  Page& page = pages_[static_cast<size_t>(texture.atlasPage)];
  page.packer.release({texture.atlasX - 1, texture.atlasY - 1, texture.atlasW + 2, texture.atlasH + 2});
  texture.atlasPage = -1;
  texture.gpuValid = false;
}

void PagePool::deleteEmptied(PageStorage& storage) {
  // Empty pages give their memory back; the first is kept at its starting size (made again smaller
  // if it had grown), so pictures that come and go every frame do not make a page each time.
  for (size_t i = 0; i < pages_.size(); ++i) {
    Page& page = pages_[i];
    if (!page.name || !page.packer.empty()) continue;
    if (i == 0 && page.width == kStartPageSize && page.height == kStartPageSize) continue;
    storage.deletePage(page.name);
    page.name = 0;
    freed_ = true;
  }
}

void PagePool::deleteAll(PageStorage& storage) {
  for (Page& page : pages_)
    if (page.name) storage.deletePage(page.name);
  pages_.clear();
}

void PagePool::toPage(const Texture2D& texture, Vertex& v) const {
  if (texture.atlasPage < 0) {
    // A picture stored as its box: coordinates move into the box (outside it they clamp to the rim).
    v.u = (v.u * static_cast<float>(texture.getPixelsWide()) - static_cast<float>(texture.storedX)) /
          static_cast<float>(texture.storedW);
    v.v = (v.v * static_cast<float>(texture.getPixelsHigh()) - static_cast<float>(texture.storedY)) /
          static_cast<float>(texture.storedH);
    return;
  }
  const Page& page = pages_[static_cast<size_t>(texture.atlasPage)];
  const float height = static_cast<float>(page.height);
  v.u = (static_cast<float>(texture.atlasX) + v.u * static_cast<float>(texture.atlasW)) /
        static_cast<float>(page.width);
  v.v = (static_cast<float>(texture.atlasY) + v.v * static_cast<float>(texture.atlasH)) / height;
}

}  // namespace lumen
