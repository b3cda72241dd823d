// Pictures: size from the header, lazy decoding, the cache, missing and corrupt files, sprite quads.

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "CoreTestSupport.h"
#include "data/FileUtils.h"
#include "render/RecordingRenderer.h"
#include "render/SpriteFrame.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "scene/MenuItem.h"
#include "scene/Sprite.h"

namespace lumen::test {
namespace {

namespace fs = std::filesystem;

class TextureTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir_ = fs::temp_directory_path() / ("lumen-texture-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // 6 x 4 pixels; each pixel's red channel holds its column, green its row.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) rgba.insert(rgba.end(), {uint8_t(x), uint8_t(y), 0, 255});
    stbi_write_png((dir_ / "box.png").c_str(), 6, 4, 4, rgba.data(), 6 * 4);
    stbi_write_png((dir_ / "box_pressed.png").c_str(), 6, 4, 4, rgba.data(), 6 * 4);
    std::ofstream(dir_ / "broken.png") << "this is not a picture";
    oldPaths_ = FileUtils::instance().searchPaths();
    FileUtils::instance().addSearchPath(dir_.string(), true);
  }
  void TearDown() override {
    Texture2D::setPixelSource(nullptr);
    FileUtils::instance().setSearchPaths(oldPaths_);
    CoreTest::TearDown();
    fs::remove_all(dir_);
  }
  const fs::path& dir() const { return dir_; }
  size_t errorsNaming(const std::string& name) const {
    return std::count_if(errors.begin(), errors.end(),
                         [&](const std::string& e) { return e.find(name) != std::string::npos; });
  }

 private:
  fs::path dir_;
  std::vector<std::string> oldPaths_;
};

TEST_F(TextureTest, SpriteSizeComesFromTheHeaderAndPixelsDecodeOnDemand) {
  Sprite* sprite = Sprite::create("box.png");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getContentSize(), Size(6, 4));
  Texture2D* texture = sprite->getTexture();
  EXPECT_FALSE(texture->hasDecodedPixels());
  EXPECT_EQ(Sprite::create("box.png")->getTexture(), texture);  // cached
  EXPECT_EQ(TextureCache::getInstance().textureForKey("box.png"), texture);

  const std::vector<uint8_t>* pixels = texture->pixels();
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(pixels->size(), 6u * 4 * 4);
  // Row 2, column 5: rows run top to bottom.
  EXPECT_EQ((*pixels)[(2 * 6 + 5) * 4 + 0], 5);
  EXPECT_EQ((*pixels)[(2 * 6 + 5) * 4 + 1], 2);

  Json out = Json::object();
  sprite->describe(out);
  EXPECT_EQ(out["texture"].asString(), "box.png");
}

TEST_F(TextureTest, MissingOrCorruptPicturesGiveNullAndOneLogLine) {
  for (const char* name : {"missing.png", "broken.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Sprite::create(name), nullptr);
    EXPECT_EQ(Sprite::create(name), nullptr);
    EXPECT_EQ(MenuItemImage::create(name, name), nullptr);
    EXPECT_EQ(SpriteFrame::create(std::string(name)), nullptr);
    EXPECT_EQ(errorsNaming(name), 1u);
  }
  // A missing pressed picture falls back to the normal one.
  MenuItemImage* item = MenuItemImage::create("box.png", "gone.png");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->getSelectedImage(), nullptr);
  item->selected();
  EXPECT_TRUE(item->getNormalImage()->isVisible());
}

// Only PNG is decoded: pictures of other formats (under any name) are refused like corrupt files.
TEST_F(TextureTest, PicturesOfOtherFormatsAreRefused) {
  auto bytes = [](std::string header, size_t payload) {
    header.append(payload, '\x7f');
    return header;
  };
  std::string bmp =
      bytes(std::string("BM") + std::string("\x3a\0\0\0\0\0\0\0\x36\0\0\0", 12) +
                std::string("\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 16) + std::string(24, '\0'),
            4);
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"16-bit grey PNM", bytes("P5\n2 2\n65535\n", 8)},
      {"16-bit grey PNM, cut short", bytes("P5\n64 64\n65535\n", 8)},
      {"colour PNM", bytes("P6\n1 1\n255\n", 3)},
      {"BMP", bmp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto* data = reinterpret_cast<const uint8_t*>(c.data.data());
    EXPECT_FALSE(readImageSize(data, c.data.size()));
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_FALSE(decodeImage(data, c.data.size(), rgba, w, h));
  }
}

