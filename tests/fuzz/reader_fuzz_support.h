#pragma once

// One effect shared by every input of a reader target, made with a host that
// only answers the version query, and a settings store of its own so that no
// fuzz run touches the user's settings.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/Editor.h"
#include "effect/tyx.h"
#include "presets/panel/CPresetSystemEditor.h"

namespace tyx::fuzz {

inline VstIntPtr VST_CALL versionOnlyHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*,
                                          float) {
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

inline void useOwnSettingsStore() {
  static char folder[] = "/tmp/tyx27-fuzz-XXXXXX";
  if (mkdtemp(folder)) setenv("XDG_CONFIG_HOME", folder, 1);
}

inline Tyx& sharedEffect() {
  static Tyx* effect = [] {
    useOwnSettingsStore();
    return new Tyx(versionOnlyHost, &Editor::make);
  }();
  return *effect;
}

inline CPresetSystemEditor& sharedEditor() {
  return *static_cast<CPresetSystemEditor*>(sharedEffect().getEditor());
}

// The first input byte shapes the image, so that most inputs get past the
// header and reach the values: raw bytes as a file would hold them, or a header
// of our identity (native or reversed) and kind, or our identity with any kind.
// Its top bit chooses the endian-reversed option. The rest of the input fills
// the zero-filled image after whatever header was put in.
struct ReaderInput {
  std::vector<unsigned char> image;
  bool reversed = false;
};

enum class HeaderShape { kRaw, kNative, kReversed, kAnyKind, kCount };

inline uint32_t reversedWord(uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
}

inline ReaderInput readerInput(const uint8_t* data, size_t size, size_t imageSize,
                               unsigned char kind) {
  constexpr uint8_t kReversedOptionBit = 0x80;
  ReaderInput input;
  input.image.assign(imageSize, 0);
  if (size == 0) return input;
  const auto shape =
      static_cast<HeaderShape>((data[0] & 0x7F) % static_cast<int>(HeaderShape::kCount));
  input.reversed = (data[0] & kReversedOptionBit) != 0;
  const uint32_t id = static_cast<uint32_t>(Tyx::kUniqueId);
  const uint32_t identity = shape == HeaderShape::kReversed ? reversedWord(id) : id;
  size_t offset = 0;
  if (shape != HeaderShape::kRaw) {
    std::memcpy(input.image.data(), &identity, sizeof identity);
    offset = sizeof identity;
  }
  if (shape == HeaderShape::kNative || shape == HeaderShape::kReversed)
    input.image[offset++] = kind;
  const size_t count = std::min(size - 1, imageSize - offset);
  std::memcpy(input.image.data() + offset, data + 1, count);
  return input;
}

// Whatever a reader let in must still be safe to show and to process.
inline void exerciseAfterRead(Tyx& effect) {
  char text[64];
  for (VstInt32 i = 0; i < effect.getAeffect()->numParams; ++i) {
    effect.getParameterDisplay(i, text);
    effect.getParameterName(i, text);
    (void)effect.getParameter(i);
  }
  void* chunk = nullptr;
  (void)effect.getChunk(&chunk, false);
  effect.getProgramName(text);
}

}  // namespace tyx::fuzz
