/*
 * Keeps the one process-wide rasterizer in a function-local static, built on first use; installing
 * another destroys the one held before.
 */
#include "render/TextRasterizer.h"

namespace lumen {

namespace {
std::unique_ptr<TextRasterizer>& installed() {
  static std::unique_ptr<TextRasterizer> rasterizer;
  return rasterizer;
}
}  // namespace

TextRasterizer* TextRasterizer::instance() {
  return installed().get();
}

void TextRasterizer::setInstance(std::unique_ptr<TextRasterizer> rasterizer) {
  installed() = std::move(rasterizer);
}

}  // namespace lumen
