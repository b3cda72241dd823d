// Skeleton atlas reader: any atlas text (with a fixed skeleton) gives a skeleton that plays and
// draws without a crash or undefined behaviour. Pages the atlas names are looked up in
// $QB_CONTENT_DIR, so the content's own atlases load their real pictures.

#include <cstdint>
#include <string>

#include "SkeletonFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string json = [] {
    qbfuzz::quietLog();
    qbfuzz::searchContent();
    return qbfuzz::writeScratch("fixed.json", reinterpret_cast<const uint8_t*>(qbfuzz::kFixedSkeleton),
                                sizeof qbfuzz::kFixedSkeleton - 1);
  }();
  const std::string atlas = qbfuzz::writeScratch("skeleton.atlas", data, size);
  qbfuzz::playSkeleton(lumen::SkeletonAnimation::createWithFile(json, atlas, 1.0f));
  return 0;
}
