// A text display over the editor's background, the way the panel shows its
// controller name: the background's own region under the display (from the
// back offset, half-pixel rectangles included) with the text centred on it.

#include <gtest/gtest.h>

#include <algorithm>

#include "gui_test_support.h"

namespace {

// A background whose every pixel tells where it lies.
CBitmap* makePositionBitmap(int width, int height) {
  gui::Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.at(x, y) = gui::packRgba(uint8_t(x), uint8_t(y), 200);
  }
  return new CBitmap(std::move(image));
}

bool isBackgroundAt(gui::Pixel p, int x, int y) {
  return p == gui::packRgba(uint8_t(x), uint8_t(y), 200);
}

TEST(ParamDisplayOverBackground, TextCentredOnTheBackgroundRegionUnderIt) {
  const CRect area(20, 5.5, 100, 18.5);
  guitest::HeadlessFrame frame(CRect(0, 0, 120, 30));
  CBitmap* background = makePositionBitmap(120, 30);
  frame->setBackground(background);
  auto* display = new CParamDisplay(area, background, kNoFrame);
  background->forget();
  display->setBackOffset(CPoint(area.left, area.top));
  display->setFont(kNormalFontVerySmall);
  display->setFontColor(kBlackCColor);
  display->setValueToString([](float) { return std::string("CC 74"); });
  frame->addView(display);
  frame->idle();

  const gui::Image& shown = frame.window().shown();
  int ink = 0;
  double sumX = 0;
  int top = shown.height, bottom = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (isBackgroundAt(shown.at(x, y), x, y)) continue;
      // Anything else is text, inside the display's pixels.
      EXPECT_TRUE(x >= 20 && x < 100 && y >= 5 && y < 19) << x << ", " << y;
      ++ink;
      sumX += x;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_GT(ink, 20);
  EXPECT_NEAR(sumX / ink, 60, 2.0);
  // Whole, with background rows above and below it (pixel rows 5 to 17).
  EXPECT_GE(top, 6);
  EXPECT_LE(bottom, 16);
}

}  // namespace
