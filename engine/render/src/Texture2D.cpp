#include "render/Texture2D.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>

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
  // A size beyond the limit is reported as it is, for the caller to refuse by name (the header
  // reader below gives up on the largest ones without saying why).
  static const uint8_t kHeaderStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  if (size >= 24 && std::equal(kHeaderStart, kHeaderStart + 16, data)) {
    const uint32_t width = bigEndian32(data + 16), height = bigEndian32(data + 20);
    if (width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX &&
        !pictureSizeAllowed(static_cast<int>(width), static_cast<int>(height)))
      return ImageSize{static_cast<int>(width), static_cast<int>(height)};
  }
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels)) return std::nullopt;
  if (w <= 0 || h <= 0) return std::nullopt;
  return ImageSize{w, h};
}

bool pictureSizeAllowed(int width, int height) {
  return width > 0 && height > 0 && static_cast<int64_t>(width) * height <= kLargestPicturePixels;
}

uint32_t pngChecksum(const uint8_t* data, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

namespace {
// What is wrong with a PNG's chunks, or nothing: every chunk up to IEND must lie whole inside the
// data and match its checksum. A damaged file is refused rather than decoded into wrong pixels
// (libpng lets a bad checksum in an optional chunk pass, stb_image checks none), and no decoder
// is handed a length that runs past the data (stb_image reserves what an image-data chunk claims).
std::optional<std::string> pngChunkFault(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 || !std::equal(kSignature, kSignature + 8, data)) return std::string("not a PNG picture");
  size_t at = 8;
  while (at < size) {
    if (size - at < 12) return std::string("the data ends inside a chunk");
    const uint32_t length = bigEndian32(data + at);
    if (length > size - at - 12) return std::string("a chunk runs past the end of the data");
    const uint8_t* type = data + at + 4;
    if (pngChecksum(type, 4 + size_t{length}) != bigEndian32(type + 4 + length))
      return "chunk " + std::string(reinterpret_cast<const char*>(type), 4) + " fails its checksum";
    at += 12 + size_t{length};
    if (std::equal(type, type + 4, "IEND")) return std::nullopt;
  }
  return std::string("no end chunk");
}

// The checks every decoder gets first: a sound PNG of an allowed size.
bool checkBeforeDecoding(const uint8_t* data, size_t size, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (!data || size == 0 || size > 0x7fffffff) return fail("no data");
  if (auto fault = pngChunkFault(data, size)) return fail("damaged: " + *fault);
  auto header = readImageSize(data, size);
  if (!header) return fail("no picture header");
  if (!pictureSizeAllowed(header->width, header->height))
    return fail("too large: " + std::to_string(header->width) + "x" + std::to_string(header->height) +
                " pixels, more than " + std::to_string(kLargestPicturePixels) + " in all");
  return true;
}

}  // namespace

std::optional<std::string> pictureFault(const uint8_t* data, size_t size) {
  std::string error;
  if (checkBeforeDecoding(data, size, &error)) return std::nullopt;
  return error;
}

namespace {
#ifndef __EMSCRIPTEN__
// libpng writes the rows straight into the picture's buffer: at no point is a decoded copy held
// beside it, so a large picture's decoding costs its size once.
bool decodeWithLibpng(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width, int& height,
                      std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  auto fail = [&] {
    if (error) *error = image.message[0] ? image.message : "refused by the PNG decoder";
    png_image_free(&image);
    return false;
  };
  if (!png_image_begin_read_from_memory(&image, data, size)) return fail();
  image.format = PNG_FORMAT_RGBA;
  if (image.width > INT32_MAX || image.height > INT32_MAX ||
      !pictureSizeAllowed(static_cast<int>(image.width), static_cast<int>(image.height)))
    return fail();
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return fail();
  rgba = std::move(pixels);
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}
#endif
}  // namespace

#ifndef __EMSCRIPTEN__
namespace {
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// One pass over a PNG's rows with libpng, each row decoded to RGBA8 and handed to `row(y, texels)`
// (false from it ends the pass early; a pass over every row also reads the end of the file). False
// where the file is not of the kind decodeFlatAroundBox takes, `prepare(width, height)` (called once
// the size is known) says no, or libpng refuses the file.
template <typename Prepare, typename Row>
bool readRgbaRows(const uint8_t* data, size_t size, Prepare prepare, Row row) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> texels;
  MemoryReader reader{data, size, 0};
  volatile bool done = false;
  // libpng reports errors by jumping back here; nothing with a destructor is made after this point.
  if (setjmp(png_jmpbuf(png)) == 0 && info) {
    png_set_error_fn(
        png, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
        [](png_structp, png_const_charp) {});
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t count) {
      auto* r = static_cast<MemoryReader*>(png_get_io_ptr(p));
      if (count > r->size - r->at) png_error(p, "the data ends early");
      std::memcpy(out, r->data + r->at, count);
      r->at += count;
    });
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info);
    const bool plain =
        png_get_bit_depth(png, info) == 8 && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
        (colour == PNG_COLOR_TYPE_RGB_ALPHA || colour == PNG_COLOR_TYPE_RGB) &&
        !png_get_valid(png, info, PNG_INFO_tRNS | PNG_INFO_gAMA | PNG_INFO_cHRM | PNG_INFO_iCCP);
    if (plain && width <= INT32_MAX && height <= INT32_MAX &&
        pictureSizeAllowed(static_cast<int>(width), static_cast<int>(height)) &&
        prepare(static_cast<int>(width), static_cast<int>(height))) {
      if (colour == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
      png_read_update_info(png, info);
      texels.resize(static_cast<size_t>(width) * 4);
      bool going = true;
      for (png_uint_32 y = 0; y < height && going; ++y) {
        png_read_row(png, texels.data(), nullptr);
        going = row(static_cast<int>(y), texels.data());
      }
      if (going) png_read_end(png, nullptr);
      done = true;
    }
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return done;
}
}  // namespace
#endif

