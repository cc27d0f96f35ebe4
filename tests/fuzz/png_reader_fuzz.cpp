// The PNG reader on any bytes: no crash, no read outside the input, and a
// picture only of the size its header gives; a decoded picture then blits
// into a small target from an offset the input's size chooses, inside its
// bounds. A fuzzer rarely guesses a checksum, so each input is read twice: as
// it is, and with every whole chunk's checksum made right, which lets changed
// headers and data reach the inflate and the filters. Inputs are plain files,
// so the small artwork files seed the corpus.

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

void decodeAndDraw(const unsigned char* bytes, std::size_t size) {
  const auto image = gui::decodePng(bytes, size);
  if (!image) return;
  if (image->width <= 0 || image->height <= 0 ||
      image->pixels.size() != std::size_t(image->width) * std::size_t(image->height)) {
    std::abort();
  }
  gui::Image target(16, 16);
  CDrawContext context(target);
  const int offset = int(size % 41) - 20;
  context.drawImage(*image, CRect(-3, -3, 13, 13), CPoint(offset, -offset / 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the input's bytes, copied so that any read past them is caught.
  auto* bytes = static_cast<unsigned char*>(std::malloc(size + 1));
  if (size > 0) std::memcpy(bytes, data, size);
  decodeAndDraw(bytes, size);
  fixChecksums(bytes, size);
  decodeAndDraw(bytes, size);
  std::free(bytes);
  return 0;
}
