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

// A candidate box held by one of the case's surfaces: standing on a line (its bottom on it), standing
// on a floor (its bottom inside the area) or, for a thing that may hang, on a wall. Surfaces are drawn
// in proportion to the room they offer, so long shelves and big floors hold more. A thing of `cm`
// centimetres gets the side the surface's depth gives it; a fixed `side` (letters, digits) when cm
// is 0.
bool candidateOn(const std::vector<const SupportSurface*>& surfaces, const std::vector<float>& weights,
                 float cm, float side, Rng& rng, Box& out) {
  float total = 0;
  for (float w : weights) total += w;
  if (total <= 0) return false;
  float pick = static_cast<float>(rng.next() % 100000) / 100000.0f * total;
  size_t i = 0;
  while (i + 1 < weights.size() && pick >= weights[i]) pick -= weights[i++];
  const SupportSurface& f = *surfaces[i];
  auto sized = [&](float y) { return cm > 0 ? drawnSide(f, y, cm) : side; };
  if (f.isLine()) {
    const float s = sized(f.y0);
    if (s <= 0) return false;
    out = {rng.halfPoint(f.x0, f.x1), f.y0 + s / 2, s, s};
  } else if (f.kind == SupportSurface::Kind::Floor) {
    // The centre first: on a floor the size depends on how far back it stands.
    const float guess = sized(f.y0);
    if (guess <= 0 || f.x1 - f.x0 < guess) return false;
    const float y = rng.halfPoint(f.y0 + guess / 2, f.y1 + guess / 2);
    const float s = sized(y);
    if (s <= 0 || f.x1 - f.x0 < s) return false;
    out = {rng.halfPoint(f.x0 + s / 2, f.x1 - s / 2), y, s, s};
  } else {
    const float s = sized(f.y0);
    if (s <= 0 || f.x1 - f.x0 < s || f.y1 - f.y0 < s) return false;
    out = {rng.halfPoint(f.x0 + s / 2, f.x1 - s / 2), rng.halfPoint(f.y0 + s / 2, f.y1 - s / 2), s, s};
  }
  return true;
}

Box glyphPicture(const Box& b) {
  return {b.x, b.y, scene::kGlyphPictureWidth, scene::kGlyphPictureHeight};
}

// Best-candidate sampling: of the valid candidates drawn, keep the one farthest from the boxes already
// placed, but count no distance beyond `enough`, so the targets spread out without all being pushed
// to the scene's edges.
bool placeOne(const Tables& tables, int bunch, float cm, float size, bool mayHang, bool hangOnly,
              const std::vector<const std::vector<Box>*>& avoid, Rng& rng, float enough, Box& out,
              const std::vector<Box>* glyphs = nullptr) {
  std::vector<const SupportSurface*> surfaces;
  std::vector<float> weights;
  for (const SupportSurface& f : tables.surfaces) {
    if (f.bunch != bunch) continue;
    if (f.kind == SupportSurface::Kind::Wall ? !mayHang : hangOnly) continue;
    // The front of an open drawer would cover a target's foot in the scene but not in its picture.
    if (f.kind == SupportSurface::Kind::Drawer) continue;
    surfaces.push_back(&f);
    const float width = f.x1 - f.x0;
    // A line holds one row of things; an area holds rows, but things seldom lie about in the open.
    weights.push_back(f.isLine() ? width : width * std::min(3.0f, (f.y1 - f.y0) / 60.0f) * 0.3f);
  }
  if (surfaces.empty()) return false;

  constexpr int kCandidates = 60;
  constexpr int kTries = 8000;
  int valid = 0;
  float bestScore = -1;
  for (int i = 0; i < kTries && valid < kCandidates; ++i) {
    Box b;
    if (!candidateOn(surfaces, weights, cm, size, rng, b)) continue;
    if (!placementProblem(tables, bunch, b, mayHang).empty()) continue;
    float nearest = enough;
    for (const auto* list : avoid)
      for (const Box& o : *list) nearest = std::min(nearest, separation(b, o));
    if (nearest < scene::kMinGap) continue;
    // Letters and digits are tapped on their pictures, which reach past their squares: those of one
    // word keep apart, so a tap is never taken by a neighbour (on shelves one above another too).
    if (glyphs && std::any_of(glyphs->begin(), glyphs->end(), [&](const Box& g) {
          return separation(glyphPicture(b), glyphPicture(g)) < scene::kGlyphGap;
        }))
      continue;
    ++valid;
    if (nearest > bestScore) {
      bestScore = nearest;
      out = b;
    }
  }
  return valid > 0;
}

// One attempt at the layout with the given random sequence.
bool layOutOnce(const Tables& tables, int bunch, uint64_t seed, CaseLayout& out, std::string* error) {
  out = {};
  const std::vector<ObjectInfo>& objects = tables.objects.at(bunch);
  Rng rng(seed);

  // Large objects first: they are the hardest to fit, and the small ones fill the gaps between them.
  std::vector<size_t> order(objects.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return objects[a].cm > objects[b].cm; });
  std::vector<Box> placed;
  out.objects.assign(objects.size(), Box{});
  for (size_t i : order) {
    Box b;
    if (!placeOne(tables, bunch, objects[i].cm, 0, objects[i].wall, objects[i].hangOnly, {&placed}, rng, 24,
                  b)) {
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
      if (!placeOne(tables, bunch, 0, size, false, false, {&out.objects, &boxes}, rng, 16, b, &boxes)) {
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

}  // namespace

bool layOutCase(const Tables& tables, int bunch, CaseLayout& out, std::string* error) {
  auto it = tables.objects.find(bunch);
  if (it == tables.objects.end() || it->second.empty()) {
    if (error) *error = "case " + std::to_string(bunch) + " has no objects";
    return false;
  }
  // Random filling can jam a crowded scene; a few fixed sequences are tried in turn, so the layout
  // stays the same for the same tables.
  constexpr int kAttempts = 64;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const uint64_t seed = 0x51B0C0DEull * static_cast<uint64_t>(bunch) + 0x2545F491ull +
                          0x9E3779B97F4A7C15ull * static_cast<uint64_t>(attempt);
    if (layOutOnce(tables, bunch, seed, out, error)) return true;
  }
  return false;
}

}  // namespace qbdata
