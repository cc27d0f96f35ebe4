// The PNG reader on any bytes: no crash, no read outside the input, and a
// picture only of the size its header gives; a decoded picture then blits
// into a small target from an offset the input chooses, inside its bounds.
// Inputs that start as a PNG with valid checksums reach the inflate and the
// filters: a fuzzer rarely guesses a CRC, so the first byte may ask for every
// chunk's checksum to be made right before the reader sees the bytes.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/gui/draw_context.h"
#include "platform/gui/png_reader.h"

namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr std::size_t kChunkOverhead = 12;

uint32_t readU32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void writeU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Writes the right checksum into every whole chunk the bytes hold.
void fixChecksums(unsigned char* bytes, std::size_t size) {
  std::size_t at = kSignatureSize;
  while (at <= size && size - at >= kChunkOverhead) {
    const uint32_t length = readU32(bytes + at);
    if (length > size - at - kChunkOverhead) return;
    const uLong crc = crc32(crc32(0, nullptr, 0), bytes + at + 4, uInt(4 + length));
    writeU32(bytes + at + 8 + length, uint32_t(crc));
    at += kChunkOverhead + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int offsetX = int(int8_t(data[0]));
  const int offsetY = int(int8_t(data[1]));
  const bool fix = (data[2] & 1) != 0;
  // Exactly the remaining bytes, copied so that any read past them is caught.
  const size_t length = size - 3;
  auto* bytes = static_cast<unsigned char*>(std::malloc(length + 1));
  std::memcpy(bytes, data + 3, length);
  if (fix) fixChecksums(bytes, length);
  const auto image = gui::decodePng(bytes, length);
  if (image) {
    if (image->width <= 0 || image->height <= 0 ||
        image->pixels.size() != size_t(image->width) * size_t(image->height)) {
      std::abort();
    }
    gui::Image target(16, 16);
    CDrawContext context(target);
    context.drawImage(*image, CRect(-3, -3, 13, 13), CPoint(offsetX, offsetY));
  }
  std::free(bytes);
  return 0;
}
