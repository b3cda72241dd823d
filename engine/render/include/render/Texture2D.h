#pragma once
// A picture. Its size is read from the file header at load time, so logic-only runs need no GL;
// the RGBA pixels are decoded on first request; the GL renderer releases those of a file texture
// once they are uploaded (they are decoded again if the context has to be rebuilt). The GL renderer uploads
// lazily and records the GL name in `gpuName` / `gpuValid`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "base/Ref.h"

namespace lumen {

struct ImageSize {
  int width = 0;
  int height = 0;
};

// Reads the pixel size from an encoded picture (PNG, JPEG, ...) without decoding it.
std::optional<ImageSize> readImageSize(const uint8_t* data, size_t size);
// The pixel size of a picture file from its header (null, with the reason in *error, when it is
// unreadable, not a picture or larger than allowed).
std::optional<ImageSize> readImageFileSize(const std::string& fullPath, std::string* error = nullptr);
// The most pixels a picture may have (width x height): larger ones are refused before anything is
// allocated for them.
inline constexpr int64_t kLargestPicturePixels = int64_t{4096} * 4096;
bool pictureSizeAllowed(int width, int height);
// Why a picture file is refused before any decoder sees it (not a PNG, a chunk cut or failing its
// checksum, a size beyond the limit), or nothing. Cheap: nothing is decoded.
std::optional<std::string> pictureFault(const uint8_t* data, size_t size);
// The CRC-32 a PNG chunk carries over its type and data.
uint32_t pngChecksum(const uint8_t* data, size_t size);
// Decodes a PNG picture to RGBA8, rows top to bottom, with this platform's decoder (libpng on the
// desktop, stb_image in the browser). A file whose chunks are cut or fail their checksums, or whose
// size is not allowed, is refused before decoding; false with the reason in *error.
bool decodeImage(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width, int& height,
                 std::string* error = nullptr);
// The same with the browser's decoder, on any platform (it is fuzzed and tested on the desktop too).
bool decodeImageWithStb(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width, int& height,
                        std::string* error = nullptr);

// A picture decoded as the box around what differs from one flat colour (decodeFlatAroundBox).
struct BoxedPicture {
  int width = 0, height = 0;           // the whole picture's size
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the texels decoded: [x0, x1) x [y0, y1)
  uint32_t flat = 0;                   // every texel outside them, RGBA bytes as in memory
  std::vector<uint8_t> rgba;           // the box's RGBA rows, top to bottom
};
// Widens the box [x0, x1) x [y0, y1) to hold the texels of row y (RGBA, `width` texels) that differ
// from `flat` (RGBA bytes as in memory).
void widenToDifferingTexels(const uint8_t* row, int width, int y, uint32_t flat, int& x0, int& y0, int& x1,
                            int& y1);
// For a PNG of at least `fromPixels` pixels whose pixels outside some box all have the corners'
// value, decodes that box widened by `rim` texels (within the picture) alone, row by row in two
// passes (one finding the box, one keeping it), so the whole picture is never held in memory.
// False where the picture is not so, where the box would not save three quarters of it, and where
// the file is not an 8-bit RGB or RGBA picture without interlacing or colour-space chunks or is
// damaged: decodeImage then decodes it whole (the same pixels) and says what is wrong.
bool decodeFlatAroundBox(const uint8_t* data, size_t size, double fromPixels, int rim, BoxedPicture& out);

class Texture2D : public Ref {
 public:
  // Null (with the reason in *error) when the file is missing or not a picture.
  static Texture2D* createWithFile(const std::string& fileName, std::string* error = nullptr);
  // The picture `fileName` read from `fullPath`, a file with `texelsPerPoint` texels per design
  // point each way (2 for a picture drawn at twice the resolution).
  static Texture2D* createWithFile(const std::string& fileName, const std::string& fullPath,
                                   int texelsPerPoint, std::string* error = nullptr);
  // Takes ownership of RGBA8 pixels, rows top to bottom (labels, render textures).
  static Texture2D* createWithPixels(std::vector<uint8_t> rgba, int width, int height,
                                     int texelsPerPoint = 1);
  // A picture of width x height texels whose pixels come only from drawing into it (render
  // textures): it holds none of its own, and the renderer gives it transparent storage when it is
  // first drawn into or shown.
  static Texture2D* createBlank(int width, int height, int texelsPerPoint = 1);
  ~Texture2D() override;

  // As asked for, and as found through the search paths (both empty for pixel textures).
  const std::string& getFileName() const { return fileName_; }
  const std::string& getFullPath() const { return fullPath_; }
  // Size in texels: what the renderer samples, uploads and analyses.
  int getPixelsWide() const { return width_; }
  int getPixelsHigh() const { return height_; }
  // Texels per design point each way (1, or 2 for a picture at twice the resolution).
  int getTexelsPerPoint() const { return texelsPerPoint_; }
  // Size in design points (texels over texels per point): what sprites and their rects measure.
  Size getContentSize() const {
    return Size(static_cast<float>(width_) / static_cast<float>(texelsPerPoint_),
                static_cast<float>(height_) / static_cast<float>(texelsPerPoint_));
  }
  // Makes this texture the picture of another file of the same name (the same picture at another
  // resolution), read from its header; its pixels are decoded again on demand. The GPU copy must
  // have been let go first. False (the texture unchanged, the reason in *error) when the file is
  // missing or not a picture.
  bool reloadFrom(const std::string& fullPath, int texelsPerPoint, std::string* error = nullptr);

