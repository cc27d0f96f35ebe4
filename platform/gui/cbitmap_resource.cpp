// Kept apart from the rest of CBitmap so that only programs that load
// embedded bitmaps need the embedding linked.

#include <optional>
#include <utility>

#include "platform/gui/bmp_reader.h"
#include "platform/gui/cbitmap.h"
#include "platform/gui/png_reader.h"
#include "platform/os/bitmap_resources.h"

namespace {

std::optional<gui::Image> decodeResource(const tyx::ResourceBytes& bytes) {
  if (bytes.format == tyx::BitmapFormat::kPng) return gui::decodePng(bytes.data, bytes.size);
  if (bytes.withoutFileHeader) return gui::decodeHeaderlessBmp(bytes.data, bytes.size);
  return gui::decodeBmp(bytes.data, bytes.size);
}

}  // namespace

CBitmap::CBitmap(int32_t resourceId) : CBitmap(resourceId, gui::Density::k100) {}

CBitmap::CBitmap(int32_t resourceId, gui::Density density) : CBitmap(nullptr, 0) {
  resourceId_ = resourceId;
  density_ = density;
  std::optional<gui::Image> image = decodeResource(tyx::findBitmapResource(resourceId, density));
  if (image) image_ = std::move(*image);
}
