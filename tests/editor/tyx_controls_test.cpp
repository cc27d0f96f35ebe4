// The editor's own controls under synthetic mouse events, and what they draw:
// drag areas, switches that follow the effect's bands, two-state buttons that
// write the centres of their halves, and step buttons.

#include <gtest/gtest.h>

#include <cmath>

#include "editor/tyx_controls.h"
#include "gui/gui_test_support.h"

namespace tyx::test {
namespace {

using guitest::Event;
using guitest::HeadlessFrame;
using guitest::makeStrip;
using guitest::RecordingListener;
using guitest::shownFrame;

// A 20 by 20 square whose centre is kInside. Drags run far outside it, so these tests also rely on
// the pressed control still receiving the moves.
const CRect kArea(10, 10, 30, 30);
const CPoint kInside(20, 20);

// --- drag area ---

class DragAreaTest : public ::testing::Test {
 protected:
  DragAreaTest() {
    area = new CInvisibleSlider(kArea, &listener, 35);
    frame->addView(area);
  }
  // A drag from the area's centre by (dx, dy), pressed and moved with buttons.
  void dragBy(double dx, double dy, int32_t buttons = kLButton) {
    // The offset counts from the centre, not from the previous move: after (0, -200), a call with
    // (0, -700) adds 500 pixels.
    frame.move(CPoint(kInside.x + dx, kInside.y + dy), buttons);
  }

