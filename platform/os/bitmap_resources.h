#pragma once

#include <cstddef>

namespace tyx {

struct ResourceBytes {
  const unsigned char* data;
  std::size_t size;
};

// The embedded BMP file of a bitmap resource; {nullptr, 0} when there is none.
ResourceBytes findBitmapResource(int id);

}  // namespace tyx