  // RGBA8 pixels, decoded on first call; null when the file cannot be decoded (logged once).
  const std::vector<uint8_t>* pixels();
  bool hasDecodedPixels() const { return decoded_; }
  // A picture file decoded as its box alone (decodeFlatAroundBox), when it is one and no pixels
  // come from elsewhere; the texture's own pixels are left as they are.
  std::optional<BoxedPicture> decodeAroundBox(double fromPixels, int rim) const;
  // Replaces the pixels (the size may change); the GPU copy becomes stale.
  void setPixels(std::vector<uint8_t> rgba, int width, int height);
  // Frees the decoded pixels of a file texture (they are decoded again on demand).
  void releasePixels();

  // Filled in by the GL renderer.
  uint32_t gpuName = 0;
  bool gpuValid = false;
  // Sampling: linear (default) or nearest.
  bool antialiased = true;
  // May share a GL texture (a page) with other pictures: set for picture files and label text,
  // never for textures that become render targets.
  bool packable = false;
  // Where the GL renderer put a packable texture: its page (-1 when it has its own GL texture) and
  // the texels there that stand for the picture (1 x 1 for a flat picture file).
  int atlasPage = -1;
  int atlasX = 0, atlasY = 0, atlasW = 0, atlasH = 0;
  // A large picture of one flat colour outside a box keeps only the box and a two-texel rim of
  // that colour in its own GL texture, texels [storedX, storedX + storedW) x [storedY, storedY +
  // storedH): sampled with edge clamping, everything outside reads the rim's colour, as the picture
  // has there. storedW is 0 when the GL texture holds the whole picture.
  int storedX = 0, storedY = 0, storedW = 0, storedH = 0;
  // The GL renderer's filter now set on the GPU copy (nearest where it draws the picture at 1:1).
  bool gpuNearest = false;
  // Every pixel was fully opaque when the renderer last uploaded it (it may then draw it unblended).
  bool opaque = false;
  // Texel columns [visibleX0, visibleX1) and rows [visibleY0, visibleY1) (rows from the top) hold
  // every pixel that is not fully transparent, as found at the last upload; empty when none is.
  // Only known (`visibleKnown`) for a texture uploaded from its pixels, not for a render target.
  bool visibleKnown = false;
  int visibleX0 = 0, visibleY0 = 0, visibleX1 = 0, visibleY1 = 0;
  // A rectangle of texels [holeX0, holeX1) x [holeY0, holeY1) inside the visible box whose texels
  // and their neighbours are all fully transparent (the inside of a frame), found with the visible
  // box; empty when the picture has none worth leaving out.
  int holeX0 = 0, holeY0 = 0, holeX1 = 0, holeY1 = 0;
  // Likewise a rectangle whose texels and their neighbours are all fully opaque (the whole picture
  // when every texel is): drawn over the window it hides whatever was drawn there before.
  int bodyX0 = 0, bodyY0 = 0, bodyX1 = 0, bodyY1 = 0;
  // For a large picture with its few visible texels scattered (objects laid over a scene): which
  // squares of kInkTile x kInkTile texels, row by row from the top, hold a texel that is not fully
  // transparent or lie next to one (so filtering never reaches past a square left out); empty when
  // the picture is not drawn so.
  static constexpr int kInkTile = 32;
  std::vector<uint8_t> inkTiles;
  int inkTilesWide = 0;
  // For a render target, set by whoever drew into it: every texel outside the see-through box
  // [seeThroughX0, seeThroughX1) x [seeThroughY0, seeThroughY1) is fully opaque (texel columns and
  // rows as its texture coordinates count them; an empty box: opaque throughout). Drawn over the
  // window, the part around the box is drawn unblended and hides what was drawn there before.
  // Cleared whenever drawing into the target begins.
  bool opaqueAroundSeeThrough = false;
  int seeThroughX0 = 0, seeThroughY0 = 0, seeThroughX1 = 0, seeThroughY1 = 0;

  // Called with the GL name of a texture being destroyed, so the renderer can free it.
  static void setGpuReleaseHook(std::function<void(uint32_t)> hook);

  // Pixels of a picture file decoded outside the engine (the web page has the browser decode the
  // first pictures while the code downloads). Asked with the file's full path before the file is
  // decoded here; fills in RGBA8 rows top to bottom and the size and returns true, or returns
  // false. Pixels of another size than the file's header are not taken. Null: none.
  using PixelSource =
      std::function<bool(const std::string& fullPath, std::vector<uint8_t>& rgba, int& width, int& height)>;
  static void setPixelSource(PixelSource source);

 private:
  Texture2D() = default;

  std::string fileName_;
  std::string fullPath_;
  int width_ = 0;
  int height_ = 0;
  int texelsPerPoint_ = 1;
  std::vector<uint8_t> pixels_;
  bool decoded_ = false;
  bool decodeFailed_ = false;
};

}  // namespace lumen