// Pixels decoded elsewhere (the browser) stand in for the file's own when they fit its header's
// size; otherwise, and once they are released, the file is decoded here.
TEST_F(TextureTest, APixelSourceIsTakenOnlyWithTheFilesSize) {
  const struct {
    const char* what;
    bool answers;
    int width, height;
    bool taken;
  } cases[] = {
      {"pixels of the header's size", true, 6, 4, true},
      {"no pixels for this file", false, 6, 4, false},
      {"pixels of another size", true, 4, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> asked;
    Texture2D::setPixelSource([&](const std::string& path, std::vector<uint8_t>& rgba, int& w, int& h) {
      asked.push_back(path);
      if (!c.answers || asked.size() > 1) return false;
      rgba.assign(static_cast<size_t>(c.width) * c.height * 4, 200);
      w = c.width;
      h = c.height;
      return true;
    });
    RefPtr<Texture2D> texture(Texture2D::createWithFile("box.png"));
    ASSERT_TRUE(texture);
    const std::vector<uint8_t>* pixels = texture->pixels();
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->size(), 6u * 4 * 4);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], texture->getFullPath());
    // Row 2, column 5 of the file holds (5, 2); the source's pixels are all 200.
    EXPECT_EQ((*pixels)[(2 * 6 + 5) * 4 + 0], c.taken ? 200 : 5);
    EXPECT_EQ(texture->getPixelsWide(), 6);

    texture->releasePixels();
    pixels = texture->pixels();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ((*pixels)[(2 * 6 + 5) * 4 + 1], 2);
  }
}

TEST_F(TextureTest, EmptyImageDataChunksDecodeLikeTheirAbsence) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 3 * 2; ++i) rgba.insert(rgba.end(), {uint8_t(40 * i), 7, uint8_t(255 - i), 255});
  int length = 0;
  unsigned char* encoded = stbi_write_png_to_mem(rgba.data(), 3 * 4, 3, 2, 4, &length);
  ASSERT_NE(encoded, nullptr);
  const std::vector<uint8_t> png(encoded, encoded + length);
  free(encoded);
  // An empty IDAT chunk (length 0, type, the CRC of the type) before the image data, which once
  // sent the decoder into a zero-byte copy to a null buffer, and one after it.
  const std::vector<uint8_t> empty = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xaf, 0x06, 0x1e};
  const auto idat = std::search(png.begin(), png.end(), empty.begin() + 4, empty.begin() + 8) - 4;
  const auto iend = png.end() - 12;
  for (auto where : {idat, iend}) {
    std::vector<uint8_t> odd(png.begin(), where);
    odd.insert(odd.end(), empty.begin(), empty.end());
    odd.insert(odd.end(), where, png.end());
    for (auto decode : {decodeImage, decodeImageWithStb}) {
      std::vector<uint8_t> pixels;
      int w = 0, h = 0;
      ASSERT_TRUE(decode(odd.data(), odd.size(), pixels, w, h, nullptr))
          << (where == idat ? "before" : "after");
      EXPECT_EQ(w, 3);
      EXPECT_EQ(h, 2);
      EXPECT_EQ(pixels, rgba);
    }
  }
  // Cut inside the image data: still refused.
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  for (auto decode : {decodeImage, decodeImageWithStb})
    EXPECT_FALSE(decode(png.data(), static_cast<size_t>(idat - png.begin()) + 20, pixels, w, h, nullptr));
}

