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

// One PNG file of a larger density, assembled into the library as it is; its
// size is assembled beside it.
struct EmbeddedPicture {
  int id;
  const unsigned char* data;
  const std::size_t* size;
};

// The sets of 150 % and 200 %, each in the order of its ids.
extern const EmbeddedPicture kEmbeddedPictures150[];
extern const EmbeddedPicture kEmbeddedPictures200[];
extern const std::size_t kEmbeddedPictureCount;

}  // namespace tyx
