#pragma once

// A host of ours asks for a picture of the editor window through the vendor-
// specific opcode: index kScreenshotRequest, ptr to this request. The effect
// answers 1 when it drew into the buffer; asked without a buffer, it answers 1
// and fills in the window's size at the density.

#include <cstdint>

#include "platform/vst/aeffect.h"

namespace tyx {

constexpr VstInt32 kScreenshotRequest = fourCharCode('T', 'X', 's', 'h');

// A host's content scale factor for the editor (a vendor-specific call some
// hosts make: index kHostScaleVendor, value kHostScaleRequest, the factor in opt).
constexpr VstInt32 kHostScaleVendor = fourCharCode('P', 'r', 'e', 'S');
constexpr VstIntPtr kHostScaleRequest = fourCharCode('A', 'e', 'C', 's');

struct ScreenshotRequest {
  int32_t width;        // the window's width at the density: 875 at 100 %
  int32_t height;       // 171 at 100 %
  unsigned char* rgba;  // width × height × 4 bytes, row after row, top first
  int32_t density = 0;  // in percent: 100, 150 or 200; 0 is 100
};

}  // namespace tyx
