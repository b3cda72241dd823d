// The frame recorder without a GL context: joining batches, the two-way merge and cutting out what
// an opaque picture hides.

#include <gtest/gtest.h>

#include <vector>

#include "render/FrameRecorder.h"

namespace lumen {
namespace {

// An upright quad of (x0, y0)-(x1, y1) with texture coordinates running along it; `tag` in its red.
Quad box(float x0, float y0, float x1, float y1, uint8_t tag = 255) {
  auto at = [tag](float x, float y, float u, float v) {
    Vertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.u = u;
    vertex.v = v;
    vertex.r = tag;
    return vertex;
  };
  return Quad{at(x0, y0, 0, 1), at(x1, y0, 1, 1), at(x0, y1, 0, 0), at(x1, y1, 1, 0)};
}

const int kPageA = 0, kPageB = 0;
const void* const kA = &kPageA;
const void* const kB = &kPageB;

void record(FrameRecorder& recorder, const void* key, std::vector<Quad> quads, bool join = true) {
  recorder.record(BatchSource{key, nullptr, true}, nullptr, BlendFunc{}, ColorMask{}, true,
                  reinterpret_cast<const Vertex*>(quads.data()), quads.size() * 4, join);
}

// The quads of each batch, by their red tags.
std::vector<std::vector<int>> tags(const FrameRecorder& recorder) {
  std::vector<std::vector<int>> out;
  for (const FrameRecorder::Batch& batch : recorder.batches()) {
    out.emplace_back();
    for (size_t i = 0; i < batch.count; i += 4) out.back().push_back(recorder.vertices(batch)[i].r);
  }
  return out;
}

double area(const FrameRecorder& recorder) {
  double total = 0;
  for (const FrameRecorder::Batch& batch : recorder.batches())
    for (size_t i = 0; i < batch.count; i += 4) {
      const Vertex* v = recorder.vertices(batch) + i;
      total += static_cast<double>(v[1].x - v[0].x) * (v[2].y - v[0].y);
    }
  return total;
}

TEST(FrameRecorderTest, QuadsOfTheLastBatchesStateJoinItWhenJoiningIsOn) {
  FrameRecorder recorder;
  record(recorder, kA, {box(0, 0, 10, 10, 1)});
  record(recorder, kA, {box(20, 0, 30, 10, 2)});
  record(recorder, kB, {box(40, 0, 50, 10, 3)});
  record(recorder, kB, {box(60, 0, 70, 10, 4)}, false);
  EXPECT_EQ(tags(recorder), (std::vector<std::vector<int>>{{1, 2}, {3}, {4}}));
  recorder.clear();
  EXPECT_TRUE(recorder.empty());
}

TEST(FrameRecorderTest, MergeJoinsSplitBatchesOnlyWhereNothingBetweenOverlaps) {
  struct Case {
    const char* name;
    Quad between;
    std::vector<std::vector<int>> after;
  };
  const Case cases[] = {
      // A, B, A with B apart: the two A batches join, drawn where the first was.
      {"apart", box(100, 100, 120, 120, 2), {{1, 3}, {2}}},
      // B under the second A: the first A moves after B instead, drawn where the second was.
      {"under the later one", box(45, 0, 60, 10, 2), {{2}, {1, 3}}},
      // B under both: neither A can move past it.
      {"under both", box(5, 0, 55, 10, 2), {{1}, {2}, {3}}},
  };
  for (const Case& c : cases) {
    FrameRecorder recorder;
    record(recorder, kA, {box(0, 0, 10, 10, 1)});
    record(recorder, kB, {c.between});
    record(recorder, kA, {box(50, 0, 60, 10, 3)});
    recorder.merge();
    EXPECT_EQ(tags(recorder), c.after) << c.name;
  }
  // B over the first A: the second A still moves before B, which it does not overlap, and the
  // second B then joins the first.
  FrameRecorder recorder;
  record(recorder, kA, {box(0, 0, 10, 10, 1)});
  record(recorder, kB, {box(5, 0, 20, 10, 2)});
  record(recorder, kA, {box(50, 0, 60, 10, 3)});
  record(recorder, kB, {box(100, 0, 110, 10, 4)});
  recorder.merge();
  EXPECT_EQ(tags(recorder), (std::vector<std::vector<int>>{{1, 3}, {2, 4}}));
}

TEST(FrameRecorderTest, HidingDropsWhatIsCoveredCutsWhatCrossesAndLeavesTheRest) {
  FrameRecorder recorder;
  record(recorder, kA, {box(0, 0, 100, 100, 1)});                          // across the area
  record(recorder, kB, {box(40, 40, 60, 60, 2), box(45, 45, 55, 55, 3)});  // wholly under it
  record(recorder, kA, {box(200, 0, 210, 10, 4)}, false);                  // beside it
  const size_t besideFirst = recorder.batches()[2].first;
  recorder.hideUnder(Rect(30, 30, 40, 40));
  // The batch wholly under it goes; the crossing quad is the eight cells around the hole.
  ASSERT_EQ(recorder.batches().size(), 2u);
  EXPECT_EQ(tags(recorder)[0], std::vector<int>(8, 1));
  EXPECT_NEAR(area(recorder), 100.0 * 100 - 40 * 40 + 10 * 10, 0.01);
  // The batch it does not reach keeps its vertices where they were.
  EXPECT_EQ(recorder.batches()[1].first, besideFirst);
  EXPECT_EQ(tags(recorder)[1], std::vector<int>{4});
  for (size_t i = 0; i < recorder.batches()[0].count; i += 4) {
    const Vertex* v = recorder.vertices(recorder.batches()[0]) + i;
    const bool inside = v[0].x >= 30 && v[1].x <= 70 && v[0].y >= 30 && v[2].y <= 70;
    EXPECT_FALSE(inside) << "a piece inside the hidden area";
    // Texture coordinates follow the cut: u runs with x over the quad.
    EXPECT_FLOAT_EQ(v[0].u, v[0].x / 100);
  }
}

TEST(FrameRecorderTest, ABatchShrunkInPlaceStillTakesTheNextQuadsOfItsState) {
  FrameRecorder recorder;
  record(recorder, kA, {box(0, 0, 10, 10, 1)});
  record(recorder, kB, {box(40, 40, 50, 50, 2), box(200, 0, 210, 10, 3)});
  recorder.hideUnder(Rect(35, 35, 20, 20));  // B keeps its second quad, in place
  record(recorder, kB, {box(300, 0, 310, 10, 5)});
  EXPECT_EQ(tags(recorder), (std::vector<std::vector<int>>{{1}, {3, 5}}));
  const FrameRecorder::Batch& b = recorder.batches()[1];
  EXPECT_FLOAT_EQ(recorder.vertices(b)[0].x, 200);
  EXPECT_FLOAT_EQ(recorder.vertices(b)[4].x, 300);
}

TEST(FrameRecorderTest, AGrownPageScalesOnlyItsOwnBatches) {
  FrameRecorder recorder;
  record(recorder, kA, {box(0, 0, 10, 10, 1)});
  record(recorder, kB, {box(20, 0, 30, 10, 2)});
  recorder.scaleTexCoords(kA, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(recorder.vertices(recorder.batches()[0])[1].u, 0.5f);
  EXPECT_FLOAT_EQ(recorder.vertices(recorder.batches()[0])[0].v, 0.25f);
  EXPECT_FLOAT_EQ(recorder.vertices(recorder.batches()[1])[1].u, 1.0f);
}

}  // namespace
}  // namespace lumen
