// The preset panel's buttons under synthetic mouse events: which image each
// state shows and what, if anything, each press reports.

#include <gtest/gtest.h>

#include "gui/gui_test_support.h"
#include "presets/panel/panel_buttons.h"

namespace tyx::test {
namespace {

using guitest::HeadlessFrame;
using guitest::makeStrip;
using guitest::RecordingListener;
using guitest::shownFrame;

// The strips used with this rectangle hold frames of the same 30 by 13 size, so one image fills
// the button. Its centre is x = 15, the border between the rocker's two halves.
const CRect kButton(0, 0, 30, 13);
const CPoint kLeftHalf(5, 6);
const CPoint kRightHalf(25, 6);
// Lies clear of all the buttons in these tests, so moving here ends a mouse-over.
const CPoint kOutside(100, 60);

// Redraws the whole frame before reading, since the pixels would otherwise still show the state
// before the last event. The point must lie on the button. The default is the centre of kButton,
// so buttons of another size pass their own.
int imageShown(HeadlessFrame& frame, CPoint at = CPoint(15, 6)) {
  frame->drawAll();
  return shownFrame(frame->getPixels(), int(at.x), int(at.y));
}

// A half is reported for Ctrl only together with a double click on a label. The same Ctrl on a
// memo button still gives 1.0, and an empty list means that the press reports nothing at all.
TEST(CPSKickButtonTest, LabelsTakeDoubleClicksOnlyCtrlReportingAHalf) {
  const struct {
    bool doubleClickOnly;
    int32_t buttons;
    std::vector<float> reported;
  } cases[] = {
      {true, kLButton, {}},                                // single click: nothing
      {true, kLButton | kDoubleClick, {1.0f}},             // store
      {true, kLButton | kDoubleClick | kControl, {0.5f}},  // clear
      {false, kLButton, {1.0f}},                           // memo
      {false, kLButton | kControl, {1.0f}},                // Ctrl changes nothing on a memo
      {false, kRButton, {}},                               // right click: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buttons);
    // Declared before the frame and so destroyed after it: the button, which the frame owns, holds
    // a plain pointer to this listener.
    RecordingListener listener;
    HeadlessFrame frame;
    CBitmap* strip = makeStrip(30, 13, 3);
    auto* button =
        new CPSKickButton(kButton, &listener, 84, 13, strip, CPoint(0, 0), c.doubleClickOnly);
    // Gives up the test's own reference. The button holds one too, so the strip lives as long as
    // the button does.
    strip->forget();
    // The frame takes over the button here, so the test has no delete for it.
    frame->addView(button);
    frame.click(CPoint(15, 6), c.buttons);
    EXPECT_EQ(listener.values(), c.reported);
    EXPECT_EQ(listener.count(guitest::Event::begin), 0) << "no edits: the tag is no parameter";
  }
}

TEST(CPSKickButtonTest, ImagesForPressedAndMouseOver) {
  HeadlessFrame frame;
  CBitmap* strip = makeStrip(30, 13, 3);
  auto* button = new CPSKickButton(kButton, nullptr, 86, 13, strip, CPoint(0, 0), false);
  strip->forget();
  frame->addView(button);
  EXPECT_EQ(imageShown(frame), 0);
  frame.move(CPoint(15, 6), 0);
  EXPECT_EQ(imageShown(frame), 1);
  frame.press(CPoint(15, 6));
  // The pressed image wins over the mouse-over image. After the release the pointer is still on
  // the button, so image 1 returns and not 0.
  EXPECT_EQ(imageShown(frame), 2);
  frame.release(CPoint(15, 6));
  EXPECT_EQ(imageShown(frame), 1);
  frame.move(kOutside, 0);
  EXPECT_EQ(imageShown(frame), 0);
}

TEST(CSaveLoadButtonTest, ARightClickAloneReportsAHalfAndTheValueReturnsToZero) {
  const struct {
    int32_t buttons;
    // The right button with Shift counts as an ordinary press and gives 1.0, so the half needs the
    // right button without that modifier.
    float reported;
  } cases[] = {{kLButton, 1.0f}, {kRButton, 0.5f}, {kRButton | kShift, 1.0f}};
  for (const auto& c : cases) {
    RecordingListener listener;
    HeadlessFrame frame;
    CBitmap* strip = makeStrip(17, 15, 3);
    auto* button = new CSaveLoadButton(CRect(0, 0, 17, 15), &listener, 73, 15, strip, CPoint());
    strip->forget();
    frame->addView(button);
    frame.click(CPoint(8, 7), c.buttons);
    EXPECT_EQ(listener.values(), std::vector<float>{c.reported}) << c.buttons;
    // The value has gone back to 0 by the end of the click, yet the listener got one report, so
    // the return itself is silent.
    EXPECT_FLOAT_EQ(button->getValue(), 0.0f);
  }
}

TEST(CPSOnOffButtonTest, TogglesAndShowsOverOnlyWhileOff) {
  RecordingListener listener;
  HeadlessFrame frame;
  CBitmap* strip = makeStrip(24, 16, 3);
  auto* button = new CPSOnOffButton(CRect(0, 0, 24, 16), &listener, 78, strip);
  strip->forget();
  frame->addView(button);
  frame.move(CPoint(12, 8), 0);
  EXPECT_EQ(imageShown(frame, CPoint(12, 8)), 1);
  frame.click(CPoint(12, 8));
  // The pointer has not moved since image 1 was shown, so image 2 proves that the on state hides
  // the mouse-over. Once the value is 0 again, image 1 reappears without any mouse event.
  EXPECT_EQ(imageShown(frame, CPoint(12, 8)), 2);
  EXPECT_EQ(listener.values(), std::vector<float>{1.0f});
  button->setValue(0.0f);  // learn ended: no report
  EXPECT_EQ(imageShown(frame, CPoint(12, 8)), 1);
  EXPECT_EQ(listener.values().size(), 1u);
}

TEST(CPSRockerSwitchTest, PressedAndHoveredHalvesShowTheirImages) {
  RecordingListener listener;
  HeadlessFrame frame;
  CBitmap* strip = makeStrip(30, 13, 5);
  auto* rocker = new CPSRockerSwitch(kButton, &listener, 72, 13, strip, CPoint(0, 0));
  strip->forget();
  frame->addView(rocker);
  frame.move(kLeftHalf, 0);
  // Images 1 and 2 are the hovered left and right halves, 3 and 4 the pressed ones, and 0 is the
  // idle state. One image covers the whole switch, so the point that is read need not be in the
  // hovered half.
  EXPECT_EQ(imageShown(frame, kLeftHalf), 1);
  frame.move(kRightHalf, 0);
  EXPECT_EQ(imageShown(frame, kLeftHalf), 2);
  frame.press(kLeftHalf);
  EXPECT_EQ(imageShown(frame, kLeftHalf), 3);
  frame.release(kLeftHalf);
  frame.press(CPoint(15, 6));  // the centre counts as the right half
  EXPECT_EQ(imageShown(frame, kLeftHalf), 4);
  frame.release(CPoint(15, 6));
  // Two presses and two releases give just two reports: the left half sends -1, the right half 1,
  // and letting go resets the value without a report.
  EXPECT_EQ(listener.values(), (std::vector<float>{-1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(rocker->getValue(), 0.0f);
  frame.move(kOutside, 0);
  EXPECT_EQ(imageShown(frame, kLeftHalf), 0);
}

TEST(CPSRockerSwitchTest, WheelStepsAndReturnsAfter200Ms) {
  RecordingListener listener;
  HeadlessFrame frame;
  CBitmap* strip = makeStrip(30, 13, 5);
  auto* rocker = new CPSRockerSwitch(kButton, &listener, 72, 13, strip, CPoint(0, 0));
  strip->forget();
  frame->addView(rocker);
  frame.wheel(CPoint(15, 6), -1.0f);
  // Turning the wheel by -1 steps the value up to 1, so the sign is reversed.
  EXPECT_FLOAT_EQ(rocker->getValue(), 1.0f);
  // Stops one tick short of the 200 ms. The next two ticks make 201 and cross the limit, with
  // idle() called after each advance so that the switch can look at the time.
  frame.window().advanceTicks(199);
  frame->idle();
  EXPECT_FLOAT_EQ(rocker->getValue(), 1.0f);
  frame.window().advanceTicks(2);
  frame->idle();
  EXPECT_FLOAT_EQ(rocker->getValue(), 0.0f);
  // Unlike a mouse release, the timed return to 0 is reported.
  EXPECT_EQ(listener.values(), (std::vector<float>{1.0f, 0.0f}));
}

}  // namespace
}  // namespace tyx::test
