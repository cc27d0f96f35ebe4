// The BMP reader: each depth, both row orders, palettes, and files whose
// header promises more than they hold.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gui_test_support.h"
#include "platform/gui/bmp_reader.h"

namespace {

using guitest::packRgba;
using guitest::Pixel;
using Bytes = std::vector<unsigned char>;

// Low byte first, as BMP stores its numbers: 0x1234 goes in as 34 12. Bits above the sixteenth are
// dropped. The vector is not grown, so at + 1 must already lie inside it.
void putU16(Bytes& b, std::size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
// The low half goes first, so the four bytes are little-endian as a whole. A negative number cast
// to uint32_t keeps its two's complement bits: −3 is written as FD FF FF FF.
void putU32(Bytes& b, std::size_t at, uint32_t v) {
  putU16(b, at, v & 0xffff);
  putU16(b, at + 2, v >> 16);
}

// The test picture: colour of pixel (x, y), top row first.
Pixel expectedColour(int x, int y) {
  // Red tells the column and green the row, so a swapped, shifted or flipped pixel fails its
  // comparison; the constant blue shows up exchanged channels. Pixel (2, 1) is 80, 60, 77. Columns
  // up to 6 and rows up to 4 fit a byte without wrapping.
  return packRgba(uint8_t(40 * x), uint8_t(60 * y), 77);
}
// A palette entry per (x, y) of a picture up to 4 × 3, for the indexed depths.
int paletteIndex(int x, int y) {
  // The factor is the widest picture, not the actual width, so no two pixels share an entry. The
  // largest index, at (3, 2), is 11 and still fits the 16 entries of a 4-bit palette.
  return y * 4 + x;
}

// The height is positive here in both row orders; writeBmp turns topDown into the sign that the
// header carries.
struct BmpShape {
  int bits;
  int width;
  int height;
  bool topDown;
};

// Writes a BMP file of the test picture, as a well-behaved encoder would.
Bytes writeBmp(const BmpShape& shape) {
  const bool indexed = shape.bits <= 8;
  const std::size_t paletteEntries = indexed ? std::size_t(1) << shape.bits : 0;
  // Rows are rounded up to whole 32-bit words. Three pixels of 24 bits are 72 bits: (72 + 31) / 32
  // is 3 words, so 12 bytes, of which 9 hold pixels.
  const std::size_t stride = std::size_t((shape.width * shape.bits + 31) / 32 * 4);
  // File header, info header, then four bytes per palette entry: 54 without a palette, 54 + 64 =
  // 118 at 4 bits.
  const std::size_t pixelOffset = 14 + 40 + 4 * paletteEntries;
  // The zero fill matters: fields not written below, such as compression and the count of used
  // colours, must be 0, which stand for uncompressed and a full palette.
  Bytes b(pixelOffset + stride * std::size_t(shape.height), 0);
  b[0] = 'B';
  b[1] = 'M';
  putU32(b, 2, uint32_t(b.size()));
  putU32(b, 10, uint32_t(pixelOffset));
  putU32(b, 14, 40);
  putU32(b, 18, uint32_t(shape.width));
  // A negative height is how the format marks rows stored from the top down.
  putU32(b, 22, uint32_t(shape.topDown ? -shape.height : shape.height));
  putU16(b, 26, 1);
  putU16(b, 28, uint32_t(shape.bits));
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      const Pixel c = expectedColour(x, y);
      if (indexed) {
        // The palette starts right after the two headers, at 14 + 40 = 54. Entries that no pixel
        // uses stay black.
        const std::size_t e = 54 + 4 * std::size_t(paletteIndex(x, y));
        b[e] = gui::blueOf(c);
        b[e + 1] = gui::greenOf(c);
        b[e + 2] = gui::redOf(c);
      }
      // Without topDown the last picture row comes first in the file: at height 3, y = 0 goes to
      // row 2.
      const int row = shape.topDown ? y : shape.height - 1 - y;
      unsigned char* p = &b[pixelOffset + std::size_t(row) * stride];
      switch (shape.bits) {
        case 4:
          // Two pixels share a byte, the left one in the high half, hence the OR. Indices 4 and 5
          // at the start of row 1 become 0x45.
          p[x / 2] |= uint8_t(x % 2 == 0 ? paletteIndex(x, y) << 4 : paletteIndex(x, y));
          break;
        case 8:
          p[x] = uint8_t(paletteIndex(x, y));
          break;
        // Depths 24 and 32 share this branch. At 32 bits the fourth byte stays 0, and the decoder
        // is expected to show such a file as opaque.
        default: {
          const int size = shape.bits / 8;
          p[size * x] = gui::blueOf(c);
          p[size * x + 1] = gui::greenOf(c);
          p[size * x + 2] = gui::redOf(c);
        }
      }
    }
  }
  return b;
}

