// readBank on any bytes: never a crash, and preset 0 is current afterwards.

#include "reader_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tyx::fuzz;
  const ReaderInput input = readerInput(data, size, tyx::kBankImageSize, tyx::kBankImageKind);
  Tyx& effect = sharedEffect();
  effect.selectPreset(5);
  sharedEditor().readBank(input.image.data(), input.reversed);
  if (effect.getCurrentPreset() != 0) __builtin_trap();
  exerciseAfterRead(effect);
  return 0;
}