using Decoder = bool (*)(const uint8_t*, size_t, std::vector<uint8_t>&, int&, int&, std::string*);
struct NamedDecoder {
  const char* name;
  Decoder decode;
};
// This platform's decoder and the browser's, which is tested here too.
const NamedDecoder kDecoders[] = {{"platform", decodeImage}, {"browser", decodeImageWithStb}};

uint32_t bigEndianAt(const std::vector<uint8_t>& bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
}

// A chunk of `type` holding `data`, with its checksum.
std::vector<uint8_t> chunk(const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  out.reserve(12 + data.size());
  for (int shift : {24, 16, 8, 0}) out.push_back(uint8_t(data.size() >> shift));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(type[i]));
  out.insert(out.end(), data.begin(), data.end());
  const uint32_t crc = pngChecksum(out.data() + 4, out.size() - 4);
  out.insert(out.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  return out;
}

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& file, int w, int h, int comps) {
  int length = 0;
  unsigned char* encoded = stbi_write_png_to_mem(file.data(), w * comps, w, h, comps, &length);
  std::vector<uint8_t> png(encoded, encoded + length);
  free(encoded);
  return png;
}

// Every channel layout a PNG file can have decodes to the same RGBA with both decoders.
TEST_F(TextureTest, PngsOfEveryLayoutDecodeToTheirPixels) {
  const int w = 5, h = 3;
  std::vector<uint8_t> expected;
  for (int i = 0; i < w * h; ++i)
    expected.insert(expected.end(), {uint8_t(17 * i), uint8_t(200 - 9 * i), 90, uint8_t(255 - 11 * i)});
  for (int comps = 1; comps <= 4; ++comps) {
    SCOPED_TRACE(comps);
    // The file's own channels, and what they mean as RGBA.
    std::vector<uint8_t> file, rgba;
    for (int i = 0; i < w * h; ++i) {
      const uint8_t* e = &expected[static_cast<size_t>(i) * 4];
      const uint8_t grey = e[0];
      const uint8_t alpha = comps == 2 || comps == 4 ? e[3] : 255;
      if (comps <= 2) {
        file.push_back(grey);
        rgba.insert(rgba.end(), {grey, grey, grey});
      } else {
        file.insert(file.end(), e, e + 3);
        rgba.insert(rgba.end(), e, e + 3);
      }
      if (comps == 2 || comps == 4) file.push_back(alpha);
      rgba.push_back(alpha);
    }
    const std::vector<uint8_t> png = encodePng(file, w, h, comps);
    for (const NamedDecoder& d : kDecoders) {
      SCOPED_TRACE(d.name);
      std::vector<uint8_t> pixels;
      int dw = 0, dh = 0;
      ASSERT_TRUE(d.decode(png.data(), png.size(), pixels, dw, dh, nullptr));
      EXPECT_EQ(dw, w);
      EXPECT_EQ(dh, h);
      EXPECT_EQ(pixels, rgba);
    }
  }
}

