#pragma once

#include <cstddef>

namespace tyx {

// One BMP file compiled into the library; the table is generated at build time.
struct EmbeddedBitmap {
  int id;
  const unsigned char* data;
  std::size_t size;
};

extern const EmbeddedBitmap kEmbeddedBitmaps[];
extern const std::size_t kEmbeddedBitmapCount;

}  // namespace tyx
