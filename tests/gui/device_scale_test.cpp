// The one rounding rule from 100 % coordinates to device pixels: to the nearest
// pixel with halves down, rectangles keep a rounded origin and take a rounded
// size; at 100 % every edge stays where it always was.

#include <gtest/gtest.h>

#include "platform/gui/device_scale.h"

namespace {

using gui::Density;

struct Mapped {
  double value;
  Density density;
  int expected;
};

TEST(DeviceScale, PositionsAndLengthsRoundHalvesDown) {
  const Mapped cases[] = {
      {0, Density::k150, 0},       {1, Density::k150, 1},       {3, Density::k150, 4},
      {311, Density::k150, 466},   {875, Density::k150, 1312},  {171, Density::k150, 256},
      {156.5, Density::k150, 235}, {0.25, Density::k150, 0},    {0.75, Density::k150, 1},
      {-1, Density::k150, -2},     {-3, Density::k150, -5},     {311, Density::k200, 622},
      {156.5, Density::k200, 313}, {0.25, Density::k200, 0},    {311, Density::k100, 311},
      {156.5, Density::k100, 156}, {169.5, Density::k100, 169}, {37, Density::k150, 55},
  };
  for (const Mapped& c : cases) {
    EXPECT_EQ(gui::devicePosition(c.value, c.density), c.expected)
        << c.value << " at " << gui::percentOf(c.density);
    EXPECT_EQ(gui::deviceLength(c.value, c.density), c.expected);
  }
  EXPECT_DOUBLE_EQ(gui::scaleOf(Density::k150), 1.5);
}

TEST(DeviceScale, RectanglesKeepTheirRoundedSizeWhereverTheyLie) {
  // Two 3-pixel-wide controls, at an odd and an even position: the same width.
  const gui::DeviceRect odd = gui::deviceRect(311, 40, 314, 42, Density::k150);
  const gui::DeviceRect even = gui::deviceRect(312, 40, 315, 42, Density::k150);
  EXPECT_EQ(odd.left, 466);
  EXPECT_EQ(odd.width, 4);
  EXPECT_EQ(even.width, 4);
  EXPECT_EQ(odd.height, 3);
  // Its right edge is not the right edge's own position rounded (471).
  EXPECT_EQ(odd.right(), 470);
  // At 200 % everything doubles.
  const gui::DeviceRect twice = gui::deviceRect(210, 156.5, 322, 169.5, Density::k200);
  EXPECT_EQ(twice.left, 420);
  EXPECT_EQ(twice.top, 313);
  EXPECT_EQ(twice.width, 224);
  EXPECT_EQ(twice.height, 26);
}

}  // namespace
