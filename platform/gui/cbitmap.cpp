/*
 * Builds bitmaps from encoded bytes or a finished image; bytes that fail to decode leave an empty
 * image of size 0 × 0.
 */
#include "platform/gui/cbitmap.h"

#include <optional>
#include <utility>

#include "platform/gui/bmp_reader.h"

gui::Image CBitmap::decodeOrEmpty(const unsigned char* data, std::size_t size) {
  std::optional<gui::Image> image = gui::decodeBmp(data, size);
  return image ? std::move(*image) : gui::Image();
}

CBitmap::CBitmap(const unsigned char* bmpBytes, std::size_t size)
    : image_(decodeOrEmpty(bmpBytes, size)), width_(image_.width), height_(image_.height) {}

// The sizes read the member, already filled because it is declared first, not the moved-from
// parameter.
CBitmap::CBitmap(gui::Image image)
    : image_(std::move(image)), width_(image_.width), height_(image_.height) {}
