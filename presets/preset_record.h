#pragma once

// The unit of the preset store, the state chunk and the preset and bank images.

#include <cmath>

namespace tyx {

constexpr int kNumPresets = 61;
constexpr int kNumPresetValues = 48;
constexpr int kPresetNameLength = 24;

struct PresetRecord {
  char name[kPresetNameLength];  // zero-padded, no terminator at full length
  float values[kNumPresetValues];
};
static_assert(sizeof(PresetRecord) == 216, "preset record is 216 bytes");

// Record values may be written by the parameter setter on the audio thread while
// another thread reads the record: single relaxed 32-bit accesses.
inline float presetValue(const PresetRecord& record, int index) {
  float value;
  __atomic_load(&record.values[index], &value, __ATOMIC_RELAXED);
  return value;
}

inline void setPresetValue(PresetRecord& record, int index, float value) {
  __atomic_store(&record.values[index], &value, __ATOMIC_RELAXED);
}

// A valid state never holds a NaN or an infinity, and a host would draw one as
// garbage: such a value read from a chunk, a file or the settings store is kept as 0.
inline float finiteOrZero(float value) {
  return std::isfinite(value) ? value : 0.0f;
}

}  // namespace tyx
