/*
 * Decodes a PNG held in memory into an Image, accepting only 8-bit RGB or RGBA without
 * interlacing. decodePng walks the chunks and checks each one's bounds and checksum before using
 * its body. The header chunk fixes the output size, the data chunks are fed as they come to one
 * zlib stream that fills a buffer of exactly that size, and after the end chunk the rows are
 * unfiltered in place and packed into pixels. Any violation gives an empty optional, never a
 * partial picture.
 */
#include "platform/gui/png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gui {
namespace {

constexpr unsigned char kSignature[] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
constexpr std::size_t kSignatureSize = sizeof kSignature;
constexpr std::size_t kChunkOverhead = 12;  // length, type and checksum around the body
constexpr std::size_t kTypeSize = 4;
constexpr uint32_t kHeaderLength = 13;
constexpr uint32_t kMaxChunkLength = 0x7fffffff;  // the format's own limit
// Bigger pictures are not bitmaps of ours; refusing them bounds the memory a
// lying header can make us allocate.
constexpr uint32_t kMaxSide = 16384;
// Both limits apply: 16384 by 1024 is exactly 2^24 pixels and passes, 16384 by 1025 does not.
constexpr uint64_t kMaxPixels = uint64_t(1) << 24;
constexpr unsigned kBitDepth = 8;
constexpr unsigned kColourTypeRgb = 2;
constexpr unsigned kColourTypeRgba = 6;
constexpr unsigned kFilterNone = 0, kFilterSub = 1, kFilterUp = 2, kFilterAverage = 3,
                   kFilterPaeth = 4;

// PNG stores its numbers with the high byte first. The bytes are widened before shifting, so a
// high first byte cannot run into a sign bit.
uint32_t readU32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool isType(const unsigned char* type, const char* name) {
  return std::memcmp(type, name, kTypeSize) == 0;
}

// A chunk whose type begins with a capital letter must be understood.
bool isCritical(const unsigned char* type) {
  // Bit 0x20 separates lower case from capitals in ASCII: 'I' (0x49) lacks it, 't' (0x74) has it.
  return (type[0] & 0x20) == 0;
}

// The size limits in readHeader keep these products small: at most about 64 MiB of samples plus a
// filter byte per row, which also fits zlib's 32-bit counters.
struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  unsigned channels = 0;
  std::size_t rowBytes() const { return std::size_t(width) * channels; }
  // Each row is one filter byte and its samples.
  std::size_t filteredBytes() const { return std::size_t(height) * (rowBytes() + 1); }
};

std::optional<Header> readHeader(const unsigned char* body, uint32_t length) {
  if (length != kHeaderLength) return std::nullopt;
  Header h;
  h.width = readU32(body);
  h.height = readU32(body + 4);
  const unsigned bitDepth = body[8], colourType = body[9];
  const unsigned compression = body[10], filterMethod = body[11], interlace = body[12];
  if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide ||
      uint64_t(h.width) * h.height > kMaxPixels) {
    return std::nullopt;
  }
  if (bitDepth != kBitDepth || compression != 0 || filterMethod != 0 || interlace != 0) {
    return std::nullopt;
  }
  if (colourType == kColourTypeRgb) {
    h.channels = 3;
  } else if (colourType == kColourTypeRgba) {
    h.channels = 4;
  } else {
    return std::nullopt;
  }
  return h;
}

// Inflates the picture's data stream into exactly the bytes its header promises.
class Inflater {
 public:
  // zlib writes straight into out_, so the vector must not be resized while data is being fed.
  explicit Inflater(std::size_t expected) : out_(expected) {
    ready_ = inflateInit(&stream_) == Z_OK;
    stream_.next_out = out_.data();
    stream_.avail_out = uInt(expected);
  }
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  // A copy would end the same zlib state twice and go on writing into the other object's buffer.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // False once the stream is broken, holds more than expected, or goes on
  // past its end.
  bool feed(const unsigned char* data, uint32_t length) {
    // After the end of the stream an empty data chunk is still accepted, one with content is not.
    if (!ready_ || ended_) return length == 0 && ready_;
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = length;
    // Surplus data shows itself here: once the buffer is full and input remains, inflate can make
    // no progress and returns an error rather than Z_OK.
    while (stream_.avail_in > 0) {
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        ended_ = true;
        return stream_.avail_in == 0;
      }
      if (result != Z_OK) return false;
    }
    return true;
  }

  // Needs both the stream's proper end, where zlib has verified its checksum, and a full buffer; a
  // stream that ends early leaves avail_out above 0.
  bool complete() const { return ended_ && stream_.avail_out == 0; }
  std::vector<unsigned char>& bytes() { return out_; }

 private:
  z_stream stream_{};
  std::vector<unsigned char> out_;
  bool ready_ = false;
  bool ended_ = false;
};

