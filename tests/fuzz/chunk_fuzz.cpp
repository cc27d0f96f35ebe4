// setChunk on any bytes: no crash, no sanitizer report, an accepted chunk lands
// in the store exactly, and a rejected one changes nothing at all.
//
// The first input byte shapes the chunk so that most inputs get past the size
// and identity checks: raw bytes of any length, or the effect's own current
// chunk (native or in the other byte order) with the rest of the input written
// over it as (offset, byte) edits, either anywhere or within the header.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "reader_fuzz_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr size_t kChunkSize = 13400;
constexpr size_t kHeaderSize = 32;
constexpr size_t kIdOffset = 4;
constexpr size_t kCountOffset = 8;
constexpr size_t kCurrentOffset = 12;
constexpr size_t kRecordsOffset = 32;
constexpr size_t kRecordSize = 216;
constexpr size_t kNameSize = 24;
constexpr size_t kAssignmentsOffset = 13208;
constexpr uint32_t kFormat = 0x01000000u;
constexpr int kPresets = 61;
constexpr int kValues = 48;

enum Shape : uint8_t {
  kRaw,
  kEditedNative,
  kEditedReversed,
  kHeaderNative,
  kHeaderReversed,
  kCount
};

uint32_t word(const Bytes& b, size_t at) {
  uint32_t w;
  std::memcpy(&w, b.data() + at, 4);
  return w;
}

void reverseAt(Bytes& b, size_t at) {
  std::swap(b[at], b[at + 3]);
  std::swap(b[at + 1], b[at + 2]);
}

// Every word reversed but the names: the chunk as the other byte order writes it.
void flipByteOrder(Bytes& b, bool includingId) {
  for (size_t at = 0; at < kHeaderSize; at += 4)
    if (includingId || at != kIdOffset) reverseAt(b, at);
  for (int p = 0; p < kPresets; ++p)
    for (int v = 0; v < kValues; ++v)
      reverseAt(b, kRecordsOffset + p * kRecordSize + kNameSize + v * 4);
  for (int v = 0; v < kValues; ++v) reverseAt(b, kAssignmentsOffset + v * 4);
}

Bytes currentChunk(Tyx& effect) {
  void* data = nullptr;
  const VstInt32 size = effect.getChunk(&data, false);
  if (size != static_cast<VstInt32>(kChunkSize) || !data) __builtin_trap();
  const auto* bytes = static_cast<const unsigned char*>(data);
  return Bytes(bytes, bytes + size);
}

Bytes shapedChunk(Tyx& effect, const uint8_t* data, size_t size) {
  const auto shape = static_cast<Shape>(data[0] % kCount);
  if (shape == kRaw) return Bytes(data + 1, data + size);
  Bytes chunk = currentChunk(effect);
  const bool reversed = shape == kEditedReversed || shape == kHeaderReversed;
  if (reversed) flipByteOrder(chunk, true);
  const size_t span = shape == kHeaderNative || shape == kHeaderReversed ? kHeaderSize : kChunkSize;
  for (size_t i = 1; i + 2 < size; i += 3) {
    const size_t offset = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % span;
    chunk[offset] = data[i + 2];
  }
  return chunk;
}

// A value in a record is stored within 0..1: below it (or NaN) as 0, above
// it (or +infinity) as 1.
void limitValues(Bytes& chunk) {
  for (int p = 0; p < kPresets; ++p) {
    for (int v = 0; v < kValues; ++v) {
      const size_t at = kRecordsOffset + p * kRecordSize + kNameSize + v * 4;
      float value;
      std::memcpy(&value, chunk.data() + at, 4);
      if (std::isnan(value) || value < 0.0f) value = 0.0f;
      if (value > 1.0f) value = 1.0f;
      std::memcpy(chunk.data() + at, &value, 4);
    }
  }
}

// What the effect should answer, worked out independently of it: -1, 0 for a
// foreign format (nothing changes), or 1 for a chunk it must take.
int expectedVerdict(const Bytes& chunk, Bytes& native) {
  if (chunk.size() != kChunkSize) return -1;
  const uint32_t id = static_cast<uint32_t>(Tyx::kUniqueId);
  native = chunk;
  if (word(chunk, kIdOffset) != id) {
    if (word(chunk, kIdOffset) != tyx::fuzz::reversedWord(id)) return -1;
    flipByteOrder(native, false);
  }
  if (word(native, 0) != kFormat) return 0;
  if (word(native, kCountOffset) != static_cast<uint32_t>(kPresets)) return -1;
  return 1;
}

std::vector<uint32_t> parameterBits(Tyx& effect) {
  std::vector<uint32_t> bits;
  for (VstInt32 i = 0; i < effect.getAeffect()->numParams; ++i) {
    const float v = effect.getParameter(i);
    uint32_t b;
    std::memcpy(&b, &v, 4);
    bits.push_back(b);
  }
  return bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Tyx& effect = tyx::fuzz::sharedEffect();
  Bytes chunk = shapedChunk(effect, data, size);
  Bytes native;
  const int verdict = expectedVerdict(chunk, native);

  const Bytes before = currentChunk(effect);
  const std::vector<uint32_t> parametersBefore = parameterBits(effect);
  const VstInt32 current = effect.getCurrentPreset();
  const VstInt32 answer = effect.setChunk(chunk.empty() ? nullptr : chunk.data(),
                                          static_cast<VstInt32>(chunk.size()), false);
  const Bytes after = currentChunk(effect);

  if (verdict == 1) {
    if (answer != 0) __builtin_trap();
    // The records arrive as they were sent, in our byte order, each value
    // within 0..1.
    limitValues(native);
    if (std::memcmp(after.data() + kRecordsOffset, native.data() + kRecordsOffset,
                    kAssignmentsOffset - kRecordsOffset) != 0)
      __builtin_trap();
    const int32_t field = static_cast<int32_t>(word(native, kCurrentOffset));
    const VstInt32 expectedCurrent = field >= 0 && field < kPresets ? field : current;
    if (effect.getCurrentPreset() != expectedCurrent) __builtin_trap();
  } else {
    if (answer != verdict) __builtin_trap();
    if (after != before) __builtin_trap();
    if (parameterBits(effect) != parametersBefore) __builtin_trap();
    if (effect.getCurrentPreset() != current) __builtin_trap();
  }
  tyx::fuzz::exerciseAfterRead(effect);
  return 0;
}
