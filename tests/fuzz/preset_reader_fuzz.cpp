// readPreset on any bytes: never a crash, and the current preset stays valid.

#include "reader_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tyx::fuzz;
  const ReaderInput input = readerInput(data, size, tyx::kPresetImageSize, tyx::kPresetImageKind);
  Tyx& effect = sharedEffect();
  sharedEditor().readPreset(input.image.data(), input.reversed);
  const VstInt32 current = effect.getCurrentPreset();
  if (current < 0 || current >= tyx::kNumPresets) __builtin_trap();
  exerciseAfterRead(effect);
  return 0;
}
