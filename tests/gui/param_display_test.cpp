// The text display: its value through the user's conversion, drawn with the
// atlas over its background.

#include <gtest/gtest.h>

#include "gui_test_support.h"

namespace {

// Checks the display both through getText and by drawing it in a headless frame and reading pixels
// back. The tests share no state: renderDisplay builds a new frame and display for each picture,
// and the offset test builds its own. Without a conversion the value reads with two decimals;
// after setValueToString the text comes from the function, here int(0.5 * 130) = 65.
TEST(ParamDisplay, TextComesFromTheConversion) {
  auto* display = new CParamDisplay(CRect(0, 0, 90, 12));
  display->setValue(0.5f);
  EXPECT_EQ(display->getText(), "0.50");
  display->setValueToString([](float v) { return "CC " + std::to_string(int(v * 130)); });
  EXPECT_EQ(display->getText(), "CC 65");
  display->forget();
}

// Returns a copy of the shown image, since the frame ends with this function. The conversion
// captures only the text pointer, which is enough because the string outlives the idle() that
// draws it. The caller keeps its own reference to background and must forget it.
gui::Image renderDisplay(const char* text, CBitmap* background, int32_t style) {
  guitest::HeadlessFrame frame(CRect(0, 0, 100, 20));
  auto* display = new CParamDisplay(CRect(5, 4, 95, 16), background, style);
  display->setValueToString([text](float) { return std::string(text); });
  display->setFontColor(CColor{36, 36, 32, 255});
  display->setBackColor(CColor{189, 207, 218, 255});
  display->setFont(kNormalFontVerySmall);
  frame->addView(display);
  frame->idle();
  return frame.window().shown();
}

TEST(ParamDisplay, DrawsBackColourAndTextInsideItsRectangle) {
  const gui::Image shown = renderDisplay("not assigned", nullptr, kNoFrame);
  const gui::Pixel back = guitest::packRgba(189, 207, 218);
  int ink = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 100; ++x) {
      // Half-open like the rectangle: columns 5 to 94 and rows 4 to 15 belong to the display.
      const bool inside = x >= 5 && x < 95 && y >= 4 && y < 16;
      const gui::Pixel p = shown.at(x, y);
      if (!inside) {
        EXPECT_EQ(p, guitest::packRgba(0, 0, 0)) << x << ", " << y;
      } else if (p != back) {
        ++ink;
        EXPECT_LT(gui::redOf(p), 189);  // darker: text
      }
    }
  }
  EXPECT_GT(ink, 30);
  EXPECT_EQ(shown.at(6, 5), back);  // no frame
}

TEST(ParamDisplay, FrameAndBitmapBackground) {
  const gui::Image framed = renderDisplay("", nullptr, 0);
  EXPECT_EQ(framed.at(5, 4), guitest::packRgba(0, 0, 0));  // frame colour black
  EXPECT_EQ(framed.at(6, 5), guitest::packRgba(189, 207, 218));

  CBitmap* background = guitest::makeStrip(100, 10, 3);
  const gui::Image onBitmap = renderDisplay("", background, kNoFrame | kNoTextStyle);
  // With no back offset the display's top left corner shows bitmap pixel (0, 0), so window row 5
  // is bitmap row 1.
  EXPECT_EQ(guitest::shownFrame(onBitmap, 6, 5), 0);   // rows 0..9 of the bitmap
  EXPECT_EQ(guitest::shownFrame(onBitmap, 6, 15), 1);  // row 11
  background->forget();
}

TEST(ParamDisplay, BackOffsetPicksTheBitmapRegion) {
  guitest::HeadlessFrame frame(CRect(0, 0, 100, 20));
  CBitmap* background = guitest::makeStrip(100, 10, 3);
  auto* display = new CParamDisplay(CRect(5, 4, 95, 16), background, kNoFrame | kNoTextStyle);
  background->forget();
  // Window row 5 is one row below the display's top, so it shows bitmap row 20 + 1 = 21, and 21 /
  // 10 gives frame 2.
  display->setBackOffset(CPoint(5, 20));  // frame 2 of the strip
  frame->addView(display);
  frame->idle();
  EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 6, 5), 2);
}

}  // namespace
