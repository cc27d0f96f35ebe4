#pragma once

#include <cstddef>

#include "platform/gui/device_scale.h"

namespace tyx {

// How the bytes of a bitmap resource are encoded: the 100 % set as BMP, the
// larger ones as PNG.
enum class BitmapFormat { kBmp, kPng };

struct ResourceBytes {
  const unsigned char* data;
  std::size_t size;
  // Windows keeps a bitmap resource as the BMP file without its first 14 bytes.
  bool withoutFileHeader = false;
  BitmapFormat format = BitmapFormat::kBmp;
};

constexpr std::size_t kBmpFileHeaderSize = 14;

// Where the bitmap's info header starts in its bytes.
inline std::size_t infoHeaderOffset(const ResourceBytes& bytes) {
  return bytes.withoutFileHeader ? 0 : kBmpFileHeaderSize;
}

// The BMP of a bitmap resource (embedded, or from the module's resources);
// {nullptr, 0} when there is none.
ResourceBytes findBitmapResource(int id);

// The bitmap of that id drawn for a density: at 100 % the BMP above, at the
// larger densities a PNG; {nullptr, 0} when there is none.
ResourceBytes findBitmapResource(int id, gui::Density density);

}  // namespace tyx
