#include "platform/gui/cbitmap.h"

#include <optional>
#include <utility>

#include "platform/gui/bmp_reader.h"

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

namespace {

gui::Image decodeOrEmpty(const unsigned char* data, std::size_t size) {
  std::optional<gui::Image> image = gui::decodeBmp(data, size);
  return image ? std::move(*image) : gui::Image();
}

}  // namespace

CBitmap::CBitmap(int32_t resourceId) : resourceId_(resourceId) {
  const tyx::ResourceBytes bytes = tyx::findBitmapResource(resourceId);
  image_ = decodeOrEmpty(bytes.data, bytes.size);
}

CBitmap::CBitmap(const unsigned char* bmpBytes, std::size_t size)
    : image_(decodeOrEmpty(bmpBytes, size)) {}

CBitmap::CBitmap(gui::Image image) : image_(std::move(image)) {}
