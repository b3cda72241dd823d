/*
 * Draws random numbers from one process-wide Mersenne Twister, seeded from the clock on first use;
 * seeding it again with a known value repeats the sequence. Nothing here locks the shared
 * generator.
 */
#include "base/Random.h"

#include <chrono>
#include <random>

namespace lumen {

namespace {

struct Generator {
  Generator() {
    auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    seed = static_cast<uint32_t>(now ^ (now >> 32));
    engine.seed(seed);
  }
  uint32_t seed;
  std::mt19937 engine;
};

Generator& generator() {
  static Generator g;
  return g;
}

}  // namespace

void Random::seed(uint32_t value) {
  generator().seed = value;
  generator().engine.seed(value);
}

uint32_t Random::currentSeed() {
  return generator().seed;
}

uint32_t Random::next() {
  return static_cast<uint32_t>(generator().engine());
}

int Random::nextInt(int lo, int hi) {
  if (hi <= lo) return lo;
  uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
  // Only the full int range gets here, where every 32-bit output maps to one result.
  if (range > 0xFFFFFFFFull) return static_cast<int>(static_cast<int64_t>(lo) + next());
  // Rejection sampling keeps every value equally likely.
  uint64_t limit = (0x100000000ull / range) * range;
  uint64_t v;
  do {
    v = next();
  } while (v >= limit);
  return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(v % range));
}

float Random::nextFloat() {
  // Keeps 24 bits, which a float holds exactly, so the result stays below 1.
  return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

}  // namespace lumen
