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

const CRect kArea(10, 10, 30, 30);
// The centre of kArea, which leaves 10 pixels to each edge; the longer drags below therefore end
// far outside the area and must still count.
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
    // The distance is measured from kInside and not from the last position, so successive calls
    // give totals: -200 and then -700 is a further 500 pixels up.
    frame.move(CPoint(kInside.x + dx, kInside.y + dy), buttons);
  }

  // Declared before the frame, so it is destroyed after the frame that holds a control pointing to
  // it.
  RecordingListener listener;
  HeadlessFrame frame;
  CInvisibleSlider* area = nullptr;
};

// A pixel upward is worth 1/1000 and a pixel to the right half of that, so 500 to the right give
// 0.25. The two add up: 400 to the left take away the 0.2 that 200 up would give. Results beyond
// the range stop at 0 or 1.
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
    // Puts both distances into one number, so a failure names its case.
    SCOPED_TRACE(c.dx * 10000 + c.dy);
    area->setValue(0.0f);
    frame.press(kInside);
    dragBy(c.dx, c.dy);
    EXPECT_NEAR(area->getValue(), c.value, 1e-5);
    frame.release(kInside);
  }
}

// 400 pixels at 1/4000 give 0.1. Shift held from the press is thus a little faster than shift
// added during a drag, which the next test expects at 1/5000.
TEST_F(DragAreaTest, ShiftAtThePressIsFourTimesSlower) {
  area->setValue(0.0f);
  frame.press(kInside, kLButton | kShift);
  dragBy(0, -400, kLButton | kShift);
  EXPECT_NEAR(area->getValue(), 0.1f, 1e-5);
}

// Each change of shift starts a new count from the current pointer and value. That gives 0.2 +
// 500/5000 = 0.3, and after the release 0.3 + 100/1000 = 0.4. Applying the new speed to the whole
// distance would make the value jump.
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

TEST_F(DragAreaTest, AClickWithoutMovingReportsTheUnchangedValueInsideAnEdit) {
  area->setValue(0.42f);
  frame.click(kInside);
  ASSERT_EQ(listener.events.size(), 3u);
  EXPECT_EQ(listener.events[0].kind, Event::begin);
  EXPECT_EQ(listener.events[1].kind, Event::changed);
  EXPECT_FLOAT_EQ(listener.events[1].value, 0.42f);
  EXPECT_EQ(listener.events[2].kind, Event::end);
}

// One step is 0.005 of the range, so two steps lead from 0.5 to 0.51; with shift a step is 0.0003.
// Each turn is an edit of its own, with a begin and an end. Five steps from 0.999 would pass the
// top and stop at 1.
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
  // Called on the control directly, because the result it hands back is what is tested.
  EXPECT_EQ(area->onMouseDown(where, kRButton), kMouseEventNotHandled);
  EXPECT_TRUE(listener.events.empty());
}

// --- switches and buttons over a strip of numbered frames ---

// One control over a strip of test frames, alone in a frame, reporting to a recorder.
template <class Control>
struct Mounted {
  // make(listener, strip) builds the control; the control keeps the strip.
  template <class Make>
  Mounted(int width, int frameHeight, int frames, Make make,
          CRect frameSize = CRect(0, 0, 200, 100))
      : frame(frameSize) {
    // The control takes its own hold on the strip, so the reference made here can be given up, but
    // only after the control is built.
    CBitmap* strip = makeStrip(width, frameHeight, frames);
    control = make(&listener, strip);
    strip->forget();
    frame->addView(control);
  }
  // Draws afresh and then tells from the pixel at (x, y) which frame of the strip is showing. The
  // point must lie inside the control.
  int shownFrameAt(int x, int y) {
    frame->drawAll();
    return shownFrame(frame->getPixels(), x, y);
  }

  RecordingListener listener;
  HeadlessFrame frame;
  Control* control = nullptr;
};

constexpr int32_t kSwitchTag = 30;

