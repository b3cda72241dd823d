// The page pool without a GL context: where pictures go, how pages grow, repack and go, with the
// GPU side recorded by a fake storage.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "render/PagePool.h"
#include "render/Texture2D.h"

namespace lumen {
namespace {

// Keeps each page's size and every call made, as text.
class FakeStorage : public PageStorage {
 public:
  std::map<uint32_t, std::pair<int, int>> pages;  // live pages: name -> size
  std::vector<std::string> calls;
  std::vector<uint8_t> lastWrite;
  bool readable = true;
  uint32_t next = 1;

  uint32_t newPage(int width, int height) override {
    pages[next] = {width, height};
    calls.push_back("new " + std::to_string(next) + " " + size(width, height));
    return next++;
  }
  void writePage(uint32_t page, int x, int y, int width, int height, const uint8_t* rgba) override {
    lastWrite.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    calls.push_back("write " + std::to_string(page) + " at " + std::to_string(x) + "," + std::to_string(y) +
                    " " + size(width, height));
  }
  uint32_t growPage(uint32_t page, int width, int height, int newWidth, int newHeight) override {
    EXPECT_EQ(pages[page], std::make_pair(width, height));
    pages.erase(page);
    pages[next] = {newWidth, newHeight};
    calls.push_back("grow " + std::to_string(page) + " to " + std::to_string(next) + " " +
                    size(newWidth, newHeight));
    return next++;
  }
  bool beginCopiesFrom(uint32_t from) override {
    calls.push_back("begin " + std::to_string(from));
    return readable;
  }
  void copyTo(uint32_t to, int toX, int toY, int fromX, int fromY, int width, int height) override {
    calls.push_back("copy to " + std::to_string(to) + " at " + std::to_string(toX) + "," +
                    std::to_string(toY) + " from " + std::to_string(fromX) + "," + std::to_string(fromY) +
                    " " + size(width, height));
  }
  void endCopiesFrom(uint32_t from) override { calls.push_back("end " + std::to_string(from)); }
  void finishCopies() override { calls.push_back("finish"); }
  void deletePage(uint32_t page) override {
    EXPECT_EQ(pages.erase(page), 1u) << "deleted twice or never made: " << page;
    calls.push_back("delete " + std::to_string(page));
  }
  void pageGrew(const void*, float scaleU, float scaleV) override {
    calls.push_back("grew by " + std::to_string(scaleU) + "," + std::to_string(scaleV));
  }

 private:
  static std::string size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }
};

RefPtr<Texture2D> picture(int width, int height) {
  return Texture2D::createWithPixels(std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 200),
                                     width, height);
}

class PagePoolTest : public ::testing::Test {
 protected:
  void SetUp() override { pool.setPageSize(1024); }
  void TearDown() override { PoolManager::getInstance().drain(); }
  bool place(Texture2D& texture) {
    return pool.place(storage, texture, texture.pixels()->data(), texture.getPixelsWide(),
                      texture.getPixelsHigh());
  }
  FakeStorage storage;
  PagePool pool;
};

