/*
 * Turns the bytes of an uncompressed bitmap into an Image. Both entry points end in the same path:
 * readHeader checks the headers against the byte count and works out offsets, then decodeBmp walks
 * the rows and asks pixelOfRow for each pixel. The later steps do no bounds checks on rows, so
 * they rely on readHeader having run first. Headerless input gets a file header built in front of
 * it and then takes that path too.
 */
#include "platform/gui/bmp_reader.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace gui {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;  // the smallest header we read
constexpr uint32_t kBiRgb = 0;
// Bigger pictures are not bitmaps of ours; refusing them bounds the memory a
// lying header can make us allocate.
constexpr int64_t kMaxSide = 16384;
// The sides and the area are limited separately: 16384 by 1024 is just allowed, 16384 by 1025 is
// not.
constexpr int64_t kMaxPixels = int64_t(1) << 24;

// Bytes are combined one by one, so the result depends neither on the machine's byte order nor on
// the pointer's alignment.
uint32_t readU16(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t readU32(const unsigned char* p) {
  return readU16(p) | readU16(p + 2) << 16;
}
int32_t readI32(const unsigned char* p) {
  return int32_t(readU32(p));
}

// A Header returned by readHeader guarantees that the palette and all the pixel rows lie inside
// the data.
struct Header {
  int64_t width = 0;
  int64_t height = 0;  // always positive here
  bool topDown = false;
  int bitsPerPixel = 0;
  std::size_t paletteOffset = 0;
  std::size_t paletteEntries = 0;
  std::size_t pixelOffset = 0;
  std::size_t rowStride = 0;
};

bool isSupportedDepth(int bits) {
  return bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

std::optional<Header> readHeader(const unsigned char* data, std::size_t size) {
  if (!data || size < kFileHeaderSize + kInfoHeaderSize) return std::nullopt;
  if (data[0] != 'B' || data[1] != 'M') return std::nullopt;
  Header h;
  h.pixelOffset = readU32(data + 10);
  const std::size_t infoSize = readU32(data + 14);
  // The size check above keeps this subtraction from wrapping below zero.
  if (infoSize < kInfoHeaderSize || infoSize > size - kFileHeaderSize) return std::nullopt;
  const unsigned char* info = data + kFileHeaderSize;
  const int64_t width = readI32(info + 4);
  const int64_t height = readI32(info + 8);
  const uint32_t planes = readU16(info + 12);
  h.bitsPerPixel = int(readU16(info + 14));
  const uint32_t compression = readU32(info + 16);
  const uint32_t coloursUsed = readU32(info + 32);
  if (planes != 1 || compression != kBiRgb || !isSupportedDepth(h.bitsPerPixel)) {
    return std::nullopt;
  }
  h.topDown = height < 0;
  h.width = width;
  // The sides are held in 64 bits, so even the lowest 32-bit height can be negated without
  // overflow.
  h.height = height < 0 ? -height : height;
  if (h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide ||
      h.width * h.height > kMaxPixels) {
    return std::nullopt;
  }
  if (h.bitsPerPixel <= 8) {
    const std::size_t full = std::size_t(1) << h.bitsPerPixel;
    if (coloursUsed > full) return std::nullopt;
    // A count of 0 stands for the full palette: 16 entries at 4 bits, 256 at 8 bits.
    h.paletteEntries = coloursUsed == 0 ? full : coloursUsed;
    h.paletteOffset = kFileHeaderSize + infoSize;
    if (h.paletteOffset + 4 * h.paletteEntries > size) return std::nullopt;
  }
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is 3
  // units, so 12 bytes for 9 used.
  h.rowStride = std::size_t((h.width * h.bitsPerPixel + 31) / 32 * 4);
  const uint64_t pixelBytes = uint64_t(h.rowStride) * uint64_t(h.height);
  // The offset is compared with size first, so that size - h.pixelOffset cannot wrap.
  if (h.pixelOffset < kFileHeaderSize + infoSize || h.pixelOffset > size ||
      pixelBytes > size - h.pixelOffset) {
    return std::nullopt;
  }
  return h;
}

Pixel paletteColour(const unsigned char* data, const Header& h, std::size_t index) {
  // An index past the palette is a broken picture, not a reason to read on.
  if (index >= h.paletteEntries) return packRgba(0, 0, 0);
  // Palette entries take 4 bytes, stored blue, green, red; the fourth is ignored.
  const unsigned char* entry = data + h.paletteOffset + 4 * index;
  return packRgba(entry[2], entry[1], entry[0]);
}

Pixel pixelOfRow(const unsigned char* data, const Header& h, const unsigned char* row, int x) {
  switch (h.bitsPerPixel) {
    case 4: {
      const unsigned char pair = row[x / 2];
      // The left pixel of a pair sits in the high half: a byte 0x3A gives index 3, then 10.
      return paletteColour(data, h, x % 2 == 0 ? pair >> 4 : pair & 0x0f);
    }
    case 8:
      return paletteColour(data, h, row[x]);
    case 24: {
      const unsigned char* p = row + 3 * x;
      return packRgba(p[2], p[1], p[0]);
    }
    // Only 32 bits can arrive here, as readHeader refuses other depths.
    default: {
      const unsigned char* p = row + 4 * x;
      return packRgba(p[2], p[1], p[0], p[3]);
    }
  }
}

// 32-bit files mostly leave the fourth byte 0; only a file that uses it
// somewhere carries transparency.
void makeOpaqueUnlessAlphaUsed(Image& image) {
  for (Pixel p : image.pixels) {
    if (alphaOf(p) != 0) return;
  }
  // All alpha values are 0 at this point, so the OR sets them to exactly 255.
  for (Pixel& p : image.pixels) p |= packRgba(0, 0, 0, 255);
}

}  // namespace

std::optional<Image> decodeBmp(const unsigned char* data, std::size_t size) {
  const std::optional<Header> header = readHeader(data, size);
  if (!header) return std::nullopt;
  const Header& h = *header;
  Image image(int(h.width), int(h.height));
  for (int y = 0; y < image.height; ++y) {
    // Bottom-up files store the last row first: with height 3, y = 0 reads stored row 2.
    const std::size_t storedRow = h.topDown ? std::size_t(y) : std::size_t(image.height - 1 - y);
    const unsigned char* row = data + h.pixelOffset + storedRow * h.rowStride;
    for (int x = 0; x < image.width; ++x) image.at(x, y) = pixelOfRow(data, h, row, x);
  }
  if (h.bitsPerPixel == 32) makeOpaqueUnlessAlphaUsed(image);
  return image;
}

std::optional<Image> decodeHeaderlessBmp(const unsigned char* data, std::size_t size) {
  // The upper limit keeps the file size, 14 bytes larger, within its 32-bit header field.
  if (!data || size < kInfoHeaderSize || size > UINT32_MAX - kFileHeaderSize) return std::nullopt;
  // The file header only says where the pixels start: after the info header
  // and the palette. The full reader checks everything else.
  const std::size_t infoSize = readU32(data);
  const int bitsPerPixel = int(readU16(data + 14));
  const std::size_t coloursUsed = readU32(data + 32);
  // Deeper pictures may carry a table of the colours they use, too.
  std::size_t paletteEntries = coloursUsed;
  if (coloursUsed == 0 && bitsPerPixel > 0 && bitsPerPixel <= 8) {
    paletteEntries = std::size_t(1) << bitsPerPixel;
  }
  if (infoSize > size || paletteEntries > size) return std::nullopt;
  const std::size_t fileSize = kFileHeaderSize + size;
  // For an 8-bit picture with a 40-byte info header and a colour count of 0 this is 14 + 40 + 1024
  // = 1078.
  const std::size_t pixelOffset = kFileHeaderSize + infoSize + 4 * paletteEntries;
  std::vector<unsigned char> file(fileSize, 0);
  // Writes the low byte first, matching readU32.
  const auto putU32 = [&file](std::size_t at, std::size_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  putU32(2, fileSize);
  putU32(10, pixelOffset);
  std::memcpy(file.data() + kFileHeaderSize, data, size);
  return decodeBmp(file.data(), file.size());
}

}  // namespace gui
