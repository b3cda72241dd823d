#pragma once
// The engine's one random generator (32-bit Mersenne twister). It is seeded from the clock at
// start-up; seed() makes a run repeatable (the driver's --seed). Results are the same on every
// platform: no standard-library distributions are involved.

#include <cstdint>

namespace lumen {

class Random {
 public:
  static void seed(uint32_t value);
  // The seed in use (the clock-derived one until seed() is called).
  static uint32_t currentSeed();
  // Uniform over the full 32-bit range.
  static uint32_t next();
  // Uniform in [lo, hi], both inclusive; lo when hi < lo.
  static int nextInt(int lo, int hi);
  // Uniform in [0, 1).
  static float nextFloat();
};

}  // namespace lumen
