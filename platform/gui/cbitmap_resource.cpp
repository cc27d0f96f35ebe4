// Kept apart from the rest of CBitmap so that only programs that load
// embedded bitmaps need the embedding linked.

#include "platform/gui/cbitmap.h"

#include "platform/os/bitmap_resources.h"

CBitmap::CBitmap(int32_t resourceId) : CBitmap(nullptr, 0) {
  resourceId_ = resourceId;
  const tyx::ResourceBytes bytes = tyx::findBitmapResource(resourceId);
  image_ = decodeOrEmpty(bytes.data, bytes.size);
}
