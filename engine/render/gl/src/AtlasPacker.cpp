/*
 * Packs rectangles by keeping a list of disjoint free areas: place() takes one, cuts it and
 * returns the leftovers through addFree(), and release() and grow() feed the same list. Each slot
 * must be released once, with the rectangle it was given, because a count of placed slots decides
 * when the page is empty.
 */
#include "render/AtlasPacker.h"

#include <algorithm>

namespace lumen {

bool AtlasPacker::place(int width, int height, Slot& slot) {
  if (width <= 0 || height <= 0 || width > size_ || height > height_) return false;
  // Highest bottom edge first keeps a page's pictures near its top, so the rows a taller page adds
  // stay whole; then the closest fit.
  size_t best = free_.size();
  int bestBottom = 0, bestWaste = 0;
  for (size_t i = 0; i < free_.size(); ++i) {
    const Slot& f = free_[i];
    if (f.width < width || f.height < height) continue;
    const int bottom = f.y + height;
    const int waste = std::min(f.width - width, f.height - height);
    // An index equal to the list's size means nothing has been found yet.
    if (best == free_.size() || bottom < bestBottom || (bottom == bestBottom && waste < bestWaste)) {
      best = i;
      bestBottom = bottom;
      bestWaste = waste;
    }
  }
  if (best == free_.size()) return false;
  // A copy, since the erase below would invalidate a reference.
  const Slot f = free_[best];
  free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(best));
  slot = {f.x, f.y, width, height};
  // The cut runs along the shorter leftover side, leaving the larger piece whole.
  Slot right, below;
  // For 100x50 in a free 256x256 the leftovers are 156 and 206, so right becomes 156x50 and below
  // 256x206.
  if (f.width - width < f.height - height) {
    right = {f.x + width, f.y, f.width - width, height};
    below = {f.x, f.y + height, f.width, f.height - height};
  } else {
    right = {f.x + width, f.y, f.width - width, f.height};
    below = {f.x, f.y + height, width, f.height - height};
  }
  if (right.width > 0 && right.height > 0) addFree(right);
  if (below.width > 0 && below.height > 0) addFree(below);
  ++placed_;
  return true;
}

void AtlasPacker::addFree(Slot rect) {
  // A join can give the rectangle a new whole edge in common with another, so the scan restarts
  // until nothing joins.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < free_.size(); ++i) {
      const Slot& g = free_[i];
      if (g.y == rect.y && g.height == rect.height &&
          (g.x + g.width == rect.x || rect.x + rect.width == g.x)) {
        rect = {std::min(g.x, rect.x), rect.y, g.width + rect.width, rect.height};
      } else if (g.x == rect.x && g.width == rect.width &&
                 (g.y + g.height == rect.y || rect.y + rect.height == g.y)) {
        rect = {rect.x, std::min(g.y, rect.y), rect.width, g.height + rect.height};
      } else {
        continue;
      }
      free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
      joined = true;
      break;
    }
  }
  free_.push_back(rect);
}

void AtlasPacker::release(const Slot& slot) {
  if (slot.width <= 0 || slot.height <= 0 || placed_ == 0) return;
  if (--placed_ == 0) {
    // With nothing placed, the whole page is free again, which clears any fragments that could not
    // be joined.
    free_.assign(1, Slot{0, 0, size_, height_});
    return;
  }
  addFree(slot);
}

void AtlasPacker::grow(int height) {
  if (height <= height_) return;
  addFree({0, height_, size_, height - height_});
  height_ = height;
}

void AtlasPacker::grow(int width, int height) {
  // Height goes first, so the columns added next span the new height and no corner is left out.
  grow(height);
  if (width <= size_) return;
  addFree({size_, 0, width - size_, height_});
  size_ = width;
}

}  // namespace lumen
