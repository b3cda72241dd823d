/*
 * Encodes an RGBA picture as PNG in memory and only then hands the finished bytes to FileUtils, so
 * a failed encoding leaves the target path untouched.
 */
#include "render/ImageWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "base/Log.h"
#include "data/FileUtils.h"

namespace lumen {

namespace {
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
}  // namespace

bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
  // Four bytes per pixel: a 2x3 picture needs 24, and bytes beyond that are ignored. The cast
  // makes the product size_t, so large sizes do not overflow int.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    LUMEN_ERROR("Cannot write %s: no picture of %dx%d to write", path.c_str(), width, height);
    return false;
  }
  std::string encoded;
  if (!stbi_write_png_to_func(appendBytes, &encoded, width, height, 4, rgba.data(), width * 4)) {
    LUMEN_ERROR("Cannot write %s: PNG encoding failed", path.c_str());
    return false;
  }
  std::string error;
  if (!FileUtils::writeFileAtomically(path, encoded, &error)) {
    LUMEN_ERROR("Cannot write %s: %s", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace lumen
