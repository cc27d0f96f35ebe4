// The toolkit's BMP reader on the real panel artwork: every embedded bitmap
// loads by id at the size its header gives, and ids without one give 0 × 0.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gui/cbitmap.h"
#include "platform/os/bitmap_resources.h"

namespace {

int32_t headerField(const tyx::ResourceBytes& bytes, std::size_t offset) {
  const unsigned char* p = bytes.data + offset;
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

TEST(EmbeddedBitmaps, EveryOneDecodesAtItsSize) {
  int present = 0;
  for (int id = 100; id < 1100; ++id) {
    const tyx::ResourceBytes bytes = tyx::findBitmapResource(id);
    CBitmap* bitmap = new CBitmap(id);
    if (bytes.data) {
      ++present;
      EXPECT_EQ(bitmap->getWidth(), headerField(bytes, tyx::infoHeaderOffset(bytes) + 4)) << id;
      EXPECT_EQ(bitmap->getHeight(), std::abs(headerField(bytes, tyx::infoHeaderOffset(bytes) + 8)))
          << id;
      EXPECT_TRUE(bitmap->isLoaded()) << id;
    } else {
      EXPECT_FALSE(bitmap->isLoaded()) << id;
    }
    bitmap->forget();
  }
  EXPECT_GT(present, 40);
}

TEST(EmbeddedBitmaps, IndexedPicturesTakeTheirColoursFromThePalette) {
  // The about view (8 bits) is no single colour; its palette gives it its picture.
  CBitmap* about = new CBitmap(129);
  ASSERT_TRUE(about->isLoaded());
  const gui::Image& image = about->getImage();
  bool varied = false;
  for (gui::Pixel p : image.pixels) varied |= p != image.pixels.front();
  EXPECT_TRUE(varied);
  about->forget();
}

}  // namespace
