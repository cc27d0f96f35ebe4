#pragma once

// The unit of the preset store, the state chunk and the preset and bank images.

#include "engine/parameter_ids.h"
#include "engine/relaxed.h"

namespace tyx {

constexpr int kNumPresets = 61;
constexpr int kNumPresetValues = kNumEngineParams;  // a preset holds parameters 0–47
constexpr int kPresetNameLength = 24;

// The parameter setter writes a record's values on any thread while another
// thread may read the record (the host's chunk): single relaxed 32-bit accesses.
struct PresetRecord {
  char name[kPresetNameLength];  // zero-padded, no terminator at full length
  Relaxed<float> values[kNumPresetValues];
};
static_assert(sizeof(PresetRecord) == 216, "preset record is 216 bytes");

inline float presetValue(const PresetRecord& record, int index) {
  return record.values[index].load();
}

inline void setPresetValue(PresetRecord& record, int index, float value) {
  record.values[index].store(value);
}

}  // namespace tyx
