#pragma once

#include <cstddef>

namespace tyx {

struct ResourceBytes {
  const unsigned char* data;
  std::size_t size;
  // Windows keeps a bitmap resource as the BMP file without its first 14 bytes.
  bool withoutFileHeader = false;
};

constexpr std::size_t kBmpFileHeaderSize = 14;

// Where the bitmap's info header starts in its bytes.
inline std::size_t infoHeaderOffset(const ResourceBytes& bytes) {
  return bytes.withoutFileHeader ? 0 : kBmpFileHeaderSize;
}

// The BMP of a bitmap resource (embedded, or from the module's resources);
// {nullptr, 0} when there is none.
ResourceBytes findBitmapResource(int id);

}  // namespace tyx