// Picks the neighbour nearest to left + up - upLeft. For 10, 20 and 12 the estimate is 18, the
// distances are 8, 2 and 6, and up wins. Ties go to left, then up; that order is part of the
// format and must stay.
unsigned paeth(unsigned left, unsigned up, unsigned upLeft) {
  const int estimate = int(left) + int(up) - int(upLeft);
  const int toLeft = std::abs(estimate - int(left));
  const int toUp = std::abs(estimate - int(up));
  const int toUpLeft = std::abs(estimate - int(upLeft));
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// Undoes one row's filter in place; the row above is all zeros for the first.
// One loop per filter: the 200 % artwork is tens of megabytes of rows.
bool unfilterRow(unsigned filter, unsigned char* row, const unsigned char* above,
                 std::size_t length, std::size_t pixelBytes) {
  // The first pixel has no left neighbour, which counts as 0. The loops split here to avoid a test
  // for each byte.
  const std::size_t first = std::min(pixelBytes, length);
  switch (filter) {
    case kFilterNone:
      return true;
    case kFilterSub:
      // Runs upwards because each byte needs its left neighbour already restored. The cast keeps
      // sums modulo 256, as the filters require: 250 + 10 gives 4.
      for (std::size_t i = pixelBytes; i < length; ++i)
        row[i] = static_cast<unsigned char>(row[i] + row[i - pixelBytes]);
      return true;
    case kFilterUp:
      for (std::size_t i = 0; i < length; ++i)
        row[i] = static_cast<unsigned char>(row[i] + above[i]);
      return true;
    case kFilterAverage:
      for (std::size_t i = 0; i < first; ++i)
        row[i] = static_cast<unsigned char>(row[i] + above[i] / 2);
      // The two neighbours are added as int, so their ninth bit survives the halving: (200 + 100)
      // / 2 is 150.
      for (std::size_t i = pixelBytes; i < length; ++i)
        row[i] = static_cast<unsigned char>(row[i] + (row[i - pixelBytes] + above[i]) / 2);
      return true;
    case kFilterPaeth:
      // With left and upLeft at 0 the Paeth choice always comes to the byte above, so plain
      // addition is enough.
      for (std::size_t i = 0; i < first; ++i)
        row[i] = static_cast<unsigned char>(row[i] + above[i]);
      for (std::size_t i = pixelBytes; i < length; ++i)
        row[i] = static_cast<unsigned char>(
            row[i] + paeth(row[i - pixelBytes], above[i], above[i - pixelBytes]));
      return true;
    default:
      return false;
  }
}

// Overwrites the inflated buffer. Rows must go from top to bottom, since each one reads the
// restored bytes of the row above.
std::optional<Image> unfilter(std::vector<unsigned char>& filtered, const Header& h) {
  const std::size_t rowBytes = h.rowBytes();
  const std::vector<unsigned char> zeros(rowBytes, 0);
  const unsigned char* above = zeros.data();
  Image image(int(h.width), int(h.height));
  for (uint32_t y = 0; y < h.height; ++y) {
    unsigned char* stored = filtered.data() + std::size_t(y) * (rowBytes + 1);
    unsigned char* row = stored + 1;
    if (!unfilterRow(stored[0], row, above, rowBytes, h.channels)) return std::nullopt;
    for (uint32_t x = 0; x < h.width; ++x) {
      const unsigned char* p = row + std::size_t(x) * h.channels;
      image.at(int(x), int(y)) = packRgba(p[0], p[1], p[2], h.channels == 4 ? p[3] : 255);
    }
    above = row;
  }
  return image;
}

}  // namespace

std::optional<Image> decodePng(const unsigned char* data, std::size_t size) {
  if (!data || size < kSignatureSize || std::memcmp(data, kSignature, kSignatureSize) != 0) {
    return std::nullopt;
  }
  std::optional<Header> header;
  std::optional<Inflater> inflater;
  bool inData = false, dataEnded = false, ended = false;
  std::size_t at = kSignatureSize;
  while (!ended) {
    // The position never passes size, so this subtraction cannot wrap. Comparing what is left,
    // rather than adding to the position, also keeps a huge length from overflowing.
    if (size - at < kChunkOverhead) return std::nullopt;
    const uint32_t length = readU32(data + at);
    if (length > kMaxChunkLength || length > size - at - kChunkOverhead) return std::nullopt;
    const unsigned char* type = data + at + 4;
    const unsigned char* body = type + kTypeSize;
    // The checksum covers type and body but not the length field; the inner call returns zlib's
    // starting value.
    const uLong checksum = crc32(crc32(0, nullptr, 0), type, uInt(kTypeSize + length));
    if (checksum != readU32(body + length)) return std::nullopt;
    at += kChunkOverhead + length;

    if (!header) {
      // The header comes first, and sizes everything after it.
      if (!isType(type, "IHDR")) return std::nullopt;
      header = readHeader(body, length);
      if (!header) return std::nullopt;
      inflater.emplace(header->filteredBytes());
      continue;
    }
    if (isType(type, "IDAT")) {
      // The data chunks follow one another without a break.
      if (dataEnded || !inflater->feed(body, length)) return std::nullopt;
      inData = true;
      continue;
    }
    // The first other chunk after data closes the run, so a later data chunk is refused even if
    // its content would fit.
    dataEnded = dataEnded || inData;
    if (isType(type, "IEND")) {
      ended = true;
    } else if (isType(type, "IHDR") || (isCritical(type) && !isType(type, "PLTE"))) {
      // A suggested palette may come with RGB; other critical chunks we do not know.
      return std::nullopt;
    }
  }
  // Checked before unfiltering, so that no row is read which the stream did not fill.
  if (!inflater || !inflater->complete()) return std::nullopt;
  return unfilter(inflater->bytes(), *header);
}

}  // namespace gui
