// Kept apart from the rest of CBitmap so that only programs that load
// embedded bitmaps need the embedding linked.

#include "platform/gui/cbitmap.h"

#include <optional>
#include <utility>

#include "platform/gui/bmp_reader.h"
#include "platform/os/bitmap_resources.h"

CBitmap::CBitmap(int32_t resourceId) : CBitmap(nullptr, 0) {
  resourceId_ = resourceId;
  const tyx::ResourceBytes bytes = tyx::findBitmapResource(resourceId);
  if (bytes.withoutFileHeader) {
    std::optional<gui::Image> image = gui::decodeHeaderlessBmp(bytes.data, bytes.size);
    if (image) image_ = std::move(*image);
  } else {
    image_ = decodeOrEmpty(bytes.data, bytes.size);
  }
}
