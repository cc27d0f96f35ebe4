// The embedded panel bitmaps: every resource id is there as a plain, uncompressed,
// bottom-up BMP of the exact size, bit depth and frame stack the editor draws
// from, and ids without a bitmap give nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/bitmap_resources.h"

namespace tyx {
namespace {

// What one bitmap must look like. Frames are stacked vertically, so the height must be a whole
// multiple of the frame count: 65 rows in 5 frames make 13 each.
struct BitmapLayout {
  int id;
  int width;
  int height;
  int bitCount;
  int frames;
};

// The ids have gaps, such as 156 and 162, which the lookup test at the end expects to find empty.
// A bitmap added under one of those ids must also leave that test's list.
constexpr BitmapLayout kBitmaps[] = {
    {128, 875, 171, 24, 1},   {129, 875, 171, 8, 1},    {130, 37, 3636, 24, 101},
    {131, 37, 3636, 24, 101}, {132, 36, 3636, 24, 101}, {133, 36, 3737, 24, 101},
    {134, 36, 3636, 24, 101}, {135, 36, 3737, 24, 101}, {136, 36, 3737, 24, 101},
    {137, 37, 3737, 24, 101}, {138, 36, 3636, 24, 101}, {139, 37, 3636, 24, 101},
    {140, 36, 3636, 24, 101}, {141, 36, 3636, 24, 101}, {142, 37, 3636, 24, 101},
    {143, 36, 3636, 24, 101}, {144, 25, 44, 24, 2},     {145, 24, 40, 24, 2},
    {146, 24, 40, 24, 2},     {147, 24, 40, 24, 2},     {148, 24, 40, 24, 2},
    {149, 24, 40, 24, 2},     {150, 27, 26, 24, 2},     {151, 22, 24, 24, 2},
    {152, 23, 24, 24, 2},     {153, 30, 39, 24, 3},     {154, 31, 33, 24, 3},
    {155, 8, 52, 24, 2},      {157, 7, 50, 24, 2},      {158, 6, 50, 24, 2},
    {159, 7, 70, 24, 2},      {160, 8, 52, 24, 2},      {161, 7, 52, 24, 2},
    {163, 3, 4, 4, 2},        {164, 13, 176, 24, 11},   {165, 13, 208, 24, 13},
    {166, 3, 16, 4, 2},       {167, 20, 38, 24, 2},     {168, 19, 38, 24, 2},
    {169, 19, 38, 24, 2},     {170, 19, 38, 24, 2},     {171, 19, 38, 24, 2},
    {172, 19, 38, 24, 2},     {173, 7, 945, 24, 21},    {174, 16, 280, 24, 5},
    {990, 17, 45, 24, 3},     {991, 17, 45, 24, 3},     {992, 32, 39, 24, 3},
    {993, 44, 39, 24, 3},     {994, 28, 39, 24, 3},     {995, 30, 65, 24, 5},
    {998, 24, 48, 24, 3},     {999, 24, 48, 24, 3},
};

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;

std::uint32_t readU32(const unsigned char* p) {
  // The top byte is widened to unsigned first, because a value of 0x80 or more shifted by 24 would
  // not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t readU16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The fields of the file and info headers that a plain reader relies on.
struct BmpHeader {
  // Stays 0 when the bytes have no file header.
  std::uint32_t fileSize;
  // Counted from the start of a complete BMP file, even when the bytes found lack the file header.
  std::uint32_t pixelOffset;
  std::uint32_t infoSize;
  std::int32_t width;
  std::int32_t height;
  std::uint16_t planes;
  std::uint16_t bitCount;
  std::uint32_t compression;
  std::uint32_t coloursUsed;
};

// Windows' resources hold no file header: there the pixels follow the info
// header and the palette.
std::size_t paletteSizeOf(std::uint16_t bitCount, std::uint32_t coloursUsed) {
  // Palette entries take 4 bytes, and a count of 0 means the full palette: at 4 bits that is 16
  // entries, or 64 bytes. Above 8 bits the pixels hold their colours directly.
  if (bitCount > 8) return 0;
  return 4 * (coloursUsed ? coloursUsed : 1u << bitCount);
}

// Reads the fields at their fixed offsets from the info header, the last one ending at byte 36.
// The caller must have found a bitmap with a complete info header.
BmpHeader readHeader(const ResourceBytes& bytes) {
  const unsigned char* info = bytes.data + infoHeaderOffset(bytes);
  BmpHeader h{};
  h.infoSize = readU32(info);
  h.width = static_cast<std::int32_t>(readU32(info + 4));
  h.height = static_cast<std::int32_t>(readU32(info + 8));
  h.planes = readU16(info + 12);
  h.bitCount = readU16(info + 14);
  h.compression = readU32(info + 16);
  h.coloursUsed = readU32(info + 32);
  if (bytes.withoutFileHeader) {
    // Works out the offset a file would state, so both forms can be checked alike: 14 + 40 + 0 =
    // 54 for a 24-bit bitmap.
    h.pixelOffset = static_cast<std::uint32_t>(kFileHeaderSize + h.infoSize +
                                               paletteSizeOf(h.bitCount, h.coloursUsed));
  } else {
    h.fileSize = readU32(bytes.data + 2);
    h.pixelOffset = readU32(bytes.data + 10);
  }
  return h;
}

// The pixels' offset in the bytes as found.
std::size_t pixelOffsetInBytes(const ResourceBytes& bytes) {
  // Takes the file header off again where the bytes have none, so 54 becomes 40.
  return readHeader(bytes).pixelOffset - (bytes.withoutFileHeader ? kFileHeaderSize : 0);
}

std::size_t rowStride(int width, int bitCount) {
  // Rows are padded to a multiple of 4 bytes: 37 pixels at 24 bits are 888 bits, which round up to
  // 28 words or 112 bytes.
  return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

// The packed pixel bytes of one frame, rows from the top of the frame down.
std::vector<unsigned char> frameBytes(const ResourceBytes& bytes, const BitmapLayout& layout,
                                      int k) {
  const std::size_t stride = rowStride(layout.width, layout.bitCount);
  // Leaves out the row padding, so that two frames can't differ by padding bytes alone. A row of 3
  // pixels at 4 bits uses 2 of its 4 bytes.
  const std::size_t used = (static_cast<std::size_t>(layout.width) * layout.bitCount + 7) / 8;
  const int frameHeight = layout.height / layout.frames;
  const unsigned char* pixels = bytes.data + pixelOffsetInBytes(bytes);
  std::vector<unsigned char> out;
  for (int y = k * frameHeight; y < (k + 1) * frameHeight; ++y) {
    // The file stores the bottom row first, so row y from the top is stored row height - 1 - y. In
    // a bitmap 65 rows high, the top row is stored row 64.
    const unsigned char* row = pixels + static_cast<std::size_t>(layout.height - 1 - y) * stride;
    out.insert(out.end(), row, row + used);
  }
  return out;
}

class EmbeddedBitmap : public ::testing::TestWithParam<BitmapLayout> {};

TEST_P(EmbeddedBitmap, IsAPlainBmpOfTheExactSizeAndDepth) {
  const BitmapLayout layout = GetParam();
  const ResourceBytes bytes = findBitmapResource(layout.id);
  // These two assertions stop the test before readHeader follows a null pointer or reads past the
  // end of the bytes.
  ASSERT_NE(bytes.data, nullptr);
  ASSERT_GE(bytes.size, infoHeaderOffset(bytes) + kInfoHeaderSize);
  if (!bytes.withoutFileHeader) {
    EXPECT_EQ(0, std::memcmp(bytes.data, "BM", 2));
  }

  const BmpHeader h = readHeader(bytes);
  if (!bytes.withoutFileHeader) {
    EXPECT_EQ(h.fileSize, bytes.size);
  }
  EXPECT_EQ(h.infoSize, kInfoHeaderSize);
  EXPECT_EQ(h.width, layout.width);
  EXPECT_EQ(h.height, layout.height);  // positive: rows stored bottom-up
  EXPECT_EQ(h.planes, 1);
  EXPECT_EQ(h.bitCount, layout.bitCount);
  EXPECT_EQ(h.compression, kUncompressed);

  // An indexed bitmap carries its palette between the headers and the pixels.
  std::size_t paletteSize = 0;
  if (layout.bitCount <= 8) {
    const std::uint32_t maxColours = 1u << layout.bitCount;
    EXPECT_LE(h.coloursUsed, maxColours);
    paletteSize = h.coloursUsed ? h.coloursUsed : maxColours;
  }
  // The pixels must follow the headers and palette without a gap: a 4-bit bitmap with a full
  // palette has them at 14 + 40 + 64 = 118.
  EXPECT_EQ(h.pixelOffset, kFileHeaderSize + kInfoHeaderSize + 4 * paletteSize);
  // The padded rows must end at the last byte, with nothing missing or left over. Bitmap 995 has
  // 65 rows of 92 bytes, so with a file header it takes 54 + 5980 = 6034 bytes.
  EXPECT_EQ(pixelOffsetInBytes(bytes) + rowStride(layout.width, layout.bitCount) * layout.height,
            bytes.size);
}

// A strip whose frames repeat shows no change when its control moves.
TEST_P(EmbeddedBitmap, NeighbouringFramesDiffer) {
  const BitmapLayout layout = GetParam();
  const ResourceBytes bytes = findBitmapResource(layout.id);
  ASSERT_NE(bytes.data, nullptr);
  // Compares each frame with the one before it, so equal frames further apart still pass. Bitmaps
  // with a single frame have nothing to compare.
  for (int k = 1; k < layout.frames; ++k) {
    EXPECT_NE(frameBytes(bytes, layout, k - 1), frameBytes(bytes, layout, k))
        << "frames " << k - 1 << " and " << k;
  }
}

// Runs both tests for each layout and names the case by its id, such as Id995, so a failure shows
// which bitmap is wrong.
INSTANTIATE_TEST_SUITE_P(Resources, EmbeddedBitmap, ::testing::ValuesIn(kBitmaps),
                         [](const ::testing::TestParamInfo<BitmapLayout>& info) {
                           return "Id" + std::to_string(info.param.id);
                         });

TEST(EmbeddedBitmapLookup, IdsWithoutABitmapGiveNothing) {
  // Covers the gaps between the ids, the neighbours of each run of ids, and the negative of an id
  // that does exist.
  for (int id : {156, 162, 0, 1, 127, 175, 989, 996, 997, 1000, -128}) {
    const ResourceBytes bytes = findBitmapResource(id);
    EXPECT_EQ(bytes.data, nullptr) << id;
    EXPECT_EQ(bytes.size, 0u) << id;
  }
}

}  // namespace
}  // namespace tyx
