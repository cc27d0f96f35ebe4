// The embedded bitmaps' lookup for the toolkit tests: id 7 is a 2 × 1 BMP
// (red, blue) and, at 200 %, a 4 × 2 PNG of the same picture; id 8 holds bytes
// that are no picture at any density; every other id is missing.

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
// 4 × 2, 8-bit RGB: two red columns, two blue ones.
const unsigned char kTwoPixelsTwice[] = {
    137, 80,  78,  71,  13,  10,  26,  10,  0,   0,  0,   13,  73,  72,  68,  82,  0,
    0,   0,   4,   0,   0,   0,   2,   8,   2,   0,  0,   0,   240, 202, 234, 52,  0,
    0,   0,   25,  73,  68,  65,  84,  120, 218, 99, 252, 207, 192, 192, 192, 192, 192,
    200, 240, 159, 129, 129, 129, 137, 1,   9,   0,  0,   42,  55,  2,   3,   2,   247,
    190, 48,  0,   0,   0,   0,   73,  69,  78,  68, 174, 66,  96,  130};
const unsigned char kNotABitmap[] = {'G', 'I', 'F', '8', '9', 'a'};

}  // namespace

namespace tyx {

ResourceBytes findBitmapResource(int id) {
  if (id == 7) return {kTwoPixels, sizeof kTwoPixels};
  if (id == 8) return {kNotABitmap, sizeof kNotABitmap};
  return {nullptr, 0};
}

ResourceBytes findBitmapResource(int id, gui::Density density) {
  if (density == gui::Density::k100) return findBitmapResource(id);
  if (id == 7 && density == gui::Density::k200) {
    return {kTwoPixelsTwice, sizeof kTwoPixelsTwice, false, BitmapFormat::kPng};
  }
  if (id == 8) return {kNotABitmap, sizeof kNotABitmap, false, BitmapFormat::kPng};
  return {nullptr, 0};
}

}  // namespace tyx
