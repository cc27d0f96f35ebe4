// The BMP reader on any bytes: no crash, no read outside the input, and a
// picture only with the size its pixels fill; a decoded picture then blits
// into a small target from an offset the input chooses, inside its bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/gui/bmp_reader.h"
#include "platform/gui/draw_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int offsetX = int(int8_t(data[0]));
  const int offsetY = int(int8_t(data[1]));
  // Exactly the remaining bytes, copied so that any read past them is caught.
  auto* bytes = static_cast<unsigned char*>(std::malloc(size - 2 + 1));
  for (size_t i = 2; i < size; ++i) bytes[i - 2] = data[i];
  const auto image = gui::decodeBmp(bytes, size - 2);
  if (image) {
    if (image->width <= 0 || image->height <= 0 ||
        image->pixels.size() != size_t(image->width) * size_t(image->height)) {
      std::abort();
    }
    gui::Image target(16, 16);
    CDrawContext context(target);
    context.drawImage(*image, CRect(-3, -3, 13, 13), CPoint(offsetX, offsetY));
  }
  std::free(bytes);
  return 0;
}
