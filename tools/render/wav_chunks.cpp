/*
 * Walks the chunks of a RIFF WAVE stream by seeking from header to header, and notes the format
 * bytes and the place of the samples. Sample data is never read, only measured against the
 * stream's size. wavBlockAlign then takes its field from the format bytes that findWavChunks kept.
 */
#include "tools/render/wav_chunks.h"

#include <algorithm>
#include <cstring>

namespace tyx::render {

namespace {

constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kFormatTagOffset = 8;
constexpr size_t kBlockAlignOffset = 12;
constexpr size_t kBlockAlignBytes = 2;
// More than any format chunk needs (the extensible one has 40 bytes).
constexpr uint32_t kMaxFormatBytes = 1024;

bool hasTag(const unsigned char* bytes, const char* tag) {
  return std::memcmp(bytes, tag, 4) == 0;
}

uint64_t streamSize(std::istream& file) {
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  // A failed tellg gives -1, which counts as an empty stream.
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

bool readAt(std::istream& file, uint64_t offset, unsigned char* bytes, size_t count) {
  // An earlier short read leaves the stream in a failed state, in which seeking would fail too, so
  // the flags are cleared first.
  file.clear();
  file.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  file.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
  return static_cast<size_t>(file.gcount()) == count;
}

}  // namespace

uint32_t readLittle(const unsigned char* bytes, size_t count) {
  uint32_t value = 0;
  // Starts at the last byte, the most significant: 10 27 00 00 in hex gives 0x2710, or 10000. The
  // result holds at most four bytes.
  for (size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

std::optional<WavChunks> findWavChunks(std::istream& file) {
  const uint64_t size = streamSize(file);
  unsigned char header[kRiffHeaderBytes];
  if (!readAt(file, 0, header, sizeof header) || !hasTag(header, "RIFF") ||
      !hasTag(header + kFormatTagOffset, "WAVE"))
    return std::nullopt;
  WavChunks chunks;
  for (uint64_t at = kRiffHeaderBytes; at + kWavChunkHeaderBytes <= size;) {
    unsigned char chunk[kWavChunkHeaderBytes];
    if (!readAt(file, at, chunk, sizeof chunk)) break;
    const uint64_t declared = readLittle(chunk + 4, 4);
    const uint64_t body = at + kWavChunkHeaderBytes;
    // The loop condition ensures body <= size, so the subtraction cannot wrap. A chunk declaring
    // 1000 bytes at body 44 of a 544-byte file has 500 present.
    const uint64_t present = std::min(declared, size - body);
    if (hasTag(chunk, "fmt ")) {
      chunks.format.resize(static_cast<size_t>(std::min<uint64_t>(present, kMaxFormatBytes)));
      if (!readAt(file, body, chunks.format.data(), chunks.format.size())) chunks.format.clear();
    } else if (hasTag(chunk, "data")) {
      chunks.dataOffset = body;
      chunks.declaredDataBytes = declared;
      chunks.presentDataBytes = present;
      chunks.hasData = true;
    }
    // A body at 44 with 5 declared bytes puts the next header at 50. The sum is 64-bit, so a huge
    // declared size ends the loop instead of wrapping back.
    at = body + declared + (declared & 1);  // chunks are padded to even sizes
  }
  file.clear();
  return chunks;
}

unsigned wavBlockAlign(const WavChunks& chunks) {
  // The field ends at byte 14, so a shorter or absent format chunk gives 0.
  if (chunks.format.size() < kBlockAlignOffset + kBlockAlignBytes) return 0;
  return readLittle(chunks.format.data() + kBlockAlignOffset, kBlockAlignBytes);
}

}  // namespace tyx::render
