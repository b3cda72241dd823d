#pragma once
// Places rectangles on a page and takes them back, reusing freed space; the page can grow taller and
// wider. The free room is a set of disjoint rectangles: a rectangle goes into the free one where its
// bottom edge ends highest (ties: the one it fills most closely), and what is left of that one is cut
// in two along the shorter leftover side. Freed rectangles, and the pieces left by a cut, join free
// neighbours that share a whole edge with them; an emptied page is one free rectangle again.

#include <vector>

namespace lumen {

class AtlasPacker {
 public:
  struct Slot {
    int x = 0, y = 0, width = 0, height = 0;
  };

  explicit AtlasPacker(int size) : AtlasPacker(size, size) {}
  AtlasPacker(int width, int height) : size_(width), height_(height) {
    free_.push_back({0, 0, width, height});
  }

  // A place for a width x height rectangle, or false when the page has none.
  bool place(int width, int height, Slot& slot);
  // Gives back a slot `place` handed out.
  void release(const Slot& slot);
  bool empty() const { return placed_ == 0; }
  int width() const { return size_; }
  int height() const { return height_; }
  // Makes the page taller (never shorter): rows below the old bottom become free.
  void grow(int height);
  // Makes the page wider and taller (never smaller): columns right of the old edge become free on
  // every row.
  void grow(int width, int height);

 private:
  // Adds a free rectangle, joined with the free ones it shares a whole edge with.
  void addFree(Slot rect);

  int size_;  // the width
  int height_;
  int placed_ = 0;
  std::vector<Slot> free_;
};

}  // namespace lumen
