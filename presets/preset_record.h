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

// A valid state never holds a NaN or an infinity: such a value read from a
// chunk or a file is kept as 0.
inline float finiteOrZero(float value) {
  return std::isfinite(value) ? value : 0.0f;
}

}  // namespace tyx