void widenToDifferingTexels(const uint8_t* row, int width, int y, uint32_t flat, int& x0, int& y0, int& x1,
                            int& y1) {
  auto texel = [&](int x) {
    uint32_t t = 0;
    std::memcpy(&t, row + static_cast<size_t>(x) * 4, 4);
    return t;
  };
  int left = 0;
  while (left < width && texel(left) == flat) ++left;
  if (left == width) return;
  int right = width - 1;
  while (texel(right) == flat) --right;
  x0 = std::min(x0, left);
  x1 = std::max(x1, right + 1);
  y0 = std::min(y0, y);
  y1 = y + 1;
}

bool decodeFlatAroundBox(const uint8_t* data, size_t size, double fromPixels, int rim, BoxedPicture& out) {
#ifdef __EMSCRIPTEN__
  (void)data, (void)size, (void)fromPixels, (void)rim, (void)out;
  return false;
#else
  if (!checkBeforeDecoding(data, size, nullptr)) return false;
  // First pass: the corners' texel and the box of rows and columns that differ from it.
  int width = 0, height = 0;
  uint32_t flat = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool cornersAgree = true;
  auto texelOf = [](const uint8_t* row, int x) {
    uint32_t t = 0;
    std::memcpy(&t, row + static_cast<size_t>(x) * 4, 4);
    return t;
  };
  const bool found = readRgbaRows(
      data, size,
      [&](int w, int h) {
        width = w;
        height = h;
        x0 = w, y0 = h;
        return static_cast<double>(w) * h >= fromPixels;
      },
      [&](int y, const uint8_t* row) {
        if (y == 0) flat = texelOf(row, 0);
        if ((y == 0 || y == height - 1) && (texelOf(row, 0) != flat || texelOf(row, width - 1) != flat))
          return cornersAgree = false;
        widenToDifferingTexels(row, width, y, flat, x0, y0, x1, y1);
        return true;
      });
  if (!found || !cornersAgree || x1 <= x0) return false;
  x0 = std::max(0, x0 - rim);
  y0 = std::max(0, y0 - rim);
  x1 = std::min(width, x1 + rim);
  y1 = std::min(height, y1 + rim);
  if (static_cast<double>(x1 - x0) * (y1 - y0) * 4 > static_cast<double>(width) * height) return false;
  // Second pass: the box's rows and columns alone.
  std::vector<uint8_t> box(static_cast<size_t>(x1 - x0) * (y1 - y0) * 4);
  const size_t rowBytes = static_cast<size_t>(x1 - x0) * 4;
  const bool kept = readRgbaRows(
      data, size, [&](int w, int h) { return w == width && h == height; },
      [&](int y, const uint8_t* row) {
        if (y >= y0 && y < y1)
          std::memcpy(&box[static_cast<size_t>(y - y0) * rowBytes], row + static_cast<size_t>(x0) * 4,
                      rowBytes);
        return y + 1 < y1;  // rows below the box need no decoding
      });
  if (!kept) return false;
  out = BoxedPicture{width, height, x0, y0, x1, y1, flat, std::move(box)};
  return true;
#endif
}

bool decodeImageWithStb(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width, int& height,
                        std::string* error) {
  if (!checkBeforeDecoding(data, size, error)) return false;
  std::vector<uint8_t> cleaned;
  if (dropEmptyImageDataChunks(data, size, cleaned)) {
    data = cleaned.data();
    size = cleaned.size();
  }
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
  if (!pixels) {
    if (error) *error = stbi_failure_reason();
    return false;
  }
  rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  width = w;
  height = h;
  return true;
}

bool decodeImage(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width, int& height,
                 std::string* error) {
#ifdef __EMSCRIPTEN__
  return decodeImageWithStb(data, size, rgba, width, height, error);
#else
  // One decoder here, and what it refuses stays refused.
  return checkBeforeDecoding(data, size, error) && decodeWithLibpng(data, size, rgba, width, height, error);
#endif
}

