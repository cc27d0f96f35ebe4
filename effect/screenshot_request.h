#pragma once

// A host of ours asks for a picture of the editor window through the vendor-
// specific opcode: index kScreenshotRequest, ptr to this request. The effect
// answers 1 when it drew into the buffer.

#include <cstdint>

#include "platform/vst/aeffect.h"

namespace tyx {

constexpr VstInt32 kScreenshotRequest = fourCharCode('T', 'X', 's', 'h');

struct ScreenshotRequest {
  int32_t width;        // 875
  int32_t height;       // 171
  unsigned char* rgba;  // width × height × 4 bytes, row after row, top first
};

}  // namespace tyx
