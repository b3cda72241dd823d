// Picture decoders (the desktop's and the browser's): any bytes under a picture's name either decode
// to a whole RGBA picture of the size the header reader reports, no larger than the limit, or are
// refused; never a crash, a read outside the data or a huge allocation.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "render/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (qbfuzz::quietLog(), true);
  (void)ready;
  // A private copy, so reading one byte past the input is caught.
  std::vector<uint8_t> bytes(data, data + size);
  auto header = lumen::readImageSize(bytes.data(), bytes.size());
  // This platform's decoder, and the browser's.
  for (auto decode : {lumen::decodeImage, lumen::decodeImageWithStb}) {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!decode(bytes.data(), bytes.size(), rgba, width, height, nullptr)) continue;
    if (width <= 0 || height <= 0 || !lumen::pictureSizeAllowed(width, height) ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
      fprintf(stderr, "decoded %dx%d with %zu bytes\n", width, height, rgba.size());
      abort();
    }
    if (header && (header->width != width || header->height != height)) {
      fprintf(stderr, "header says %dx%d, decoder %dx%d\n", header->width, header->height, width, height);
      abort();
    }
  }
  return 0;
}