// A large picture of one flat colour outside a box is decoded as the box and its two-texel rim
// alone, the same pixels as there in the whole picture; other pictures are left to the whole decode.
TEST_F(TextureTest, ALargePictureFlatAroundABoxDecodesAsThatBoxAlone) {
  constexpr int W = 1300, H = 900;
  constexpr double kFrom = 1024.0 * 1024.0;
  auto picture = [&](int comps, int spotX0, int spotX1, int spotY1, bool cornerDiffers) {
    std::vector<uint8_t> file(static_cast<size_t>(W) * H * comps);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint8_t* p = &file[(static_cast<size_t>(y) * W + x) * comps];
        const bool spot = x >= spotX0 && x < spotX1 && y >= 500 && y < spotY1;
        const uint8_t texel[4] = {spot ? uint8_t(x) : uint8_t(20), spot ? uint8_t(y) : uint8_t(30), 60,
                                  spot ? uint8_t((x + y) % 200) : uint8_t(150)};
        std::memcpy(p, texel, static_cast<size_t>(comps));
      }
    if (cornerDiffers) file[(static_cast<size_t>(H) * W - 1) * comps] = 21;
    return encodePng(file, W, H, comps);
  };
  for (int comps : {4, 3}) {
    SCOPED_TRACE(comps);
    const std::vector<uint8_t> png = picture(comps, 200, 330, 640, false);
    std::vector<uint8_t> whole;
    int w = 0, h = 0;
    ASSERT_TRUE(decodeImage(png.data(), png.size(), whole, w, h));
    BoxedPicture boxed;
    ASSERT_TRUE(decodeFlatAroundBox(png.data(), png.size(), kFrom, 2, boxed));
    EXPECT_EQ(boxed.width, W);
    EXPECT_EQ(boxed.height, H);
    EXPECT_EQ((std::array<int, 4>{boxed.x0, boxed.y0, boxed.x1, boxed.y1}),
              (std::array<int, 4>{198, 498, 332, 642}));
    uint32_t flat = 0;
    std::memcpy(&flat, whole.data(), 4);
    EXPECT_EQ(boxed.flat, flat);
    // Only the box is held: 134 x 144 texels of the picture's 1300 x 900.
    std::vector<uint8_t> expected;
    for (int y = boxed.y0; y < boxed.y1; ++y) {
      const auto row = whole.begin() + (static_cast<long>(y) * W + boxed.x0) * 4;
      expected.insert(expected.end(), row, row + (boxed.x1 - boxed.x0) * 4);
    }
    EXPECT_EQ(boxed.rgba, expected);
  }
  struct Refused {
    const char* name;
    std::vector<uint8_t> png;
    double from;
  };
  std::vector<uint8_t> damaged = picture(4, 200, 330, 640, false);
  damaged[damaged.size() / 2] ^= 0x10;
  for (const Refused& r :
       {Refused{"a corner differs", picture(4, 200, 330, 640, true), kFrom},
        Refused{"the box is more than a quarter", picture(4, 100, 1200, 899, false), kFrom},
        Refused{"smaller than asked for", picture(4, 200, 330, 640, false), W * H + 1.0},
        Refused{"damaged", damaged, kFrom}}) {
    SCOPED_TRACE(r.name);
    BoxedPicture boxed;
    EXPECT_FALSE(decodeFlatAroundBox(r.png.data(), r.png.size(), r.from, 2, boxed));
    EXPECT_TRUE(boxed.rgba.empty());
  }
}

