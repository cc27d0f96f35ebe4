/*
 * Finds a bitmap by scanning the embedded table for its id; withoutFileHeader stays false for
 * these bytes.
 */
#include "platform/os/bitmap_resources.h"

#include "resources/embedded_bitmaps.h"

namespace tyx {

ResourceBytes findBitmapResource(int id) {
  for (std::size_t i = 0; i < kEmbeddedBitmapCount; ++i) {
    if (kEmbeddedBitmaps[i].id == id) return {kEmbeddedBitmaps[i].data, kEmbeddedBitmaps[i].size};
  }
  return {nullptr, 0};
}

}  // namespace tyx
