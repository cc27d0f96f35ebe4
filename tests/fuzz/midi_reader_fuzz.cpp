// readMidiSettings on any bytes: never a crash, and every parameter ends with a
// controller number or none.

#include "reader_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tyx::fuzz;
  const ReaderInput input = readerInput(data, size, tyx::kMidiImageSize, tyx::kMidiImageKind);
  Tyx& effect = sharedEffect();
  sharedEditor().readMidiSettings(input.image.data(), input.reversed);
  for (VstInt32 p = 0; p < tyx::kNumPresetValues; ++p) {
    const VstInt32 controller = effect.getControllerOfParameter(p);
    if (controller != tyx::kNone && (controller < 0 || controller >= tyx::kNumControllers))
      __builtin_trap();
  }
  exerciseAfterRead(effect);
  return 0;
}