// A damaged picture is refused, never decoded into wrong pixels, with the reason; a picture larger
// than the limit is refused from its header, before anything is allocated for it.
TEST_F(TextureTest, DamagedAndOversizedPngsAreRefusedWithTheReason) {
  std::vector<uint8_t> file(40 * 30 * 3);
  for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7 % 251);
  const std::vector<uint8_t> png = encodePng(file, 40, 30, 3);
  const size_t idat = 33;  // signature and header chunk before it
  ASSERT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
  const size_t idatLength = bigEndianAt(png, idat);
  auto flipped = [&](size_t at) {
    std::vector<uint8_t> bytes = png;
    bytes[at] ^= 0x10;
    return bytes;
  };
  auto withChunk = [&](size_t at, const std::vector<uint8_t>& added) {
    std::vector<uint8_t> bytes(png.begin(), png.begin() + static_cast<long>(at));
    bytes.insert(bytes.end(), added.begin(), added.end());
    bytes.insert(bytes.end(), png.begin() + static_cast<long>(at), png.end());
    return bytes;
  };
  auto header = [](uint32_t w, uint32_t h) {
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::vector<uint8_t> ihdr =
        chunk("IHDR", {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24),
                       uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h), 8, 6, 0, 0, 0});
    bytes.insert(bytes.end(), ihdr.begin(), ihdr.end());
    const std::vector<uint8_t> data = chunk("IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    bytes.insert(bytes.end(), data.begin(), data.end());
    const std::vector<uint8_t> end = chunk("IEND", {});
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
  };
  // A comment chunk with a letter changed: libpng alone lets a bad checksum there pass.
  std::vector<uint8_t> badComment =
      withChunk(idat, chunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}));
  badComment[idat + 8 + 9] ^= 0x01;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"a bit of the image data", flipped(idat + 8 + idatLength / 2), "IDAT fails its checksum"},
      {"a bit of the header's checksum", flipped(32), "IHDR fails its checksum"},
      {"a bit of a length", flipped(idat + 2), "past the end"},
      {"an optional chunk", badComment, "tEXt fails its checksum"},
      {"cut short", std::vector<uint8_t>(png.begin(), png.end() - 20), "past the end"},
      {"cut after a chunk", std::vector<uint8_t>(png.begin(), png.end() - 12), "no end chunk"},
      {"cut inside a chunk's length", std::vector<uint8_t>(png.begin(), png.end() - 10),
       "ends inside a chunk"},
      {"16384 x 16384", header(16384, 16384), "too large"},
      {"4097 x 4096", header(4097, 4096), "too large"},
      {"1 x 16777217", header(1, 16777217), "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t>& bytes = c.bytes;
    for (const NamedDecoder& d : kDecoders) {
      SCOPED_TRACE(d.name);
      std::vector<uint8_t> pixels;
      int w = 0, h = 0;
      std::string error;
      EXPECT_FALSE(d.decode(bytes.data(), bytes.size(), pixels, w, h, &error));
      EXPECT_NE(error.find(c.reason), std::string::npos) << "[" << error << "]";
      EXPECT_TRUE(pixels.empty());
    }
  }
  // A sound optional chunk is fine, and the largest allowed picture's header passes.
  const std::vector<uint8_t> commented =
      withChunk(idat, chunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0}));
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  EXPECT_TRUE(decodeImage(commented.data(), commented.size(), pixels, w, h));
  EXPECT_TRUE(pictureSizeAllowed(4096, 4096));
  EXPECT_TRUE(pictureSizeAllowed(1, 16777216));
  EXPECT_FALSE(pictureSizeAllowed(0, 5));

  // Through the texture: refused when it is made (too large) or when it is first drawn (damaged),
  // with one line naming the file.
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write("huge.png", header(20000, 20000));
  std::string why;
  EXPECT_EQ(Texture2D::createWithFile("huge.png", &why), nullptr);
  EXPECT_NE(why.find("too large"), std::string::npos) << why;
  write("flipped.png", flipped(idat + 8 + idatLength / 3));
  Texture2D* flippedTexture = Texture2D::createWithFile("flipped.png");
  ASSERT_NE(flippedTexture, nullptr);
  EXPECT_EQ(flippedTexture->pixels(), nullptr);
  ASSERT_EQ(errorsNaming("flipped.png"), 1u);
  EXPECT_NE(errors.back().find("IDAT fails its checksum"), std::string::npos) << errors.back();
  // Pixels decoded elsewhere are not taken for a damaged file either.
  Texture2D::setPixelSource([](const std::string&, std::vector<uint8_t>& rgba, int& sw, int& sh) {
    sw = 40, sh = 30;
    rgba.assign(40 * 30 * 4, 9);
    return true;
  });
  Texture2D* again = Texture2D::createWithFile("flipped.png");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->pixels(), nullptr);
}

// Bytes a fuzzer found: an image-data chunk claiming far more than the file holds once made the
// browser's decoder reserve 2 GB.
TEST_F(TextureTest, AChunkLongerThanTheFileIsRefusedAtOnce) {
  const std::string base64 =
      "iVBORw0KGgoAAAANSUhEUgAAAGQAAAAgCAYAAADkK90uAAAABmJLR0QA/wD/AP+gvaeTAAAAaUlEQVRog+3RQREAIRDAsOP04d/"
      "O8kYBfSQKOtM1M/"
      "sj438dwM2QGENiDIkxJMaQGENiDBoKAAAADUlIRFIAAADQGENiDIkxJMaQGENiDYkyJMaQGENiDIkxJMaQMmcSAH"
      "BiAAAAAAANSUhEUgAAANAYQwAZaUlEQVSuQmCC";
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : base64) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(alphabet, c);
    if (c == '=' || !at) continue;
    bits = (bits << 6) | static_cast<uint32_t>(at - alphabet);
    if ((count += 6) >= 8) bytes.push_back(uint8_t(bits >> (count -= 8)));
  }
  ASSERT_EQ(bytes.size(), 180u);
  for (const NamedDecoder& d : kDecoders) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    std::string error;
    EXPECT_FALSE(d.decode(bytes.data(), bytes.size(), pixels, w, h, &error)) << d.name;
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  }
}