  RecordingListener listener;
  HeadlessFrame frame;
  CInvisibleSlider* area = nullptr;
};

// The expected values fit (pixels up + pixels right / 2) / 1000, clamped to 0..1. So 250 up and
// 500 right both give 0.25, and 400 left with 200 up cancel out to 0.
TEST_F(DragAreaTest, UpwardCountsFullyRightwardHalfAndTheEndsHold) {
  struct Case {
    double dx, dy;
    float value;
  };
  const Case cases[] = {
      {0, -1000, 1.0f}, {2000, 0, 1.0f}, {0, -250, 0.25f},   {500, 0, 0.25f},
      {0, -1500, 1.0f}, {0, 400, 0.0f},  {-400, -200, 0.0f},
  };
  for (const Case& c : cases) {
    // Folds both offsets into one number, so a failure message names its case.
    SCOPED_TRACE(c.dx * 10000 + c.dy);
    area->setValue(0.0f);
    frame.press(kInside);
    dragBy(c.dx, c.dy);
    EXPECT_NEAR(area->getValue(), c.value, 1e-5);
    frame.release(kInside);
  }
}

// 400 pixels at 1/4000 per pixel give 0.1, where the plain speed would give 0.4.
TEST_F(DragAreaTest, ShiftAtThePressIsFourTimesSlower) {
  area->setValue(0.0f);
  frame.press(kInside, kLButton | kShift);
  dragBy(0, -400, kLButton | kShift);
  EXPECT_NEAR(area->getValue(), 0.1f, 1e-5);
}

// A change of Shift has to restart the measurement from the current point and value. If the whole
// distance were rescaled instead, the value would fall from 0.2 to 0.04 when Shift goes down and
// leap from 0.3 to 0.7 when it comes up. Shift pressed during the drag gives 1/5000 per pixel, not
// the 1/4000 of a press made with Shift.
TEST_F(DragAreaTest, ShiftDuringTheDragChangesTheSpeedButNotTheValue) {
  area->setValue(0.0f);
  frame.press(kInside);
  dragBy(0, -200);
  EXPECT_NEAR(area->getValue(), 0.2f, 1e-5);
  dragBy(0, -200, kLButton | kShift);  // pressed here: no jump
  EXPECT_NEAR(area->getValue(), 0.2f, 1e-5);
  dragBy(0, -700, kLButton | kShift);  // 500 more pixels at 1/5000
  EXPECT_NEAR(area->getValue(), 0.3f, 1e-5);
  dragBy(0, -700);  // released: no jump back
  EXPECT_NEAR(area->getValue(), 0.3f, 1e-5);
  dragBy(0, -800);  // full speed again
  EXPECT_NEAR(area->getValue(), 0.4f, 1e-5);
  frame.release(kInside);
}

// The listener gets begin, changed, end even though nothing moved, so a click reports the value as
// it stands.
TEST_F(DragAreaTest, AClickWithoutMovingReportsTheUnchangedValueInsideAnEdit) {
  area->setValue(0.42f);
  frame.click(kInside);
  ASSERT_EQ(listener.events.size(), 3u);
  EXPECT_EQ(listener.events[0].kind, Event::begin);
  EXPECT_EQ(listener.events[1].kind, Event::changed);
  EXPECT_FLOAT_EQ(listener.events[1].value, 0.42f);
  EXPECT_EQ(listener.events[2].kind, Event::end);
}

// One wheel unit is 0.005, so two units take 0.5 to 0.51; with Shift it is 0.0003, giving 0.5097.
// Both wheel calls open and close their own edit. The last one would reach 1.024 and is held at 1.
TEST_F(DragAreaTest, WheelStepsAreAFixedShareOfTheRange) {
  area->setValue(0.5f);
  frame.wheel(kInside, 2.0f);
  EXPECT_NEAR(area->getValue(), 0.51f, 1e-6);
  frame.wheel(kInside, -1.0f, kShift);
  EXPECT_NEAR(area->getValue(), 0.5097f, 1e-6);
  EXPECT_EQ(listener.count(Event::begin), 2);
  EXPECT_EQ(listener.count(Event::end), 2);
  area->setValue(0.999f);
  frame.wheel(kInside, 5.0f);
  EXPECT_FLOAT_EQ(area->getValue(), 1.0f);
}

TEST_F(DragAreaTest, OtherButtonsAreNotHandled) {
  CPoint where = kInside;
  // Calls the control directly, because the return value is what is being tested; the empty event
  // list shows that no edit was begun.
  EXPECT_EQ(area->onMouseDown(where, kRButton), kMouseEventNotHandled);
  EXPECT_TRUE(listener.events.empty());
}

// --- switches ---

struct SwitchCase {
  int frames;
  double x;  // from the left edge
  float written;
};

// The width is split evenly among the positions, and column i writes i / (frames - 1). With three
// frames a column is 10 pixels wide, so x = 15 falls in column 1 and writes 0.5.
TEST(TyxSwitchTest, AClickWritesThePositionOfItsColumn) {
  const SwitchCase cases[] = {
      {2, 3, 0.0f}, {2, 20, 1.0f}, {3, 5, 0.0f}, {3, 15, 0.5f}, {3, 25, 1.0f},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.frames * 100 + c.x);
    RecordingListener listener;
    HeadlessFrame frame;
    CBitmap* strip = makeStrip(30, 13, c.frames);
    auto* sw = new TyxSwitch(CRect(0, 0, 30, 13), &listener, 30, c.frames, 13, c.frames, strip,
                             CPoint(0, 0));
    // Drops the test's own reference. The switch draws from the strip later, so it has to hold a
    // reference of its own.
    strip->forget();
    // Starts from a value other than the expected one, since a click that changes nothing is not
    // reported.
    sw->setValue(c.written == 0.0f ? 1.0f : 0.0f);
    frame->addView(sw);
    frame.click(CPoint(c.x, 6));
    EXPECT_FLOAT_EQ(sw->getValue(), c.written);
    EXPECT_EQ(listener.values(), std::vector<float>{c.written});
  }
}

// The images fit value * frames rounded down, with 1.0 kept on the last frame. With three frames
// 0.49 gives 1.47 and shows image 1; with two it gives 0.98 and shows image 0. The bands therefore
// differ from the positions a click writes.
TEST(TyxSwitchTest, ImagesFollowTheEffectsBands) {
  struct Case {
    int frames;
    float value;
    int image;
  };
  for (const Case& c : {Case{3, 0.5f, 1}, Case{2, 0.49f, 0}, Case{3, 0.49f, 1}, Case{2, 1.0f, 1},
                        Case{3, 0.25f, 0}, Case{2, 0.75f, 1}}) {
    SCOPED_TRACE(c.frames * 10 + c.value);
    HeadlessFrame frame;
    CBitmap* strip = makeStrip(30, 13, c.frames);
    auto* sw = new TyxSwitch(CRect(0, 0, 30, 13), nullptr, 30, c.frames, 13, c.frames, strip,
                             CPoint(0, 0));
    strip->forget();
    sw->setValue(c.value);
    frame->addView(sw);
    frame->drawAll();
    EXPECT_EQ(shownFrame(frame->getPixels(), 15, 6), c.image);
  }
}

TEST(TyxSwitchTest, CtrlClickRestoresTheDefaultAndADragFollowsThePointer) {
  RecordingListener listener;
  HeadlessFrame frame;
  CBitmap* strip = makeStrip(30, 13, 3);
  auto* sw = new TyxSwitch(CRect(0, 0, 30, 13), &listener, 30, 3, 13, 3, strip, CPoint(0, 0));
  strip->forget();
  // The default differs from both the starting value and the column under the pointer, which would
  // write 1.0, so reading 0.5 proves that Ctrl overrides the position.
  sw->setDefaultValue(0.5f);
  sw->setValue(1.0f);
  frame->addView(sw);
  frame.click(CPoint(25, 6), kLButton | kControl);
  EXPECT_FLOAT_EQ(sw->getValue(), 0.5f);
  frame.click(CPoint(25, 6), kLButton | kControl);  // unchanged: no second report
  EXPECT_EQ(listener.values(), std::vector<float>{0.5f});
  // The press already writes column 0 and the move writes column 2. The release at the same point
  // adds no third report.
  frame.press(CPoint(2, 6));
  frame.move(CPoint(28, 6));
  frame.release(CPoint(28, 6));
  EXPECT_EQ(listener.values(), (std::vector<float>{0.5f, 0.0f, 1.0f}));
}

// Five bands share 56 pixels, 11.2 each, and band i writes i / 5: y = 12 is band 1 and gives 0.2,
// y = 55 is band 4 and gives 0.8. Unlike TyxSwitch, the last position is thus not 1.0.
TEST(TyxSwitchVertTest, BandsFromTheTopAndNoReportForTheSelectedOne) {
  RecordingListener listener;
  HeadlessFrame frame(CRect(0, 0, 40, 80));
  CBitmap* strip = makeStrip(16, 56, 5);
  auto* sw = new TyxSwitchVert(CRect(0, 0, 16, 56), &listener, 9, 5, 56, 5, strip, CPoint(0, 0));
  strip->forget();
  frame->addView(sw);
  const struct {
    double y;
    float value;
  } cases[] = {{2, 0.0f}, {12, 0.2f}, {30, 0.4f}, {35, 0.6f}, {55, 0.8f}};
  for (const auto& c : cases) {
    frame.click(CPoint(8, c.y));
    EXPECT_FLOAT_EQ(sw->getValue(), c.value) << c.y;
  }
  listener.events.clear();
  // y = 50 is still band 4, which the last case left selected. The edit is opened and closed, but
  // no value goes out between the two.
  frame.click(CPoint(8, 50));  // the selected band again
  EXPECT_TRUE(listener.values().empty());
  EXPECT_EQ(listener.count(Event::begin), 1);
  EXPECT_EQ(listener.count(Event::end), 1);
  frame->drawAll();
  EXPECT_EQ(shownFrame(frame->getPixels(), 8, 10), 4);
}

// --- two-state button ---

TEST(TyxOnOffButtonTest, ClicksWriteTheCentresOfTheHalvesAndAnyValueDraws) {
  RecordingListener listener;
  HeadlessFrame frame;
  CBitmap* strip = makeStrip(24, 20, 2);
  auto* button = new TyxOnOffButton(CRect(0, 0, 24, 20), &listener, 19, strip);
  strip->forget();
  frame->addView(button);
  // The first click goes to the upper half and writes 0.75, the second returns to the lower half
  // and writes 0.25, never the ends 0 and 1.
  frame.click(CPoint(12, 10));
  frame.click(CPoint(12, 10));
  EXPECT_EQ(listener.values(), (std::vector<float>{0.75f, 0.25f}));
  // Values a click would not write must still pick an image: 0.49 shows the off frame, 1.0 the on
  // frame.
  for (const auto& c : {std::pair<float, int>{0.0f, 0}, {1.0f, 1}, {0.75f, 1}, {0.49f, 0}}) {
    button->setValue(c.first);
    frame->drawAll();
    EXPECT_EQ(shownFrame(frame->getPixels(), 12, 10), c.second) << c.first;
  }
}

// --- step button ---

TEST(TyxKickButtonTest, ModifiersChooseTheStepCtrlWinning) {
  // The reported value is 1.0 whatever the modifiers, so a listener learns the size of the step
  // from getStep.
  const struct {
    int32_t buttons;
    float step;
  } cases[] = {{kLButton, 1},
               {kLButton | kShift, 10},
               {kLButton | kControl, 100},
               {kLButton | kShift | kControl, 100}};
  for (const auto& c : cases) {
    RecordingListener listener;
    HeadlessFrame frame;
    CBitmap* strip = makeStrip(19, 19, 2);
    auto* button = new TyxKickButton(CRect(0, 0, 19, 19), &listener, 63, 19, strip, CPoint(0, 0));
    strip->forget();
    frame->addView(button);
    frame.click(CPoint(9, 9), c.buttons);
    EXPECT_FLOAT_EQ(button->getStep(), c.step);
    EXPECT_EQ(listener.values(), std::vector<float>{1.0f});
  }
}

// The step is sent once, at the press. Leaving the button changes the picture and lets the value
// fall back to 0 without a report, so one press cannot count twice.
TEST(TyxKickButtonTest, DraggingOffReleasesTheImageWithoutUndoingOrRepeating) {
  RecordingListener listener;
  HeadlessFrame frame;
  CBitmap* strip = makeStrip(19, 19, 2);
  auto* button = new TyxKickButton(CRect(0, 0, 19, 19), &listener, 63, 19, strip, CPoint(0, 0));
  strip->forget();
  frame->addView(button);
  EXPECT_FLOAT_EQ(button->getValue(), 0.0f);
  frame.press(CPoint(9, 9));
  frame->drawAll();
  EXPECT_EQ(shownFrame(frame->getPixels(), 9, 9), 1);
  for (int i = 0; i < 5; ++i) frame.move(CPoint(9, 9));  // held: no repeat
  // Well outside the 19 by 19 button while the mouse is still held.
  frame.move(CPoint(80, 50));
  frame->drawAll();
  EXPECT_EQ(shownFrame(frame->getPixels(), 9, 9), 0);
  frame.release(CPoint(80, 50));
  EXPECT_FLOAT_EQ(button->getValue(), 0.0f);
  EXPECT_EQ(listener.values(), std::vector<float>{1.0f});
}

}  // namespace
}  // namespace tyx::test
