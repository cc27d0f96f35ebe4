// The splash screen: a click opens its view as the frame's modal view over
// the display area, the view takes every click, and a click on it closes it.

#include <gtest/gtest.h>

#include "gui_test_support.h"

namespace {

class SplashTest : public ::testing::Test {
 protected:
  SplashTest() : frame(CRect(0, 0, 100, 40)) {
    button = new guitest::ProbeView(CRect(0, 0, 20, 20));
    frame->addView(button);
    CBitmap* picture = guitest::makeStrip(100, 40, 2);
    splash = new CSplashScreen(CRect(50, 10, 60, 20), &listener, 70, picture, CRect(0, 0, 100, 40),
                               CPoint(0, 40));  // shows the picture's second frame
    picture->forget();
    frame->addView(splash);
    frame->idle();
  }
  guitest::RecordingListener listener;
  guitest::HeadlessFrame frame;
  guitest::ProbeView* button;
  CSplashScreen* splash;
};

TEST_F(SplashTest, ClickOpensTheModalViewAndTheNextClickAnywhereClosesIt) {
  frame.click(CPoint(55, 15));
  EXPECT_EQ(splash->getValue(), 1.0f);
  ASSERT_NE(frame->getModalView(), nullptr);
  EXPECT_TRUE(frame->getModalView()->isTypeOf("CSplashScreenView"));
  frame->idle();
  EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 5, 5), 1);  // over the button

  frame.click(CPoint(5, 5));  // on the button's place: the view takes it
  EXPECT_EQ(button->downs, 0);
  EXPECT_EQ(splash->getValue(), 0.0f);
  EXPECT_EQ(frame->getModalView(), nullptr);
  EXPECT_EQ(frame->getNbViews(), 2);
  frame->idle();
  EXPECT_EQ(frame.window().shown().at(5, 5), guitest::packRgba(10, 20, 30));  // button again

  frame.click(CPoint(5, 5));
  EXPECT_EQ(button->downs, 1);
}

TEST_F(SplashTest, RepeatedOpeningAlternatesTheValue) {
  std::vector<float> values;
  for (int i = 0; i < 3; ++i) {
    frame.click(CPoint(55, 15));
    values.push_back(splash->getValue());
    frame.click(CPoint(90, 35));
    values.push_back(splash->getValue());
  }
  EXPECT_EQ(values, (std::vector<float>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(frame->getNbViews(), 2);
}

TEST_F(SplashTest, RightClickNeitherOpensNorCloses) {
  frame.click(CPoint(55, 15), kRButton);
  EXPECT_EQ(frame->getModalView(), nullptr);
  frame.click(CPoint(55, 15));
  frame.click(CPoint(5, 5), kRButton);
  EXPECT_NE(frame->getModalView(), nullptr);
}

TEST_F(SplashTest, ClosingTheFrameWhileOpenReleasesTheView) {
  frame.click(CPoint(55, 15));
  ASSERT_NE(frame->getModalView(), nullptr);
  frame.close();  // ASan reports a leak or a double release otherwise
}

}  // namespace
