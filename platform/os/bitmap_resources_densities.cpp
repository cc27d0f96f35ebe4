// The larger densities' bitmaps: PNG files assembled into the module on every
// system; 100 % is the system's own lookup.

#include "platform/os/bitmap_resources.h"
#include "resources/embedded_bitmaps.h"

namespace tyx {
namespace {

const EmbeddedPicture* picturesOf(gui::Density density) {
  switch (density) {
    case gui::Density::k150:
      return kEmbeddedPictures150;
    case gui::Density::k200:
      return kEmbeddedPictures200;
    default:
      return nullptr;
  }
}

}  // namespace

ResourceBytes findBitmapResource(int id, gui::Density density) {
  if (density == gui::Density::k100) return findBitmapResource(id);
  const EmbeddedPicture* pictures = picturesOf(density);
  if (!pictures) return {nullptr, 0};
  for (std::size_t i = 0; i < kEmbeddedPictureCount; ++i) {
    if (pictures[i].id == id) {
      return {pictures[i].data, *pictures[i].size, false, BitmapFormat::kPng};
    }
  }
  return {nullptr, 0};
}

}  // namespace tyx
