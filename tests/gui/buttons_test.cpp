// Two-state, kick and rocker buttons: what a click writes and reports, the
// kick button's lack of repeat, the rocker's wheel and its return after 200 ms.

#include <gtest/gtest.h>

#include "gui_test_support.h"

namespace {

using guitest::Event;

// Each click produces begin, value and end at the listener, while the editor records just the
// begin and end with the control's tag. The right button changes nothing.
TEST(OnOffButton, ClickTogglesAndReportsInsideOneEdit) {
  guitest::RecordingListener listener;
  guitest::HeadlessFrame frame;
  CBitmap* bitmap = guitest::makeStrip(24, 20, 2);
  auto* button = new COnOffButton(CRect(0, 0, 24, 20), &listener, 19, bitmap);
  // The test gives up its own reference here; the button keeps the bitmap alive for later drawing.
  bitmap->forget();
  frame->addView(button);
  frame.click(CPoint(5, 5));
  EXPECT_EQ(button->getValue(), 1.0f);
  frame.click(CPoint(5, 5));
  EXPECT_EQ(button->getValue(), 0.0f);
  EXPECT_EQ(listener.values(), (std::vector<float>{1, 0}));
  EXPECT_EQ(listener.events.size(), 6u);  // begin, value, end twice
  EXPECT_EQ(frame.editor.edits,
            (std::vector<std::string>{"begin 19", "end 19", "begin 19", "end 19"}));
  frame.click(CPoint(5, 5), kRButton);
  EXPECT_EQ(button->getValue(), 0.0f);
}

// The strip holds two images of 20 rows, frame 0 above frame 1. Drawing happens in idle, so each
// check of the window needs an idle after the change.
TEST(OnOffButton, ShowsTheLowerHalfWhenOn) {
  guitest::HeadlessFrame frame;
  CBitmap* bitmap = guitest::makeStrip(24, 20, 2);
  auto* button = new COnOffButton(CRect(0, 0, 24, 20), nullptr, 19, bitmap);
  bitmap->forget();
  frame->addView(button);
  frame->idle();
  EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 3, 3), 0);
  button->setValue(1);
  frame->idle();
  EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 3, 3), 1);
}

// The button covers 10 to 29 in both directions: (15, 15) and (20, 20) lie on it, (50, 50) and
// (80, 60) do not.
class KickButtonTest : public ::testing::Test {
 protected:
  KickButtonTest() {
    CBitmap* bitmap = guitest::makeStrip(19, 19, 2);
    button = new CKickButton(CRect(10, 10, 29, 29), &listener, 62, 19, bitmap);
    bitmap->forget();
    frame->addView(button);
  }
  // Idle brings the window up to date first. The sampled pixel is fixed inside the button,
  // wherever the pointer is.
  int shown() {
    frame->idle();
    return guitest::shownFrame(frame.window().shown(), 15, 15);
  }
  // The listener stands before the frame so that it is destroyed after it: the button in the frame
  // was given a pointer to it.
  guitest::RecordingListener listener;
  guitest::HeadlessFrame frame;
  CKickButton* button;
};

TEST_F(KickButtonTest, PressedImageWhileHeldOverIt) {
  EXPECT_EQ(shown(), 0);
  frame.press(CPoint(15, 15));
  EXPECT_EQ(shown(), 1);
  frame.move(CPoint(50, 50));  // off the button
  EXPECT_EQ(shown(), 0);
  frame.move(CPoint(20, 20));
  EXPECT_EQ(shown(), 1);
  EXPECT_TRUE(listener.values().empty());  // moves report nothing
  frame.release(CPoint(20, 20));
  EXPECT_EQ(shown(), 0);
}

// The button is held for 50 × 100 = 5000 ms with an idle after each step. The 1 and the 0 are both
// reported at the release, so time spent holding adds nothing.
TEST_F(KickButtonTest, OneClickReportsOnceHoweverLongItIsHeld) {
  frame.press(CPoint(15, 15));
  for (int i = 0; i < 50; ++i) {
    frame.window().advanceTicks(100);
    frame->idle();
  }
  frame.release(CPoint(15, 15));
  EXPECT_EQ(listener.values(), (std::vector<float>{1, 0}));
  EXPECT_EQ(frame.editor.edits, (std::vector<std::string>{"begin 62", "end 62"}));
}