// The control keeps a pointer to the listener inside Mounted, so the object must not move after it
// is built. Returning it directly as a temporary lets C++17 build it in the caller's variable; a
// named local or a copy could leave the pointer behind.
Mounted<TyxSwitch> horizontalSwitch(int frames, bool withListener = true) {
  return Mounted<TyxSwitch>(
      30, 13, frames, [frames, withListener](RecordingListener* listener, CBitmap* strip) {
        return new TyxSwitch(CRect(0, 0, 30, 13), withListener ? listener : nullptr, kSwitchTag,
                             CFrameStrip{frames, 13}, strip, CPoint(0, 0));
      });
}

struct SwitchCase {
  int frames;
  double x;  // from the left edge
  float written;
};

// The 30 pixels are split into equal columns, and column n of N writes n / (N - 1). With three
// frames, x = 15 is in column 1 and writes 0.5; with two, x = 20 is in column 1 and writes 1.
TEST(TyxSwitchTest, AClickWritesThePositionOfItsColumn) {
  const SwitchCase cases[] = {
      {2, 3, 0.0f}, {2, 20, 1.0f}, {3, 5, 0.0f}, {3, 15, 0.5f}, {3, 25, 1.0f},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.frames * 100 + c.x);
    Mounted<TyxSwitch> sw = horizontalSwitch(c.frames);
    // Starts away from the expected value, since a click that changes nothing is not reported.
    sw.control->setValue(c.written == 0.0f ? 1.0f : 0.0f);
    sw.frame.click(CPoint(c.x, 6));
    EXPECT_FLOAT_EQ(sw.control->getValue(), c.written);
    EXPECT_EQ(sw.listener.values(), std::vector<float>{c.written});
  }
}

// The image comes from equal bands of the range and not from the nearest written position. With
// three frames 0.49 × 3 = 1.47 shows image 1 and 0.25 × 3 = 0.75 shows image 0; 1.0 belongs to the
// last band. These switches have no listener.
TEST(TyxSwitchTest, ImagesFollowTheEffectsBands) {
  struct Case {
    int frames;
    float value;
    int image;
  };
  for (const Case& c : {Case{3, 0.5f, 1}, Case{2, 0.49f, 0}, Case{3, 0.49f, 1}, Case{2, 1.0f, 1},
                        Case{3, 0.25f, 0}, Case{2, 0.75f, 1}}) {
    SCOPED_TRACE(c.frames * 10 + c.value);
    Mounted<TyxSwitch> sw = horizontalSwitch(c.frames, false);
    sw.control->setValue(c.value);
    EXPECT_EQ(sw.shownFrameAt(15, 6), c.image);
  }
}

TEST(TyxSwitchTest, CtrlClickRestoresTheDefaultAndADragFollowsThePointer) {
  Mounted<TyxSwitch> sw = horizontalSwitch(3);
  sw.control->setDefaultValue(0.5f);
  sw.control->setValue(1.0f);
  sw.frame.click(CPoint(25, 6), kLButton | kControl);
  EXPECT_FLOAT_EQ(sw.control->getValue(), 0.5f);
  sw.frame.click(CPoint(25, 6), kLButton | kControl);  // unchanged: no second report
  EXPECT_EQ(sw.listener.values(), std::vector<float>{0.5f});
  sw.frame.press(CPoint(2, 6));
  sw.frame.move(CPoint(28, 6));
  sw.frame.release(CPoint(28, 6));
  // The press in the first column writes 0 and the move into the last writes 1; the release at the
  // same place adds nothing.
  EXPECT_EQ(sw.listener.values(), (std::vector<float>{0.5f, 0.0f, 1.0f}));
}