TEST_F(TextureTest, SpriteQuadFollowsTheRectFlipsAndTransform) {
  RecordingRenderer renderer;
  Sprite* sprite = Sprite::create("box.png", Rect(3, 0, 3, 4));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getContentSize(), Size(3, 4));
  sprite->setPosition(100, 50);
  sprite->setScale(2);
  sprite->setFlipX(true);
  sprite->visit(renderer, AffineTransform::identity(), 255);
  ASSERT_EQ(renderer.quads().size(), 1u);
  const Quad q = renderer.quads()[0];
  EXPECT_FLOAT_EQ(q.bl.x, 97);  // centred on (100, 50), 6 x 8 after scaling
  EXPECT_FLOAT_EQ(q.bl.y, 46);
  EXPECT_FLOAT_EQ(q.tr.x, 103);
  EXPECT_FLOAT_EQ(q.tr.y, 54);
  EXPECT_FLOAT_EQ(q.bl.u, 1.0f);  // flipped: the left edge samples the right end of the rect
  EXPECT_FLOAT_EQ(q.br.u, 0.5f);
  EXPECT_FLOAT_EQ(q.bl.v, 1.0f);  // bottom edge samples the last row
  EXPECT_FLOAT_EQ(q.tl.v, 0.0f);
  EXPECT_EQ(renderer.quadTextures()[0], sprite->getTexture());
}

TEST_F(TextureTest, ImageItemsSwapPicturesWithTheirState) {
  MenuItemImage* item = MenuItemImage::create("box.png", "box_pressed.png", "box.png");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->getContentSize(), Size(6, 4));
  item->selected();
  EXPECT_FALSE(item->getNormalImage()->isVisible());
  EXPECT_TRUE(item->getSelectedImage()->isVisible());
  item->unselected();
  item->setEnabled(false);
  EXPECT_TRUE(item->getDisabledImage()->isVisible());
  EXPECT_FALSE(item->getNormalImage()->isVisible());
  Json out = Json::object();
  item->describe(out);
  EXPECT_EQ(out["texture"].asString(), "box.png");
}

TEST_F(TextureTest, AJpegPictureIsRefusedByName) {
  // The game's pictures are PNG only: a real JPEG (its frame header after 200 KiB of application
  // data, past the first block the size is read from) is refused, with a line naming it.
  std::vector<uint8_t> pixels(37 * 23 * 3, 128);
  std::vector<uint8_t> jpeg;
  stbi_write_jpg_to_func(
      [](void* out, void* data, int size) {
        auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<std::vector<uint8_t>*>(out)->insert(static_cast<std::vector<uint8_t>*>(out)->end(), bytes,
                                                        bytes + size);
      },
      &jpeg, 37, 23, 3, pixels.data(), 90);
  ASSERT_GT(jpeg.size(), 4u);
  std::vector<uint8_t> padded(jpeg.begin(), jpeg.begin() + 2);  // start of image
  for (int segment = 0; segment < 4; ++segment) {
    padded.insert(padded.end(), {0xFF, 0xEF, 0xC8, 0x02});  // APP15 of 51202 bytes
    padded.insert(padded.end(), 51200, 'x');
  }
  padded.insert(padded.end(), jpeg.begin() + 2, jpeg.end());
  std::ofstream(dir() / "late.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(padded.data()), static_cast<std::streamsize>(padded.size()));

  std::vector<std::string> lines;
  const int sink = addLogSink([&lines](LogLevel, const std::string& line) { lines.push_back(line); });
  Texture2D* late = TextureCache::getInstance().addImage("late.jpg");
  removeLogSink(sink);
  EXPECT_EQ(late, nullptr);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("late.jpg") != std::string::npos; }));
}

