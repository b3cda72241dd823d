#pragma once
// The modelled player of the balance report (docs/balance.md): how long a search of the scene takes
// before the eye meets one of the things wanted, and how long the finger takes to get there.
//
// Every thing in view is an item with a bottom-up pull (its hiddenness score against the clutter's
// spread, and its size). For one search the player gives each item an activation: its pull, plus
// the guidance of the wanted pictures for the things wanted, plus fresh noise; and inspects the
// items in falling activation, one fixation each, until one of them is wanted. Through the grid's
// window only the items inside the window can be inspected: the player sweeps the window over the
// scene, tile by tile.

#include <cstdint>
#include <random>
#include <vector>

namespace balance {

// The parameters of the model; docs/balance.md says where each value comes from. They are fixed:
// a level that comes out unfair is mended in its content or its clock, not here.
struct ModelParameters {
  // Seconds one inspected item costs (one fixation).
  double fixationSeconds = 0.275;
  // Spread of players: a player's fixations take exp(N(0, playerSpread)) times the mean.
  double playerSpread = 0.15;
  // Activation the wanted pictures add to the things wanted (in units of the noise).
  double guidance = 1.0;
  // Activation per doubling of an item's area over the case's median item.
  double sizeWeight = 0.5;
  // Pointing time a + b log2(D / W + 1) seconds for a distance D to a target of width W.
  double fittsA = 0.15;
  double fittsB = 0.15;
};

struct Item {
  double x = 0, y = 0;  // centre, design points of the scene at rest
  double width = 0, height = 0;
  double score = 0;  // the content generator's hiddenness score
  int wantedId = 0;  // the object or letter it is (0: clutter, or a thing never wanted)
};

// An item's bottom-up pull: its score against the clutter's median in units of the clutter's spread
// (interquartile range / 1.349), plus the size term against the median area of all items.
std::vector<double> pulls(const std::vector<Item>& items, double clutterMedian, double clutterIqr,
                          const ModelParameters& model);

// Seconds of a pointing movement over `distance` to a target `width` wide.
double pointingSeconds(double distance, double width, const ModelParameters& model);

struct SearchResult {
  int wantedId = 0;  // 0: nothing wanted was met
  double seconds = 0;
  // Grid: the window centre the sweep ended at.
  double windowX = 0, windowY = 0;
};

// A search of the whole scene for any of `wanted` (ids of items): the first wanted item in falling
// activation, and the fixations it took at `fixation` seconds each.
SearchResult searchScene(const std::vector<Item>& items, const std::vector<double>& pull,
                         const std::vector<int>& wanted, double fixation, const ModelParameters& model,
                         std::mt19937_64& rng);

// The window of the grid mode: a square of `size` points whose centre may stand in the rectangle
// (minX..maxX, minY..maxY).
struct Window {
  double size = 260;
  double minX = 310, maxX = 920, minY = 75, maxY = 676;
};

// A sweep of the window over the scene for any of `wanted`, from the window centre (x, y): the tiles
// of a raster covering the window's range in a serpentine, starting at the tile nearest the window;
// in each tile the items inside the window not inspected yet, in falling activation. The seconds
// hold the fixations and the drags from tile to tile (pointing time over the drag, window-wide).
SearchResult sweepWindow(const std::vector<Item>& items, const std::vector<double>& pull,
                         const std::vector<int>& wanted, const Window& window, double x, double y,
                         double fixation, const ModelParameters& model, std::mt19937_64& rng);

}  // namespace balance
