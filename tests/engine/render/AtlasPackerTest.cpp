// Placing rectangles on a page and taking them back.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "render/AtlasPacker.h"

namespace lumen {
namespace {

bool overlap(const AtlasPacker::Slot& a, const AtlasPacker::Slot& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(AtlasPackerTest, PlacesInsideThePageWithoutOverlapUntilFull) {
  AtlasPacker packer(256);
  std::vector<AtlasPacker::Slot> slots;
  const int sizes[][2] = {{30, 20}, {100, 64}, {7, 9}, {256, 10}, {60, 21}, {1, 1}, {33, 64}};
  AtlasPacker::Slot slot;
  for (int round = 0; round < 40; ++round) {
    const int* size = sizes[round % 7];
    if (!packer.place(size[0], size[1], slot)) continue;
    EXPECT_EQ(slot.width, size[0]);
    EXPECT_EQ(slot.height, size[1]);
    EXPECT_GE(slot.x, 0);
    EXPECT_GE(slot.y, 0);
    EXPECT_LE(slot.x + slot.width, 256);
    EXPECT_LE(slot.y + slot.height, 256);
    for (const auto& other : slots) EXPECT_FALSE(overlap(slot, other)) << round;
    slots.push_back(slot);
  }
  EXPECT_GT(slots.size(), 10u);
  EXPECT_FALSE(packer.place(256, 256, slot));
  EXPECT_FALSE(packer.place(257, 1, slot));
  EXPECT_FALSE(packer.place(0, 5, slot));
}

TEST(AtlasPackerTest, FreedPlacesMergeAndTheEmptyPageTakesAWholePageRectangle) {
  AtlasPacker packer(128);
  AtlasPacker::Slot a, b, c, d;
  ASSERT_TRUE(packer.place(40, 16, a));
  ASSERT_TRUE(packer.place(40, 16, b));
  ASSERT_TRUE(packer.place(48, 16, c));
  ASSERT_TRUE(packer.place(128, 100, d));
  // a and b side by side, freed in either order, make room for one 80 wide on their row.
  packer.release(b);
  packer.release(a);
  AtlasPacker::Slot wide;
  ASSERT_TRUE(packer.place(80, 16, wide));
  EXPECT_EQ(wide.y, a.y);
  EXPECT_FALSE(packer.empty());
  for (const auto& s : {wide, c, d}) packer.release(s);
  EXPECT_TRUE(packer.empty());
  AtlasPacker::Slot all;
  EXPECT_TRUE(packer.place(128, 128, all));
}

// Rows emptied in the middle of a full page (a scene's pictures gone) take pictures of any height
// that fits them, not only of the height of what was there.
TEST(AtlasPackerTest, EmptiedRowsInTheMiddleTakePicturesOfAnotherHeight) {
  AtlasPacker packer(128);
  std::vector<AtlasPacker::Slot> rows(8);
  for (auto& row : rows) ASSERT_TRUE(packer.place(128, 16, row));
  AtlasPacker::Slot slot;
  ASSERT_FALSE(packer.place(10, 40, slot));  // full
  for (int i = 2; i <= 5; ++i) packer.release(rows[static_cast<size_t>(i)]);
  std::vector<AtlasPacker::Slot> tall(3);
  for (auto& t : tall) {
    ASSERT_TRUE(packer.place(40, 40, t));
    EXPECT_GE(t.y, rows[2].y);
    EXPECT_LE(t.y + t.height, rows[5].y + 16);
    EXPECT_FALSE(overlap(t, rows[1]) || overlap(t, rows[6]));
  }
  // What is left of the band below the tall row takes a short one.
  ASSERT_TRUE(packer.place(100, 20, slot));
  EXPECT_GE(slot.y, tall[0].y + 40);
  EXPECT_LE(slot.y + 20, rows[6].y);
  // Emptied again, the band is whole: a rectangle as tall as the four rows fits.
  for (const auto& t : tall) packer.release(t);
  packer.release(slot);
  ASSERT_TRUE(packer.place(128, 64, slot));
  EXPECT_EQ(slot.y, rows[2].y);
}

TEST(AtlasPackerTest, AGrownPageTakesWhatDidNotFitBelowWhatItHolds) {
  AtlasPacker packer(128, 32);
  AtlasPacker::Slot a, b, tall;
  ASSERT_TRUE(packer.place(100, 30, a));
  EXPECT_FALSE(packer.place(100, 30, b));
  EXPECT_FALSE(packer.place(10, 40, tall));
  packer.grow(64);
  ASSERT_TRUE(packer.place(100, 30, b));
  EXPECT_FALSE(overlap(a, b));
  EXPECT_LE(b.y + b.height, 64);
  // The column right of both, now 64 rows tall, takes what was taller than the page.
  ASSERT_TRUE(packer.place(10, 40, tall));
  EXPECT_FALSE(overlap(tall, a) || overlap(tall, b));
  EXPECT_LE(tall.y + tall.height, 64);
  packer.grow(16);  // never shrinks
  EXPECT_EQ(packer.height(), 64);
}

TEST(AtlasPackerTest, AWiderPageTakesMoreOnEveryRowBesideWhatItHolds) {
  AtlasPacker packer(64, 64);
  AtlasPacker::Slot a, b, c, d, e;
  ASSERT_TRUE(packer.place(40, 30, a));
  ASSERT_TRUE(packer.place(64, 30, b));  // a row of its own, full width
  EXPECT_FALSE(packer.place(40, 30, c));
  EXPECT_FALSE(packer.place(100, 8, d));
  packer.grow(128, 64);
  EXPECT_EQ(packer.width(), 128);
  ASSERT_TRUE(packer.place(40, 30, c));  // beside a, on its row
  EXPECT_EQ(c.y, a.y);
  ASSERT_TRUE(packer.place(64, 30, d));  // beside b
  EXPECT_EQ(d.y, b.y);
  for (const auto& [p, q] : {std::pair{a, c}, {a, d}, {b, c}, {b, d}, {c, d}}) EXPECT_FALSE(overlap(p, q));
  EXPECT_LE(c.x + c.width, 128);
  EXPECT_LE(d.x + d.width, 128);
  // Freed, the widened rows merge back whole: the empty page takes a whole-page rectangle.
  for (const auto& s : {a, b, c, d}) packer.release(s);
  EXPECT_TRUE(packer.place(128, 64, e));
}

}  // namespace
}  // namespace lumen