// Five bands share 56 pixels, 11.2 each, and band n writes n / 5, so the last one gives 0.8 and
// not 1. For y = 35, 35 / 11.2 = 3.1, which is band 3 and 0.6.
TEST(TyxSwitchVertTest, BandsFromTheTopAndNoReportForTheSelectedOne) {
  Mounted<TyxSwitchVert> sw(
      16, 56, 5,
      [](RecordingListener* listener, CBitmap* strip) {
        return new TyxSwitchVert(CRect(0, 0, 16, 56), listener, 9, CFrameStrip{5, 56}, strip,
                                 CPoint(0, 0));
      },
      CRect(0, 0, 40, 80));
  const struct {
    double y;
    float value;
  } cases[] = {{2, 0.0f}, {12, 0.2f}, {30, 0.4f}, {35, 0.6f}, {55, 0.8f}};
  for (const auto& c : cases) {
    sw.frame.click(CPoint(8, c.y));
    EXPECT_FLOAT_EQ(sw.control->getValue(), c.value) << c.y;
  }
  sw.listener.events.clear();
  sw.frame.click(CPoint(8, 50));  // the selected band again
  EXPECT_TRUE(sw.listener.values().empty());
  // The edit is still opened and closed, although no value was reported in between.
  EXPECT_EQ(sw.listener.count(Event::begin), 1);
  EXPECT_EQ(sw.listener.count(Event::end), 1);
  EXPECT_EQ(sw.shownFrameAt(8, 10), 4);
}

// --- two-state button ---

TEST(TyxOnOffButtonTest, ClicksWriteTheCentresOfTheHalvesAndAnyValueDraws) {
  // A click moves to the centre of the other half, 0.75 or 0.25. Values from elsewhere, such as
  // 0.49 or 1, are drawn by the half they fall in.
  Mounted<TyxOnOffButton> button(24, 20, 2, [](RecordingListener* listener, CBitmap* strip) {
    return new TyxOnOffButton(CRect(0, 0, 24, 20), listener, 19, strip);
  });
  button.frame.click(CPoint(12, 10));
  button.frame.click(CPoint(12, 10));
  EXPECT_EQ(button.listener.values(), (std::vector<float>{0.75f, 0.25f}));
  for (const auto& c : {std::pair<float, int>{0.0f, 0}, {1.0f, 1}, {0.75f, 1}, {0.49f, 0}}) {
    button.control->setValue(c.first);
    EXPECT_EQ(button.shownFrameAt(12, 10), c.second) << c.first;
  }
}

// --- step button ---

Mounted<TyxKickButton> stepButton() {
  // Returned directly for the same reason as in horizontalSwitch: the control points into the
  // object.
  return Mounted<TyxKickButton>(19, 19, 2, [](RecordingListener* listener, CBitmap* strip) {
    return new TyxKickButton(CRect(0, 0, 19, 19), listener, 63, 19, strip, CPoint(0, 0));
  });
}

// The reported value is 1 whatever the modifiers; the size of the step has to be read from
// getStep(). Each case gets a new button, so its listener holds that one click only.
TEST(TyxKickButtonTest, ModifiersChooseTheStepCtrlWinning) {
  const struct {
    int32_t buttons;
    float step;
  } cases[] = {{kLButton, 1},
               {kLButton | kShift, 10},
               {kLButton | kControl, 100},
               {kLButton | kShift | kControl, 100}};
  for (const auto& c : cases) {
    Mounted<TyxKickButton> button = stepButton();
    button.frame.click(CPoint(9, 9), c.buttons);
    EXPECT_FLOAT_EQ(button.control->getStep(), c.step);
    EXPECT_EQ(button.listener.values(), std::vector<float>{1.0f});
  }
}

TEST(TyxKickButtonTest, DraggingOffReleasesTheImageWithoutUndoingOrRepeating) {
  Mounted<TyxKickButton> button = stepButton();
  EXPECT_FLOAT_EQ(button.control->getValue(), 0.0f);
  button.frame.press(CPoint(9, 9));
  EXPECT_EQ(button.shownFrameAt(9, 9), 1);
  for (int i = 0; i < 5; ++i) button.frame.move(CPoint(9, 9));  // held: no repeat
  button.frame.move(CPoint(80, 50));
  EXPECT_EQ(button.shownFrameAt(9, 9), 0);
  button.frame.release(CPoint(80, 50));
  // The value is back at 0 by now, but that return is not reported: the listener has seen the
  // single 1 from the press.
  EXPECT_FLOAT_EQ(button.control->getValue(), 0.0f);
  EXPECT_EQ(button.listener.values(), std::vector<float>{1.0f});
}

}  // namespace
}  // namespace tyx::test