TEST_F(TextureTest, UnusedTexturesCanBeDropped) {
  RefPtr<Sprite> kept = Sprite::create("box.png");
  Sprite::create("box_pressed.png");
  step();  // the second sprite goes with the pool
  EXPECT_EQ(TextureCache::getInstance().count(), 2u);
  TextureCache::getInstance().removeUnusedTextures();
  EXPECT_EQ(TextureCache::getInstance().count(), 1u);
  EXPECT_EQ(TextureCache::getInstance().textureForKey("box.png"), kept->getTexture());
}

// On a scene change the old scene's pictures leave the cache, and the renderer is told to free their
// GPU copies, before the new scene is first drawn: the two scenes' pictures never share memory.
TEST_F(TextureTest, AReplacedScenesPicturesGoBeforeTheNewSceneIsDrawn) {
  struct Renderer : RecordingRenderer {
    std::vector<std::string> seen;
    void releaseUnusedTextures() override { seen.push_back("release"); }
    void drawQuads(Texture2D* texture, ShaderProgram* program, BlendFunc blendFunc, const Quad* quads,
                   size_t count) override {
      const bool oldCached = TextureCache::getInstance().textureForKey("box_pressed.png") != nullptr;
      seen.push_back(texture->getFileName() + (oldCached ? " with the old picture" : ""));
      RecordingRenderer::drawQuads(texture, program, blendFunc, quads, count);
    }
  } renderer;
  director().setRenderer(&renderer);
  runScene()->addChild(Sprite::create("box_pressed.png"));
  step();
  Scene* next = Scene::create();
  next->addChild(Sprite::create("box.png"));
  director().replaceScene(next);
  renderer.seen.clear();
  step();
  EXPECT_EQ(renderer.seen, (std::vector<std::string>{"release", "box.png"}));
  director().setRenderer(nullptr);
}

// Preloads are made ready between frames, before any scene asks for them; a missing file is
// skipped quietly; the purge after the next scene change keeps what that scene uses and drops
// the rest, with whatever was still pending.
TEST_F(TextureTest, PreloadedPicturesAreReadyBeforeTheSceneAndPurgedUnlessUsed) {
  RecordingRenderer renderer;
  director().setRenderer(&renderer);
  runScene();
  step();
  TextureCache& cache = TextureCache::getInstance();
  cache.preload({"box.png", "absent.png", "box_pressed.png"});
  step(3);
  EXPECT_EQ(cache.pendingPreloads(), 0u);
  ASSERT_NE(cache.textureForKey("box.png"), nullptr);
  ASSERT_NE(cache.textureForKey("box_pressed.png"), nullptr);
  EXPECT_TRUE(cache.textureForKey("box.png")->hasDecodedPixels());
  EXPECT_TRUE(errors.empty()) << errors.front();

  Scene* next = Scene::create();
  Texture2D* preloaded = cache.textureForKey("box.png");
  next->addChild(Sprite::create("box.png"));
  EXPECT_EQ(cache.count(), 2u);  // found in the cache, not loaded again
  director().replaceScene(next);
  step();
  EXPECT_EQ(cache.textureForKey("box.png"), preloaded);
  EXPECT_EQ(cache.textureForKey("box_pressed.png"), nullptr);

  cache.preload({"box_pressed.png"});
  director().replaceScene(Scene::create());
  step(2);
  EXPECT_EQ(cache.pendingPreloads(), 0u);
  EXPECT_EQ(cache.textureForKey("box_pressed.png"), nullptr);
  director().setRenderer(nullptr);
}

}  // namespace
}  // namespace lumen::test
