/*
 * Estimates how long a player needs to notice a wanted item and to move to it. LevelPlay::play
 * computes the pulls once per level, then runs one search per target, which adds guidance and
 * fresh noise to those pulls and inspects items from the strongest down. The searches move nothing
 * in the game: they return an id and a time, and the caller advances the clock. Items and pulls
 * are matched by index, so both vectors must keep the same order and length.
 */
#include "PlayerModel.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace balance {

namespace {

// Takes its own copy to sort, because pulls() still needs the areas in item order afterwards.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Id 0 marks clutter and decoys, so it never matches, even if the list held a 0.
bool isWanted(const Item& item, const std::vector<int>& wanted) {
  return item.wantedId != 0 && std::find(wanted.begin(), wanted.end(), item.wantedId) != wanted.end();
}

// The activations of one search: pull, guidance for the wanted, fresh noise.
std::vector<double> activations(const std::vector<Item>& items, const std::vector<double>& pull,
                                const std::vector<int>& wanted, const ModelParameters& model,
                                std::mt19937_64& rng) {
  std::normal_distribution<double> noise(0, 1);
  std::vector<double> a(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    a[i] = pull[i] + (isWanted(items[i], wanted) ? model.guidance : 0) + noise(rng);
  return a;
}

}  // namespace

std::vector<double> pulls(const std::vector<Item>& items, double clutterMedian, double clutterIqr,
                          const ModelParameters& model) {
  std::vector<double> areas;
  // The floor of 1 keeps the logarithm below finite for an item with no area.
  for (const Item& item : items) areas.push_back(std::max(1.0, item.width * item.height));
  const double medianArea = std::max(1.0, median(areas));
  // A normal distribution's interquartile range is 1.349 standard deviations, so 2.698 gives a
  // spread of 2. Without a positive range, scores are left unscaled.
  const double spread = clutterIqr > 0 ? clutterIqr / 1.349 : 1;
  std::vector<double> out;
  // Four times the median area adds twice sizeWeight; a quarter of it subtracts as much.
  for (size_t i = 0; i < items.size(); ++i)
    out.push_back((items[i].score - clutterMedian) / spread +
                  model.sizeWeight * std::log2(areas[i] / medianArea));
  return out;
}

// Fitts's law: distance 300 to a width of 100 costs fittsA + 2 * fittsB, and zero distance still
// costs fittsA.
double pointingSeconds(double distance, double width, const ModelParameters& model) {
  return model.fittsA + model.fittsB * std::log2(std::max(0.0, distance) / std::max(1.0, width) + 1);
}

SearchResult searchScene(const std::vector<Item>& items, const std::vector<double>& pull,
                         const std::vector<int>& wanted, double fixation, const ModelParameters& model,
                         std::mt19937_64& rng) {
  const std::vector<double> a = activations(items, pull, wanted, model, rng);
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t l, size_t r) { return a[l] > a[r]; });
  SearchResult result;
  for (size_t rank = 0; rank < order.size(); ++rank) {
    const Item& item = items[order[rank]];
    if (!isWanted(item, wanted)) continue;
    result.wantedId = item.wantedId;
    // Every item ranked above the wanted one costs a fixation too: third place takes three.
    result.seconds = static_cast<double>(rank + 1) * fixation;
    return result;
  }
  result.seconds = static_cast<double>(order.size()) * fixation;
  return result;
}

SearchResult sweepWindow(const std::vector<Item>& items, const std::vector<double>& pull,
                         const std::vector<int>& wanted, const Window& window, double x, double y,
                         double fixation, const ModelParameters& model, std::mt19937_64& rng) {
  const std::vector<double> a = activations(items, pull, wanted, model, rng);
  // A raster of window centres, a window apart at most, over the window's range.
  auto steps = [&](double lo, double hi) {
    // At least two centres, so the division by n - 1 is defined. A range of 250 with size 100
    // gives four, about 83 apart.
    const int n = std::max(1, static_cast<int>(std::ceil((hi - lo) / window.size))) + 1;
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(lo + (hi - lo) * i / (n - 1));
    return out;
  };
  const std::vector<double> xs = steps(window.minX, window.maxX), ys = steps(window.minY, window.maxY);
  struct Tile {
    double x, y;
  };
  std::vector<Tile> tiles;
  // Odd rows run backwards, so changing rows moves the window only vertically.
  for (size_t row = 0; row < ys.size(); ++row)
    for (size_t k = 0; k < xs.size(); ++k) tiles.push_back({xs[row % 2 ? xs.size() - 1 - k : k], ys[row]});
  size_t start = 0;
  double nearest = 1e30;
  for (size_t t = 0; t < tiles.size(); ++t) {
    const double d = std::hypot(tiles[t].x - x, tiles[t].y - y);
    if (d < nearest) nearest = d, start = t;
  }

  SearchResult result;
  // Neighbouring windows can overlap; an item already looked at is not charged again.
  std::vector<char> inspected(items.size(), 0);
  double cx = x, cy = y;
  for (size_t k = 0; k < tiles.size(); ++k) {
    const Tile& tile = tiles[(start + k) % tiles.size()];
    const double move = std::hypot(tile.x - cx, tile.y - cy);
    // Skipped when the window stays put, since pointingSeconds would still charge fittsA.
    if (move > 0) result.seconds += pointingSeconds(move, window.size, model);
    cx = tile.x, cy = tile.y;
    std::vector<size_t> inside;
    for (size_t i = 0; i < items.size(); ++i)
      if (!inspected[i] && std::fabs(items[i].x - cx) <= window.size / 2 &&
          std::fabs(items[i].y - cy) <= window.size / 2)
        inside.push_back(i);
    std::sort(inside.begin(), inside.end(), [&](size_t l, size_t r) { return a[l] > a[r]; });
    for (size_t i : inside) {
      inspected[i] = 1;
      result.seconds += fixation;
      if (isWanted(items[i], wanted)) {
        result.wantedId = items[i].wantedId;
        result.windowX = cx, result.windowY = cy;
        return result;
      }
    }
  }
  // Nothing wanted was met: the time covers the whole sweep, and the window stays at the last
  // tile.
  result.windowX = cx, result.windowY = cy;
  return result;
}

}  // namespace balance