TEST_F(PagePoolTest, APictureGoesOnAPageWithARimThatRepeatsItsEdges) {
  // 2 x 2 texels: a b / c d.
  const std::vector<uint8_t> rgba = {1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255, 4, 0, 0, 255};
  RefPtr<Texture2D> texture = Texture2D::createWithPixels(rgba, 2, 2);
  ASSERT_TRUE(pool.place(storage, *texture, rgba.data(), 2, 2));
  EXPECT_EQ(storage.calls, (std::vector<std::string>{"new 1 256x256", "write 1 at 0,0 4x4"}));
  EXPECT_EQ(texture->atlasPage, 0);
  EXPECT_EQ(texture->atlasX, 1);
  EXPECT_EQ(texture->atlasY, 1);
  EXPECT_EQ(texture->atlasW, 2);
  EXPECT_EQ(pool.count(), 1u);
  // The red channel of the padded 4 x 4 block, row by row.
  std::vector<int> red;
  for (size_t i = 0; i < storage.lastWrite.size(); i += 4) red.push_back(storage.lastWrite[i]);
  EXPECT_EQ(red, (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
  // A texture coordinate of the picture lands inside its place on the page.
  Vertex v;
  v.u = 1;
  v.v = 0;
  pool.toPage(*texture, v);
  EXPECT_FLOAT_EQ(v.u, 3.0f / 256);
  EXPECT_FLOAT_EQ(v.v, 1.0f / 256);
}

TEST_F(PagePoolTest, APageGrowsWiderThenAnotherOpensAndAnEmptiedOneGoes) {
  RefPtr<Texture2D> a = picture(500, 500), b = picture(500, 500), c = picture(500, 500);
  ASSERT_TRUE(place(*a));
  ASSERT_TRUE(place(*b));  // the page doubles its width and keeps what it had
  ASSERT_TRUE(place(*c));  // full width, and half the full height already: a second page
  EXPECT_EQ(storage.calls,
            (std::vector<std::string>{"new 1 512x512", "write 1 at 0,0 502x502", "grow 1 to 2 1024x512",
                                      "grew by 0.500000,1.000000", "write 2 at 502,0 502x502",
                                      "new 3 512x512", "write 3 at 0,0 502x502"}));
  EXPECT_EQ(pool.count(), 2u);
  EXPECT_EQ(a->atlasPage, 0);
  EXPECT_EQ(b->atlasPage, 0);
  EXPECT_EQ(c->atlasPage, 1);
  EXPECT_TRUE(pool.takeFreed());  // the outgrown page
  EXPECT_FALSE(pool.takeFreed());

  // The second page emptied goes; the first, grown, goes too once emptied.
  pool.release(*c);
  EXPECT_EQ(c->atlasPage, -1);
  storage.calls.clear();
  pool.deleteEmptied(storage);
  EXPECT_EQ(storage.calls, (std::vector<std::string>{"delete 3"}));
  pool.release(*a);
  pool.release(*b);
  pool.deleteEmptied(storage);
  EXPECT_EQ(pool.count(), 0u);
  EXPECT_TRUE(storage.pages.empty());
  EXPECT_TRUE(pool.takeFreed());
  // The next picture makes the first page again, at the starting size, which an emptied first page
  // then keeps.
  RefPtr<Texture2D> small = picture(10, 10);
  ASSERT_TRUE(place(*small));
  EXPECT_EQ(small->atlasPage, 0);
  pool.release(*small);
  pool.deleteEmptied(storage);
  EXPECT_EQ(pool.count(), 1u);
}

TEST_F(PagePoolTest, APageGrowsOnceStraightToTheSmallestSizeThatTakesThePicture) {
  // A case figure, then a help card's board: the page needs four times its width and a little more
  // height. Doubling step by step copied the page at every size on the way and still found no room
  // for the board (a page the width of the first picture and then a strip above it), so it also
  // opened a second page.
  RefPtr<Texture2D> figure = picture(240, 306), board = picture(600, 560);
  ASSERT_TRUE(place(*figure));
  ASSERT_TRUE(place(*board));
  EXPECT_EQ(storage.calls,
            (std::vector<std::string>{"new 1 256x512", "write 1 at 0,0 242x308", "grow 1 to 2 1024x562",
                                      "grew by 0.250000,0.911032", "write 2 at 256,0 602x562"}));
  EXPECT_EQ(board->atlasPage, 0);

  // At 2048 texels a side the two fit on a page of 1024 x 1024, not of twice that width.
  PagePool large;
  large.setPageSize(2048);
  FakeStorage fresh;
  for (Texture2D* t : {figure.get(), board.get()})
    ASSERT_TRUE(large.place(fresh, *t, t->pixels()->data(), t->getPixelsWide(), t->getPixelsHigh()));
  EXPECT_EQ(fresh.pages, (std::map<uint32_t, std::pair<int, int>>{{2, {1024, 1024}}}));
}

TEST_F(PagePoolTest, ASceneChangeCopiesALaterPageIntoTheRoomLeftAndDeletesIt) {
  RefPtr<Texture2D> a = picture(500, 500), b = picture(500, 500), c = picture(500, 500);
  RefPtr<Texture2D> d = picture(100, 40);
  for (Texture2D* t : {a.get(), b.get(), c.get(), d.get()}) ASSERT_TRUE(place(*t));
  ASSERT_EQ(c->atlasPage, 1);
  ASSERT_EQ(d->atlasPage, 1);
  const int cX = c->atlasX, cY = c->atlasY, dX = d->atlasX, dY = d->atlasY;
  const std::string from = std::to_string(pool.page(1).name), to = std::to_string(pool.page(0).name);
  // The old scene's pictures leave the first page; the new scene keeps c and d.
  pool.release(*a);
  pool.release(*b);
  storage.calls.clear();
  pool.repack(storage, {c, d});
  EXPECT_EQ(pool.count(), 1u);
  EXPECT_EQ(c->atlasPage, 0);
  EXPECT_EQ(d->atlasPage, 0);
  ASSERT_EQ(storage.calls.size(), 6u);
  EXPECT_EQ(storage.calls[0], "begin " + from);
  // Each picture is copied with its rim from where it was.
  EXPECT_EQ(storage.calls[1], "copy to " + to + " at " + std::to_string(c->atlasX - 1) + "," +
                                  std::to_string(c->atlasY - 1) + " from " + std::to_string(cX - 1) + "," +
                                  std::to_string(cY - 1) + " 502x502");
  EXPECT_EQ(storage.calls[2], "copy to " + to + " at " + std::to_string(d->atlasX - 1) + "," +
                                  std::to_string(d->atlasY - 1) + " from " + std::to_string(dX - 1) + "," +
                                  std::to_string(dY - 1) + " 102x42");
  EXPECT_EQ(std::vector<std::string>(storage.calls.begin() + 3, storage.calls.end()),
            (std::vector<std::string>{"end " + from, "delete " + from, "finish"}));
  // The places taken stay taken: a picture as large as the room left does not fit beside them.
  RefPtr<Texture2D> e = picture(500, 500);
  ASSERT_TRUE(place(*e));
  EXPECT_EQ(e->atlasPage, 1);  // the freed page is made again
}

TEST_F(PagePoolTest, RepackingMovesNothingThatDoesNotFitOrCannotBeRead) {
  RefPtr<Texture2D> a = picture(500, 500), b = picture(500, 500), c = picture(500, 500);
  for (Texture2D* t : {a.get(), b.get(), c.get()}) ASSERT_TRUE(place(*t));
  storage.calls.clear();
  pool.repack(storage, {a, b, c});  // the first page is full
  EXPECT_TRUE(storage.calls.empty());
  EXPECT_EQ(pool.count(), 2u);

  pool.release(*a);
  storage.readable = false;
  pool.repack(storage, {b, c});
  EXPECT_EQ(storage.calls, (std::vector<std::string>{"begin 3", "finish"}));
  EXPECT_EQ(c->atlasPage, 1);
  EXPECT_EQ(pool.count(), 2u);
  // The room the failed move had taken on the first page is free again.
  RefPtr<Texture2D> d = picture(500, 500);
  ASSERT_TRUE(place(*d));
  EXPECT_EQ(d->atlasPage, 0);
}

}  // namespace
}  // namespace lumen
