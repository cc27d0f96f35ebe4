#pragma once

// An RGBA picture in memory: what bitmaps hold and what the frame draws into.
// One pixel is one 32-bit word, red in the low byte, alpha in the high byte.

#include <cstdint>
#include <vector>

namespace gui {

using Pixel = uint32_t;

constexpr Pixel packRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return Pixel(r) | Pixel(g) << 8 | Pixel(b) << 16 | Pixel(a) << 24;
}
constexpr uint8_t redOf(Pixel p) {
  return uint8_t(p);
}
constexpr uint8_t greenOf(Pixel p) {
  return uint8_t(p >> 8);
}
constexpr uint8_t blueOf(Pixel p) {
  return uint8_t(p >> 16);
}
constexpr uint8_t alphaOf(Pixel p) {
  return uint8_t(p >> 24);
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // row by row, top row first

  Image() = default;
  Image(int width, int height, Pixel fill = packRgba(0, 0, 0))
      : width(width), height(height), pixels(std::size_t(width) * std::size_t(height), fill) {}
  bool empty() const { return width <= 0 || height <= 0; }
  Pixel at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + x]; }
  Pixel& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + x]; }
};

// Whole pixels covered by a rectangle given in pixel units: left and top
// edges are truncated down, so 156.5 lies in row 156.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
};

}  // namespace gui
