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

struct Size {
  int width = 0;
  int height = 0;
};

// The 100 % bitmap's size from its info header, without decoding it: the size
// in the window's units of every density's picture of it.
Size windowSizeOf(int32_t resourceId) {
  const tyx::ResourceBytes bytes = tyx::findBitmapResource(resourceId, gui::Density::k100);
  const std::size_t info = tyx::infoHeaderOffset(bytes);
  if (!bytes.data || bytes.size < info + 12) return {};
  const auto word = [&bytes](std::size_t at) {
    return static_cast<int32_t>(uint32_t(bytes.data[at]) | uint32_t(bytes.data[at + 1]) << 8 |
                                uint32_t(bytes.data[at + 2]) << 16 |
                                uint32_t(bytes.data[at + 3]) << 24);
  };
  const int32_t height = word(info + 8);
  return {word(info + 4), height < 0 ? -height : height};
}

}  // namespace

CBitmap::CBitmap(int32_t resourceId) : CBitmap(resourceId, gui::Density::k100) {}

CBitmap::CBitmap(int32_t resourceId, gui::Density density) : CBitmap(nullptr, 0) {
  resourceId_ = resourceId;
  density_ = density;
  std::optional<gui::Image> image = decodeResource(tyx::findBitmapResource(resourceId, density));
  if (!image) return;
  image_ = std::move(*image);
  if (density == gui::Density::k100) {
    width_ = image_.width;
    height_ = image_.height;
    return;
  }
  const Size size = windowSizeOf(resourceId);
  width_ = size.width;
  height_ = size.height;
}