class BmpDepths : public ::testing::TestWithParam<BmpShape> {};

TEST_P(BmpDepths, DecodesEveryPixelInPlace) {
  const BmpShape shape = GetParam();
  const Bytes file = writeBmp(shape);
  const auto image = gui::decodeBmp(file.data(), file.size());
  // This must stop the test on failure, because the image is dereferenced from here on.
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, shape.width);
  ASSERT_EQ(image->height, shape.height);
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      EXPECT_EQ(image->at(x, y), expectedColour(x, y)) << "pixel " << x << ", " << y;
    }
  }
}

// Windows keeps bitmap resources without the file's first 14 bytes.
TEST_P(BmpDepths, TheFormWithoutTheFileHeaderDecodesTheSame) {
  const Bytes file = writeBmp(GetParam());
  const auto whole = gui::decodeBmp(file.data(), file.size());
  // The pixel offset is lost with the first 14 bytes, so the decoder has to work out where the
  // pixels start from the info header and the palette.
  const auto headerless = gui::decodeHeaderlessBmp(file.data() + 14, file.size() - 14);
  ASSERT_TRUE(whole);
  ASSERT_TRUE(headerless);
  EXPECT_EQ(headerless->width, whole->width);
  EXPECT_EQ(headerless->height, whole->height);
  EXPECT_EQ(headerless->pixels, whole->pixels);
}

// Widths 3 and 1 make rows that need padding at every depth.
INSTANTIATE_TEST_SUITE_P(AllDepths, BmpDepths,
                         ::testing::Values(BmpShape{4, 3, 3, false}, BmpShape{4, 4, 2, true},
                                           BmpShape{8, 3, 2, false}, BmpShape{8, 1, 3, true},
                                           BmpShape{24, 3, 3, false}, BmpShape{24, 1, 2, true},
                                           BmpShape{32, 3, 2, false}, BmpShape{32, 2, 3, true}));

// Offset 46 holds the count of used colours. The pixels stay where they were and entry 5 still has
// its colour in the file, so black proves that the count decides, not the bytes found there.
TEST(BmpReader, ShortPaletteCountIsHonouredAndIndexPastItIsBlack) {
  Bytes file = writeBmp({8, 3, 2, false});
  putU32(file, 46, 4);  // only four palette entries in use
  const auto image = gui::decodeBmp(file.data(), file.size());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->at(0, 0), expectedColour(0, 0));
  EXPECT_EQ(image->at(1, 1), packRgba(0, 0, 0));  // index 5 lies past the four
}

// One fourth byte other than 0 makes the whole file's alpha count: the second pixel, left at 0,
// then becomes transparent. With all fourth bytes 0 the same pixel is opaque.
TEST(BmpReader, ThirtyTwoBitAlphaIsKeptWhenTheFileUsesIt) {
  Bytes file = writeBmp({32, 2, 1, true});
  file[54 + 3] = 128;  // first pixel's fourth byte
  const auto image = gui::decodeBmp(file.data(), file.size());
  ASSERT_TRUE(image);
  EXPECT_EQ(gui::alphaOf(image->at(0, 0)), 128);
  EXPECT_EQ(gui::alphaOf(image->at(1, 0)), 0);
  const Bytes unused = writeBmp({32, 2, 1, true});
  EXPECT_EQ(gui::alphaOf(gui::decodeBmp(unused.data(), unused.size())->at(1, 0)), 255);
}

// The damage changes a valid file in place, so each case is wrong in just the way its name says;
// the name goes into the failure message.
struct BrokenCase {
  const char* name;
  std::function<void(Bytes&)> damage;
};

class BrokenBmp : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenBmp, GivesNoPicture) {
  // The file is written anew for each depth, since damage such as a resize would otherwise add up.
  for (int bits : {4, 8, 24, 32}) {
    Bytes file = writeBmp({bits, 3, 3, false});
    GetParam().damage(file);
    EXPECT_FALSE(gui::decodeBmp(file.data(), file.size())) << GetParam().name << ", " << bits;
  }
}