// Leaving the button before the release drops the 1, but the 0 is reported all the same.
TEST_F(KickButtonTest, ReleaseOutsideReportsOnlyTheReturn) {
  frame.press(CPoint(15, 15));
  frame.move(CPoint(50, 50));
  frame.release(CPoint(50, 50));
  EXPECT_EQ(listener.values(), std::vector<float>{0});
}

// What counts is where the press began: moving onto the button with the mouse held neither shows
// the pressed image nor reports a value.
TEST_F(KickButtonTest, APressThatStartedElsewhereNeverPressesIt) {
  frame.press(CPoint(80, 60));  // on the background: nobody takes the press
  frame.move(CPoint(15, 15));   // held over the button
  EXPECT_EQ(shown(), 0);
  frame.release(CPoint(15, 15));
  EXPECT_EQ(shown(), 0);
  EXPECT_TRUE(listener.values().empty());
}

// The strip holds three images of 13 rows. The switch is 30 wide, so its halves meet at x = 15.
class RockerTest : public ::testing::Test {
 protected:
  RockerTest() {
    CBitmap* bitmap = guitest::makeStrip(30, 13, 3);
    rocker = new CRockerSwitch(CRect(0, 0, 30, 13), &listener, 72, 13, bitmap);
    bitmap->forget();
    frame->addView(rocker);
    frame.window().setTicks(5000);
  }
  guitest::RecordingListener listener;
  guitest::HeadlessFrame frame;
  CRockerSwitch* rocker;
};

TEST_F(RockerTest, PressOnEitherHalfAndBackOnRelease) {
  frame.press(CPoint(5, 5));
  EXPECT_EQ(rocker->getValue(), -1.0f);
  frame.release(CPoint(5, 5));
  EXPECT_EQ(rocker->getValue(), 0.0f);
  frame.press(CPoint(15, 5));  // the centre counts as right
  EXPECT_EQ(rocker->getValue(), 1.0f);
  frame.release(CPoint(15, 5));
  EXPECT_EQ(listener.values(), (std::vector<float>{-1, 0, 1, 0}));
}

// The wait runs from the latest notch. After 150 + 150 ms the first notch is 300 ms old but the
// second just 150, so the value holds; 50 ms more complete the 200.
TEST_F(RockerTest, WheelStepsAndReturnsAfterTwoHundredMilliseconds) {
  frame.wheel(CPoint(5, 5), 1);  // away from the user: back
  EXPECT_EQ(rocker->getValue(), -1.0f);
  frame.window().advanceTicks(150);
  frame->idle();
  EXPECT_EQ(rocker->getValue(), -1.0f);
  frame.wheel(CPoint(5, 5), 1);  // a further notch restarts the wait, no new report
  frame.window().advanceTicks(150);
  frame->idle();
  EXPECT_EQ(rocker->getValue(), -1.0f);
  frame.window().advanceTicks(50);
  frame->idle();
  EXPECT_EQ(rocker->getValue(), 0.0f);
  frame.wheel(CPoint(5, 5), -1);
  EXPECT_EQ(rocker->getValue(), 1.0f);
  frame.window().advanceTicks(CRockerSwitch::kReturnMilliseconds);
  frame->idle();
  // Four notches' worth of wheel work would give more entries: the repeated notch at −1 is absent,
  // and each automatic return is reported as a 0.
  EXPECT_EQ(listener.values(), (std::vector<float>{-1, 0, 1, 0}));
}

// The image number is the value plus one, so the resting position 0 shows the middle image.
TEST_F(RockerTest, ShowsLeftMiddleRightImages) {
  const struct {
    float value;
    int frame;
  } cases[] = {{-1, 0}, {0, 1}, {1, 2}};
  for (const auto& c : cases) {
    rocker->setValue(c.value);
    frame->idle();
    EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 10, 5), c.frame) << c.value;
  }
}

}  // namespace
