// Skeleton reader: any skeleton JSON (with a fixed atlas) gives a skeleton, perhaps an empty one,
// that plays each of its animations and draws without a crash or undefined behaviour.

#include <cstdint>
#include <string>

#include "SkeletonFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string atlas = [] {
    qbfuzz::quietLog();
    qbfuzz::searchContent();
    return qbfuzz::writeScratch("fixed.atlas", reinterpret_cast<const uint8_t*>(qbfuzz::kFixedAtlas),
                                sizeof qbfuzz::kFixedAtlas - 1);
  }();
  const std::string json = qbfuzz::writeScratch("skeleton.json", data, size);
  qbfuzz::playSkeleton(lumen::SkeletonAnimation::createWithFile(json, atlas, 0.5f));
  return 0;
}