// Offsets used here: 10 pixel offset, 14 info header size, 18 width, 22 height, 26 planes, 28
// depth, 30 compression. Two values aim at arithmetic: 0x40000000 pixels of four bytes are 2^32
// bytes, which wraps to 0 in 32 bits, and 0x80000000 has no positive counterpart as a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    LyingHeaders, BrokenBmp,
    ::testing::Values(
        BrokenCase{"truncated pixels", [](Bytes& b) { b.resize(b.size() - 1); }},
        BrokenCase{"truncated header", [](Bytes& b) { b.resize(30); }},
        BrokenCase{"empty", [](Bytes& b) { b.clear(); }},
        BrokenCase{"wrong magic", [](Bytes& b) { b[0] = 'X'; }},
        BrokenCase{"pixel offset past the end", [](Bytes& b) { putU32(b, 10, 0x7fffffff); }},
        BrokenCase{"pixel offset inside the header", [](Bytes& b) { putU32(b, 10, 20); }},
        BrokenCase{"huge width", [](Bytes& b) { putU32(b, 18, 0x40000000); }},
        BrokenCase{"height taller than the data", [](Bytes& b) { putU32(b, 22, 4000); }},
        BrokenCase{"most negative height", [](Bytes& b) { putU32(b, 22, 0x80000000u); }},
        BrokenCase{"zero width", [](Bytes& b) { putU32(b, 18, 0); }},
        BrokenCase{"negative width", [](Bytes& b) { putU32(b, 18, uint32_t(-3)); }},
        BrokenCase{"info header longer than the file", [](Bytes& b) { putU32(b, 14, 100000); }},
        BrokenCase{"info header too short", [](Bytes& b) { putU32(b, 14, 12); }},
        BrokenCase{"compressed", [](Bytes& b) { putU32(b, 30, 1); }},
        BrokenCase{"unsupported depth", [](Bytes& b) { putU16(b, 28, 16); }},
        BrokenCase{"two planes", [](Bytes& b) { putU16(b, 26, 2); }}));

// One entry too many for the depth: 17 at 4 bits, 257 at 8 bits.
TEST(BmpReader, PaletteLargerThanTheDepthGivesNoPicture) {
  for (int bits : {4, 8}) {
    Bytes file = writeBmp({bits, 3, 3, false});
    putU32(file, 46, (1u << bits) + 1);
    EXPECT_FALSE(gui::decodeBmp(file.data(), file.size())) << bits;
  }
}

// The length claims 100 bytes, so the pointer has to be checked on its own.
TEST(BmpReader, NullDataGivesNoPicture) {
  EXPECT_FALSE(gui::decodeBmp(nullptr, 100));
}

// The offsets in these cases are 14 lower than in a whole file: the depth is at 14 instead of 28,
// the colour count at 32 instead of 46.
TEST(BmpReader, TheFormWithoutTheFileHeaderRefusesWhatItCannotHold) {
  const struct {
    const char* name;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"truncated pixels", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"shorter than an info header", [](Bytes& b) { b.resize(39); }},
      {"empty", [](Bytes& b) { b.clear(); }},
      {"info header longer than the bytes", [](Bytes& b) { putU32(b, 0, 100000); }},
      {"palette larger than the bytes", [](Bytes& b) { putU32(b, 32, 0x7fffffff); }},
      {"unsupported depth", [](Bytes& b) { putU16(b, 14, 16); }},
  };
  for (int bits : {4, 8, 24}) {
    for (const auto& c : cases) {
      const Bytes file = writeBmp({bits, 3, 3, false});
      Bytes resource(file.begin() + 14, file.end());
      c.damage(resource);
      EXPECT_FALSE(gui::decodeHeaderlessBmp(resource.data(), resource.size()))
          << c.name << ", " << bits;
    }
  }
  EXPECT_FALSE(gui::decodeHeaderlessBmp(nullptr, 100));
}

// A resource that is missing and one that cannot be decoded look the same to the caller: a bitmap
// object of size 0 × 0 that is not loaded and still has to be released with forget.
TEST(Bitmap, FromResourceIdDecodesOrIsEmpty) {
  CBitmap* present = new CBitmap(7);
  EXPECT_EQ(present->getWidth(), 2);
  EXPECT_EQ(present->getHeight(), 1);
  EXPECT_EQ(present->getImage().at(0, 0), packRgba(255, 0, 0));
  EXPECT_EQ(present->getImage().at(1, 0), packRgba(0, 0, 255));
  present->forget();
  for (int id : {8, 9999}) {
    CBitmap* missing = new CBitmap(id);
    EXPECT_EQ(missing->getWidth(), 0) << id;
    EXPECT_EQ(missing->getHeight(), 0) << id;
    EXPECT_FALSE(missing->isLoaded());
    missing->forget();
  }
}

// A new bitmap starts with one reference, so remember makes two. The second forget gives up the
// last one, and the pointer must not be used after it.
TEST(Bitmap, ReferenceCountKeepsItUntilTheLastForget) {
  CBitmap* bitmap = new CBitmap(7);
  bitmap->remember();
  EXPECT_EQ(bitmap->getNbReference(), 2);
  bitmap->forget();
  EXPECT_EQ(bitmap->getNbReference(), 1);
  EXPECT_EQ(bitmap->getWidth(), 2);  // still alive (ASan would object otherwise)
  bitmap->forget();
}

}  // namespace
