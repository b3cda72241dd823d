#include "render/AtlasPacker.h"

#include <algorithm>

namespace lumen {

bool AtlasPacker::place(int width, int height, Slot& slot) {
  if (width <= 0 || height <= 0 || width > size_ || height > height_) return false;
  // The best shelf wastes the fewest rows: tall enough, not more than a third (or 8 rows) taller.
  Shelf* best = nullptr;
  size_t bestSpan = 0;
  for (Shelf& shelf : shelves_) {
    if (shelf.height < height || shelf.height > std::max(height + 8, height * 4 / 3)) continue;
    if (best && shelf.height >= best->height) continue;
    for (size_t i = 0; i < shelf.free.size(); ++i) {
      if (shelf.free[i].x1 - shelf.free[i].x0 >= width) {
        best = &shelf;
        bestSpan = i;
        break;
      }
    }
  }
  const int rows = (height + 7) / 8 * 8;
  if (!best) {
    // An empty row band left between others (its pictures gone) takes the new row at its top; the
    // rest of it stays free for more.
    size_t band = shelves_.size();
    for (size_t i = 0; i < shelves_.size(); ++i)
      if (isEmpty(shelves_[i]) && shelves_[i].height >= height &&
          (band == shelves_.size() || shelves_[i].height < shelves_[band].height))
        band = i;
    if (band != shelves_.size()) {
      Shelf& empty = shelves_[band];
      if (empty.height > rows) {
        Shelf rest{empty.y + rows, empty.height - rows, {{0, size_}}};
        empty.height = rows;
        shelves_.insert(shelves_.begin() + static_cast<std::ptrdiff_t>(band) + 1, rest);
      }
      best = &shelves_[band];
      bestSpan = 0;
    }
  }
  if (!best) {
    const int open = std::min(height_ - top_, rows);
    if (open < height) return false;
    shelves_.push_back({top_, open, {{0, size_}}});
    top_ += open;
    best = &shelves_.back();
    bestSpan = 0;
  }
  Span& span = best->free[bestSpan];
  slot = {span.x0, best->y, width, height};
  span.x0 += width;
  if (span.x0 == span.x1) best->free.erase(best->free.begin() + static_cast<std::ptrdiff_t>(bestSpan));
  ++placed_;
  return true;
}

void AtlasPacker::grow(int width, int height) {
  grow(height);
  if (width <= size_) return;
  for (Shelf& shelf : shelves_) {
    if (!shelf.free.empty() && shelf.free.back().x1 == size_)
      shelf.free.back().x1 = width;
    else
      shelf.free.push_back({size_, width});
  }
  size_ = width;
}

void AtlasPacker::release(const Slot& slot) {
  auto shelf = std::find_if(shelves_.begin(), shelves_.end(), [&](const Shelf& s) { return s.y == slot.y; });
  if (shelf == shelves_.end() || slot.width <= 0) return;
  auto& free = shelf->free;
  auto at = std::lower_bound(free.begin(), free.end(), slot.x, [](const Span& s, int x) { return s.x0 < x; });
  at = free.insert(at, {slot.x, slot.x + slot.width});
  // Merge with the span after, then with the one before.
  if (at + 1 != free.end() && at->x1 == (at + 1)->x0) {
    at->x1 = (at + 1)->x1;
    free.erase(at + 1);
  }
  if (at != free.begin() && (at - 1)->x1 == at->x0) {
    (at - 1)->x1 = at->x1;
    free.erase(at);
  }
  --placed_;
  // An emptied row band joins the empty bands beside it, so that taller rows fit there again.
  if (isEmpty(*shelf)) {
    size_t i = static_cast<size_t>(shelf - shelves_.begin());
    if (i + 1 < shelves_.size() && isEmpty(shelves_[i + 1])) {
      shelves_[i].height += shelves_[i + 1].height;
      shelves_.erase(shelves_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    if (i > 0 && isEmpty(shelves_[i - 1])) {
      shelves_[i - 1].height += shelves_[i].height;
      shelves_.erase(shelves_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Empty shelves at the bottom of the page close, so their rows can open at another height.
  while (!shelves_.empty() && isEmpty(shelves_.back())) {
    top_ = shelves_.back().y;
    shelves_.pop_back();
  }
}

}  // namespace lumen
