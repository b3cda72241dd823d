/*
 * Turns picture files or raw RGBA bytes into textures and holds their pixels only while needed. A
 * file texture starts with just its size, taken from the picture's header; pixels() decodes the
 * file on first request, and releasePixels() drops the result so that a later request decodes it
 * again. A texture made from pixels has no file behind it, so it keeps its copy. Both factories
 * return autoreleased objects, which a caller must retain to keep.
 */
#include "render/Texture2D.h"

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

namespace lumen {

namespace {
std::function<void(uint32_t)>& gpuReleaseHook() {
  static std::function<void(uint32_t)> hook;
  return hook;
}
}  // namespace

std::optional<ImageSize> readImageSize(const uint8_t* data, size_t size) {
  // The decoder takes the length as an int, so larger buffers are refused before the cast.
  if (!data || size == 0 || size > 0x7fffffff) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels)) return std::nullopt;
  if (w <= 0 || h <= 0) return std::nullopt;
  return ImageSize{w, h};
}

// The outputs are written only on success; after a failure the caller's buffer and sizes are as
// they were.
bool decodeImage(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!data || size == 0 || size > 0x7fffffff) return false;
  int w = 0, h = 0, channels = 0;
  // The final 4 forces RGBA whatever the file holds; channels receives the file's own count and is
  // not used.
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
  // A full buffer means the header may have been cut off; a shorter one was the whole file, so
  // reading again would not help.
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
  // The hook may be unset, and a name of 0 means there is no GL texture of its own to free.
  if (gpuName != 0 && gpuReleaseHook()) gpuReleaseHook()(gpuName);
}

void Texture2D::setGpuReleaseHook(std::function<void(uint32_t)> hook) {
  gpuReleaseHook() = std::move(hook);
}

// Points into the texture's own buffer, which setPixels() and releasePixels() change. A failed
// decode is remembered, so it is logged once and not tried again until setPixels() supplies
// pixels.
const std::vector<uint8_t>* Texture2D::pixels() {
  if (decoded_) return &pixels_;
  if (decodeFailed_ || fullPath_.empty()) return nullptr;
  auto data = FileUtils::instance().getData(fullPath_);
  int w = 0, h = 0;
  if (!data || !decodeImage(data->data(), data->size(), pixels_, w, h)) {
    decodeFailed_ = true;
    LUMEN_ERROR("Cannot decode picture %s: %s", fileName_.c_str(),
                data ? stbi_failure_reason() : "unreadable");
    return nullptr;
  }
  // The file may have been replaced since its header was read; the size must follow the decoded
  // buffer, or rows would be addressed wrongly.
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
  // Four bytes per texel: 2x3 needs exactly 24. A mismatch leaves a valid 0x0 texture instead of a
  // buffer that disagrees with its size.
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
  // The GL copy is now stale; the renderer uploads again when it finds this false.
  gpuValid = false;
}

void Texture2D::releasePixels() {
  if (fullPath_.empty()) return;  // pixel textures have nothing to decode them from
  pixels_.clear();
  // clear() alone keeps the capacity, so the memory would stay allocated.
  pixels_.shrink_to_fit();
  decoded_ = false;
}

}  // namespace lumen
