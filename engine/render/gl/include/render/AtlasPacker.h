#pragma once
// Places rectangles on a page and takes them back, reusing freed space; the page can grow taller and
// wider. Rows
// ("shelves") are opened top to bottom at the height of the first rectangle they take (rounded up to 8), and
// take later rectangles up to that height that are not much shorter, left to right, in any free
// span. Freed spans merge with their neighbours; an emptied row merges with empty rows beside it
// and is opened again at the height a rectangle needs; empty rows at the bottom close again.

#include <vector>

namespace lumen {

class AtlasPacker {
 public:
  struct Slot {
    int x = 0, y = 0, width = 0, height = 0;
  };

  explicit AtlasPacker(int size) : size_(size), height_(size) {}
  AtlasPacker(int width, int height) : size_(width), height_(height) {}

  // A place for a width x height rectangle, or false when the page has none.
  bool place(int width, int height, Slot& slot);
  // Gives back a slot `place` handed out.
  void release(const Slot& slot);
  bool empty() const { return placed_ == 0; }
  int width() const { return size_; }
  int height() const { return height_; }
  // Makes the page taller (never shorter): rows below the old bottom become free.
  void grow(int height) { height_ = height > height_ ? height : height_; }
  // Makes the page wider and taller (never smaller): columns right of the old edge become free on
  // every row.
  void grow(int width, int height);

 private:
  struct Span {
    int x0, x1;
  };
  struct Shelf {
    int y = 0, height = 0;
    std::vector<Span> free;  // sorted by x, never adjacent
  };
  int size_;  // the width
  int height_;
  int placed_ = 0;
  bool isEmpty(const Shelf& s) const {
    return s.free.size() == 1 && s.free[0].x0 == 0 && s.free[0].x1 == size_;
  }
  int top_ = 0;                 // first row below the open shelves
  std::vector<Shelf> shelves_;  // by y, each starting where the one before ends
};

}  // namespace lumen
