// A bitmap loaded by id for a density: the larger densities decode their PNG,
// 100 % its BMP, and a density without that picture gives nothing.

#include <gtest/gtest.h>

#include "platform/gui/cbitmap.h"

namespace {

struct Loaded {
  explicit Loaded(int id, gui::Density density) : bitmap(new CBitmap(id, density)) {}
  ~Loaded() { bitmap->forget(); }
  CBitmap* bitmap;
};

TEST(BitmapOfADensity, TheLargerPictureIsDecodedFromItsPng) {
  Loaded twice(7, gui::Density::k200);
  ASSERT_TRUE(twice.bitmap->isLoaded());
  // Its size is the 100 % picture's, in the window's units; its pixels twice as many.
  EXPECT_EQ(twice.bitmap->getWidth(), 2);
  EXPECT_EQ(twice.bitmap->getHeight(), 1);
  EXPECT_EQ(twice.bitmap->getImage().width, 4);
  EXPECT_EQ(twice.bitmap->getImage().height, 2);
  EXPECT_EQ(twice.bitmap->getDensity(), gui::Density::k200);
  EXPECT_EQ(twice.bitmap->getResourceId(), 7);
  const gui::Image& image = twice.bitmap->getImage();
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(image.at(1, y), gui::packRgba(255, 0, 0));
    EXPECT_EQ(image.at(2, y), gui::packRgba(0, 0, 255));
  }
}

TEST(BitmapOfADensity, OneHundredPercentIsTheBmpAsBefore) {
  Loaded once(7, gui::Density::k100);
  Loaded plain(7, gui::Density::k100);
  CBitmap* byIdAlone = new CBitmap(7);
  EXPECT_EQ(once.bitmap->getWidth(), 2);
  EXPECT_EQ(once.bitmap->getImage().pixels, byIdAlone->getImage().pixels);
  EXPECT_EQ(byIdAlone->getDensity(), gui::Density::k100);
  byIdAlone->forget();
}

TEST(BitmapOfADensity, MissingOrBrokenPicturesAreEmpty) {
  EXPECT_FALSE(Loaded(7, gui::Density::k150).bitmap->isLoaded());
  EXPECT_FALSE(Loaded(8, gui::Density::k200).bitmap->isLoaded());
  EXPECT_FALSE(Loaded(9, gui::Density::k200).bitmap->isLoaded());
}

}  // namespace
