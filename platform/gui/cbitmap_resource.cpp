// Kept apart from the rest of CBitmap so that only programs that load
// embedded bitmaps need the embedding linked.

#include "platform/gui/cbitmap.h"

#if __has_include("platform/os/bitmap_resources.h")
#include "platform/os/bitmap_resources.h"
#else
// The embedded bitmaps' lookup, defined where the bitmaps are embedded.
namespace tyx {
struct ResourceBytes {
  const unsigned char* data;
  std::size_t size;
};
ResourceBytes findBitmapResource(int id);
}  // namespace tyx
#endif

CBitmap::CBitmap(int32_t resourceId) : CBitmap(nullptr, 0) {
  resourceId_ = resourceId;
  const tyx::ResourceBytes bytes = tyx::findBitmapResource(resourceId);
  image_ = decodeOrEmpty(bytes.data, bytes.size);
}
