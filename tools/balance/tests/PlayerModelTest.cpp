// The modelled player's searches: what makes them long or short, and the grid's sweep.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PlayerModel.h"

namespace balance {
namespace {

// A scene of 100 pieces of clutter scored 20..60 on a 10 x 10 raster, 40 points square, and the
// targets given (ids 1..).
std::vector<Item> scene(const std::vector<Item>& targets) {
  std::vector<Item> items;
  for (int i = 0; i < 100; ++i)
    items.push_back(
        {310.0 + 60 * (i % 10), 100.0 + 60 * (i / 10), 40, 40, 20.0 + 40.0 * ((i * 37) % 100) / 99, 0});
  items.insert(items.end(), targets.begin(), targets.end());
  return items;
}

double meanSearch(const std::vector<Item>& items, const std::vector<int>& wanted) {
  const ModelParameters model;
  const std::vector<double> pull = pulls(items, 40, 20, model);
  std::mt19937_64 rng(7);
  double total = 0;
  for (int i = 0; i < 2000; ++i) total += searchScene(items, pull, wanted, 0.25, model, rng).seconds;
  return total / 2000;
}

TEST(PlayerModelTest, HiddenSmallAndSingleTargetsTakeLonger) {
  const Item plain{600, 400, 40, 40, 40, 1};
  Item hidden = plain, small = plain, loud = plain;
  hidden.score = 20;
  small.width = small.height = 20;
  loud.score = 70;
  const double base = meanSearch(scene({plain}), {1});
  EXPECT_GT(meanSearch(scene({hidden}), {1}), 1.3 * base);
  EXPECT_GT(meanSearch(scene({small}), {1}), 1.3 * base);
  EXPECT_LT(meanSearch(scene({loud}), {1}), base / 1.3);
  // Four wanted at once: the first of them is met much sooner than one alone.
  Item a = plain, b = plain, c = plain, d = plain;
  a.wantedId = 1, b.wantedId = 2, c.wantedId = 3, d.wantedId = 4;
  EXPECT_LT(meanSearch(scene({a, b, c, d}), {1, 2, 3, 4}), base / 2.5);
  // A thing not wanted now is passed over like clutter.
  EXPECT_GT(meanSearch(scene({a, b}), {2}), meanSearch(scene({a, b}), {1, 2}));
}

TEST(PlayerModelTest, TheWindowSweepsTileByTileAndMissesWhatLiesOutsideItsReach) {
  const ModelParameters model;
  const Window window;
  std::mt19937_64 rng(3);
  const std::vector<Item> near = scene({{330, 90, 40, 40, 40, 1}});
  const std::vector<Item> far = scene({{900, 660, 40, 40, 40, 1}});
  const SearchResult quick =
      sweepWindow(near, pulls(near, 40, 20, model), {1}, window, 310, 75, 0.25, model, rng);
  const SearchResult slow =
      sweepWindow(far, pulls(far, 40, 20, model), {1}, window, 310, 75, 0.25, model, rng);
  ASSERT_EQ(quick.wantedId, 1);
  ASSERT_EQ(slow.wantedId, 1);
  EXPECT_LT(quick.seconds, slow.seconds);
  EXPECT_NEAR(slow.windowX, 920, 1e-9);
  EXPECT_NEAR(slow.windowY, 676, 1e-9);
  // Beyond every position of the window: never met.
  const std::vector<Item> outside = scene({{40, 740, 40, 40, 40, 1}});
  EXPECT_EQ(
      sweepWindow(outside, pulls(outside, 40, 20, model), {1}, window, 310, 75, 0.25, model, rng).wantedId,
      0);
}

TEST(PlayerModelTest, PointingTakesLongerOverDistanceAndToSmallTargets) {
  const ModelParameters model;
  EXPECT_DOUBLE_EQ(pointingSeconds(0, 40, model), model.fittsA);
  EXPECT_DOUBLE_EQ(pointingSeconds(120, 40, model), model.fittsA + 2 * model.fittsB);
  EXPECT_GT(pointingSeconds(120, 20, model), pointingSeconds(120, 40, model));
}

}  // namespace
}  // namespace balance
