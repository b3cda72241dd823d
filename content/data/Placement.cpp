#include "Placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "CaseWords.h"

namespace qbdata {
namespace {

// splitmix64: small, fast and identical on every platform, so the same tables give the same layout.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi], on a grid of half points so that positions print exactly.
  float halfPoint(float lo, float hi) {
    const auto steps = static_cast<uint64_t>(std::floor((hi - lo) * 2)) + 1;
    return lo + static_cast<float>(next() % steps) / 2.0f;
  }

 private:
  uint64_t state_;
};

// Best-candidate sampling: of the valid candidates drawn, keep the one farthest from the boxes already
// placed, but count no distance beyond `enough`, so the targets spread out without all being pushed
// to the scene's edges.
bool placeOne(const Tables& tables, int bunch, float size, const std::vector<const std::vector<Box>*>& avoid,
              Rng& rng, float enough, Box& out) {
  using namespace scene;
  const float half = size / 2;
  const float minX = std::max(kGridMinX, kVisible.left() + half);
  const float maxX = std::min(kGridMaxX, kVisible.right() - half);
  const float minY = std::max(kGridMinY, kVisible.bottom() + half);
  const float maxY = std::min(kGridMaxY, kVisible.top() - half);
  if (minX > maxX || minY > maxY) return false;

  constexpr int kCandidates = 60;
  constexpr int kTries = 6000;
  int valid = 0;
  float bestScore = -1;
  for (int i = 0; i < kTries && valid < kCandidates; ++i) {
    Box b{rng.halfPoint(minX, maxX), rng.halfPoint(minY, maxY), size, size};
    if (!placementProblem(tables, bunch, b).empty()) continue;
    float nearest = enough;
    for (const auto* list : avoid)
      for (const Box& o : *list) nearest = std::min(nearest, separation(b, o));
    if (nearest < kMinGap) continue;
    ++valid;
    if (nearest > bestScore) {
      bestScore = nearest;
      out = b;
    }
  }
  return valid > 0;
}

}  // namespace

bool layOutCase(const Tables& tables, int bunch, CaseLayout& out, std::string* error) {
  out = {};
  auto it = tables.objects.find(bunch);
  if (it == tables.objects.end() || it->second.empty()) {
    if (error) *error = "case " + std::to_string(bunch) + " has no objects";
    return false;
  }
  const std::vector<ObjectInfo>& objects = it->second;
  Rng rng(0x51B0C0DEull * static_cast<uint64_t>(bunch) + 0x2545F491ull);

  // Large objects first: they are the hardest to fit, and the small ones fill the gaps between them.
  std::vector<size_t> order(objects.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return objects[a].size > objects[b].size; });
  std::vector<Box> placed;
  out.objects.assign(objects.size(), Box{});
  for (size_t i : order) {
    Box b;
    if (!placeOne(tables, bunch, objects[i].size, {&placed}, rng, 60, b)) {
      if (error)
        *error =
            "case " + std::to_string(bunch) + ": no room for object " + std::to_string(objects[i].number);
      return false;
    }
    placed.push_back(b);
    out.objects[i] = b;
  }

  auto placeWords = [&](int count, float size, std::vector<Box>& boxes, const char* what) {
    for (int i = 0; i < count; ++i) {
      Box b;
      if (!placeOne(tables, bunch, size, {&out.objects, &boxes}, rng, 40, b)) {
        if (error)
          *error = "case " + std::to_string(bunch) + ": no room for " + what + " " + std::to_string(i + 1);
        return false;
      }
      boxes.push_back(b);
    }
    return true;
  };
  const casewords::CaseName* name = casewords::nameOfCase(bunch);
  const int letters = name ? name->length() : 0;
  const int digits = static_cast<int>(casewords::numberOfCase(bunch).size());
  return placeWords(letters, scene::kLetterSize, out.letters, "letter") &&
         placeWords(digits, scene::kDigitSize, out.digits, "digit");
}

}  // namespace qbdata
