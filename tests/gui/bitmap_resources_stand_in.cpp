// The embedded bitmaps' lookup for the toolkit tests: id 7 is a 2 × 1 BMP
// (red, blue), id 8 holds bytes that are no BMP, every other id is missing.

#include <cstddef>

#include "platform/os/bitmap_resources.h"

namespace {

const unsigned char kTwoPixels[] = {
    'B', 'M', 62,  0,   0, 0, 0, 0, 0, 0, 54, 0, 0, 0,         // file header
    40,  0,   0,   0,   2, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0,  // 2 × 1, 24 bits
    0,   0,   0,   0,   8, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0,  // BI_RGB
    0,   0,   0,   0,   0, 0, 0, 0,                            //
    0,   0,   255, 255, 0, 0, 0, 0,                            // red, blue (BGR), padding
};
const unsigned char kNotABitmap[] = {'G', 'I', 'F', '8', '9', 'a'};

}  // namespace

namespace tyx {

ResourceBytes findBitmapResource(int id) {
  if (id == 7) return {kTwoPixels, sizeof kTwoPixels};
  if (id == 8) return {kNotABitmap, sizeof kNotABitmap};
  return {nullptr, 0};
}

}  // namespace tyx
