#include "render/Texture2D.h"

#include <algorithm>

#include "base/Log.h"
#include "data/FileUtils.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
// The game's pictures are PNG only: the decoders of other formats stay out, and with them their
// faults on hostile input (a 16-bit PNM under a .png name overflowed a buffer).
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop
#ifndef __EMSCRIPTEN__
#include <png.h>
#endif

namespace lumen {

namespace {
std::function<void(uint32_t)>& gpuReleaseHook() {
  static std::function<void(uint32_t)> hook;
  return hook;
}

Texture2D::PixelSource& pixelSource() {
  static Texture2D::PixelSource source;
  return source;
}

uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A PNG whose image data starts with an empty IDAT chunk makes stb_image copy zero bytes to a null
// buffer (undefined behaviour). Empty IDAT chunks carry nothing, so a copy without them decodes
// to the same picture. Returns false (and leaves `out` alone) when there is none to drop.
bool dropEmptyImageDataChunks(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 || !std::equal(kSignature, kSignature + 8, data)) return false;
  std::vector<uint8_t> kept(data, data + 8);
  bool dropped = false;
  size_t at = 8;
  // Chunks: length (4 bytes, big-endian), type (4), data, CRC (4). A cut chunk and what follows
  // are kept as they are, for the decoder to refuse.
  while (at + 12 <= size) {
    const uint32_t length = bigEndian32(data + at);
    if (length > size - at - 12) break;
    if (length == 0 && std::equal(data + at + 4, data + at + 8, "IDAT"))
      dropped = true;
    else
      kept.insert(kept.end(), data + at, data + at + 12 + length);
    at += 12 + length;
  }
  if (!dropped) return false;
  kept.insert(kept.end(), data + at, data + size);
  out = std::move(kept);
  return true;
}
}  // namespace

std::optional<ImageSize> readImageSize(const uint8_t* data, size_t size) {
  if (!data || size == 0 || size > 0x7fffffff) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels)) return std::nullopt;
  if (w <= 0 || h <= 0) return std::nullopt;
  return ImageSize{w, h};
}

#ifndef __EMSCRIPTEN__
namespace {
// libpng writes the rows straight into the picture's buffer: at no point is a decoded copy held
// beside it (stb_image keeps its inflated rows and its own output while converting, and its result
// was copied once more), so a large picture's decoding costs its size once instead of twice. The
// pixels are the same as stb_image's for every picture of the game.
bool decodeWithLibpng(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  image.format = PNG_FORMAT_RGBA;
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    png_image_free(&image);
    return false;
  }
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  rgba = std::move(pixels);
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}
}  // namespace
#endif

bool decodeImage(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!data || size == 0 || size > 0x7fffffff) return false;
#ifndef __EMSCRIPTEN__
  // What libpng refuses (a damaged chunk's checksum, say) stb_image may still read, as before.
  if (decodeWithLibpng(data, size, rgba, width, height)) return true;
#endif
  std::vector<uint8_t> cleaned;
  if (dropEmptyImageDataChunks(data, size, cleaned)) {
    data = cleaned.data();
    size = cleaned.size();
  }
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
  if (!pixels) return false;
  rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  width = w;
  height = h;
  return true;
}

Texture2D* Texture2D::createWithFile(const std::string& fileName, std::string* error) {
  auto fail = [&](const std::string& why) -> Texture2D* {
    if (error) *error = why;
    return nullptr;
  };
  std::string fullPath = FileUtils::instance().fullPathForFilename(fileName);
  if (fullPath.empty()) return fail("not found");
  // The size is in the header: read the first bytes only, and the whole file only when the header
  // runs further (a JPEG with large metadata before its frame header).
  constexpr size_t kHeaderBytes = 64 * 1024;
  auto data = FileUtils::instance().getData(fullPath, kHeaderBytes);
  if (!data) return fail("unreadable");
  auto size = readImageSize(data->data(), data->size());
  if (!size && data->size() == kHeaderBytes) {
    data = FileUtils::instance().getData(fullPath);
    if (!data) return fail("unreadable");
    size = readImageSize(data->data(), data->size());
  }
  if (!size) return fail("not a picture");
  auto* texture = new Texture2D();
  texture->fileName_ = fileName;
  texture->fullPath_ = fullPath;
  texture->width_ = size->width;
  texture->height_ = size->height;
  texture->autorelease();
  return texture;
}

Texture2D* Texture2D::createWithPixels(std::vector<uint8_t> rgba, int width, int height) {
  auto* texture = new Texture2D();
  texture->setPixels(std::move(rgba), width, height);
  texture->autorelease();
  return texture;
}

Texture2D::~Texture2D() {
  if (gpuName != 0 && gpuReleaseHook()) gpuReleaseHook()(gpuName);
}

void Texture2D::setGpuReleaseHook(std::function<void(uint32_t)> hook) {
  gpuReleaseHook() = std::move(hook);
}

void Texture2D::setPixelSource(PixelSource source) {
  pixelSource() = std::move(source);
}

const std::vector<uint8_t>* Texture2D::pixels() {
  if (decoded_) return &pixels_;
  if (decodeFailed_ || fullPath_.empty()) return nullptr;
  if (const PixelSource& source = pixelSource()) {
    std::vector<uint8_t> given;
    int w = 0, h = 0;
    if (source(fullPath_, given, w, h) && w == width_ && h == height_ &&
        given.size() == static_cast<size_t>(w) * h * 4) {
      pixels_ = std::move(given);
      decoded_ = true;
      return &pixels_;
    }
  }
  auto data = FileUtils::instance().getData(fullPath_);
  int w = 0, h = 0;
  if (!data || !decodeImage(data->data(), data->size(), pixels_, w, h)) {
    decodeFailed_ = true;
    LUMEN_ERROR("Cannot decode picture %s: %s", fileName_.c_str(),
                data ? stbi_failure_reason() : "unreadable");
    return nullptr;
  }
  if (w != width_ || h != height_) {
    LUMEN_WARN("Picture %s changed size on disk (%dx%d, was %dx%d)", fileName_.c_str(), w, h, width_,
               height_);
    width_ = w;
    height_ = h;
  }
  decoded_ = true;
  return &pixels_;
}

void Texture2D::setPixels(std::vector<uint8_t> rgba, int width, int height) {
  if (width < 0 || height < 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    LUMEN_ERROR("Texture pixels do not match %dx%d; using an empty texture", width, height);
    rgba.clear();
    width = height = 0;
  }
  pixels_ = std::move(rgba);
  width_ = width;
  height_ = height;
  decoded_ = true;
  decodeFailed_ = false;
  gpuValid = false;
}

void Texture2D::releasePixels() {
  if (fullPath_.empty()) return;  // pixel textures have nothing to decode them from
  pixels_.clear();
  pixels_.shrink_to_fit();
  decoded_ = false;
}

}  // namespace lumen