std::optional<ImageSize> readImageFileSize(const std::string& fullPath, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ImageSize> {
    if (error) *error = why;
    return std::nullopt;
  };
  // The size is in the header: read the first bytes only (a PNG's are in its first 24), more only
  // when the header runs further (a JPEG with large metadata before its frame header).
  std::optional<ImageSize> size;
  for (const size_t bytes : {size_t{256}, size_t{64 * 1024}, SIZE_MAX}) {
    auto data = FileUtils::instance().getData(fullPath, bytes);
    if (!data) return fail("unreadable");
    size = readImageSize(data->data(), data->size());
    if (size || data->size() < bytes) break;
  }
  if (!size) return fail("not a picture");
  if (!pictureSizeAllowed(size->width, size->height))
    return fail("too large: " + std::to_string(size->width) + "x" + std::to_string(size->height) +
                " pixels, more than " + std::to_string(kLargestPicturePixels) + " in all");
  return size;
}

Texture2D* Texture2D::createWithFile(const std::string& fileName, std::string* error) {
  std::string fullPath = FileUtils::instance().fullPathForFilename(fileName);
  if (fullPath.empty()) {
    if (error) *error = "not found";
    return nullptr;
  }
  return createWithFile(fileName, fullPath, 1, error);
}

Texture2D* Texture2D::createWithFile(const std::string& fileName, const std::string& fullPath,
                                     int texelsPerPoint, std::string* error) {
  auto size = readImageFileSize(fullPath, error);
  if (!size) return nullptr;
  auto* texture = new Texture2D();
  texture->fileName_ = fileName;
  texture->fullPath_ = fullPath;
  texture->width_ = size->width;
  texture->height_ = size->height;
  texture->texelsPerPoint_ = std::max(1, texelsPerPoint);
  texture->autorelease();
  return texture;
}

bool Texture2D::reloadFrom(const std::string& fullPath, int texelsPerPoint, std::string* error) {
  if (fileName_.empty()) {
    if (error) *error = "not a picture file";
    return false;
  }
  auto size = readImageFileSize(fullPath, error);
  if (!size) return false;
  fullPath_ = fullPath;
  width_ = size->width;
  height_ = size->height;
  texelsPerPoint_ = std::max(1, texelsPerPoint);
  pixels_.clear();
  pixels_.shrink_to_fit();
  decoded_ = false;
  decodeFailed_ = false;
  gpuValid = false;
  return true;
}

Texture2D* Texture2D::createWithPixels(std::vector<uint8_t> rgba, int width, int height, int texelsPerPoint) {
  auto* texture = new Texture2D();
  texture->setPixels(std::move(rgba), width, height);
  texture->texelsPerPoint_ = std::max(1, texelsPerPoint);
  texture->autorelease();
  return texture;
}

Texture2D* Texture2D::createBlank(int width, int height, int texelsPerPoint) {
  auto* texture = new Texture2D();
  texture->width_ = std::max(0, width);
  texture->height_ = std::max(0, height);
  texture->texelsPerPoint_ = std::max(1, texelsPerPoint);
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
  auto fail = [&](const std::string& why) -> const std::vector<uint8_t>* {
    decodeFailed_ = true;
    LUMEN_ERROR("Cannot decode picture %s: %s", fileName_.c_str(), why.c_str());
    return nullptr;
  };
  auto data = FileUtils::instance().getData(fullPath_);
  if (!data) return fail("unreadable");
  std::string error;
  // Pixels decoded elsewhere are taken only for a file that passes the checks of every decoder.
  if (const PixelSource& source = pixelSource()) {
    if (!checkBeforeDecoding(data->data(), data->size(), &error)) return fail(error);
    std::vector<uint8_t> given;
    int w = 0, h = 0;
    if (source(fullPath_, given, w, h) && w == width_ && h == height_ &&
        given.size() == static_cast<size_t>(w) * h * 4) {
      pixels_ = std::move(given);
      decoded_ = true;
      return &pixels_;
    }
  }
  int w = 0, h = 0;
  if (!decodeImage(data->data(), data->size(), pixels_, w, h, &error)) return fail(error);
  if (w != width_ || h != height_) {
    LUMEN_WARN("Picture %s changed size on disk (%dx%d, was %dx%d)", fileName_.c_str(), w, h, width_,
               height_);
    width_ = w;
    height_ = h;
  }
  decoded_ = true;
  return &pixels_;
}

std::optional<BoxedPicture> Texture2D::decodeAroundBox(double fromPixels, int rim) const {
  if (decodeFailed_ || fullPath_.empty() || pixelSource()) return std::nullopt;
  if (static_cast<double>(width_) * height_ < fromPixels) return std::nullopt;
  auto data = FileUtils::instance().getData(fullPath_);
  BoxedPicture picture;
  if (!data || !decodeFlatAroundBox(data->data(), data->size(), fromPixels, rim, picture))
    return std::nullopt;
  // A file that changed size on disk goes the whole way (which says so).
  if (picture.width != width_ || picture.height != height_) return std::nullopt;
  return picture;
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
