// The knob: linear drag distances and clamping, Shift during a drag without a
// jump, Alt for circular dragging, Ctrl+click default, wheel steps, what it
// reports and when, and which frame of its strip it shows.

#include <gtest/gtest.h>

#include "gui_test_support.h"

namespace {

using guitest::Event;

// Doubles as the parameter index in the editor's record, so the strings "begin 3" and "end 3"
// below must change along with it.
constexpr int32_t kTag = 3;
constexpr float kZoom = 5;
constexpr float kWheelIncrement = 1.0f / 32;
constexpr float kDefault = 0.25f;
// 37 by 36 pixels, the size of one strip frame, with its centre at (28.5, 28). kPress lies half a
// pixel left of that centre.
const CRect kKnobRect(10, 10, 47, 46);
const CPoint kPress(28, 28);

// Puts one knob at 0.5 into a headless frame. The tests feed pointer input to the frame, not to
// the knob, then read the knob's value, the listener's events and the editor's edit strings.
class KnobTest : public ::testing::Test {
 protected:
  KnobTest() {
    CBitmap* strip = guitest::makeStrip(37, 36, 101);
    knob = new CAnimKnob(kKnobRect, &listener, kTag, 101, 36, strip);
    // Gives up the reference from makeStrip. From here the bitmap lives through the knob's own
    // reference, so strip must not be used again.
    strip->forget();
    knob->setZoomFactor(kZoom);
    knob->setWheelInc(kWheelIncrement);
    knob->setDefaultValue(kDefault);
    // Set from code, this reports nothing: tests that expect an empty listener rely on it. Linear
    // drags start from this 0.5.
    knob->setValue(0.5f);
    frame->addView(knob);
  }
  // A point offset from kPress. Since y grows downwards, a negative dy is an upward drag, which
  // raises the value.
  CPoint at(double dx, double dy) const { return CPoint(kPress.x + dx, kPress.y + dy); }

  // Members are destroyed in reverse order, so the frame closes while the listener can still take
  // the end of a drag.
  guitest::RecordingListener listener;
  guitest::HeadlessFrame frame;
  // Not owned here: the frame holds the knob after addView, and the pointer is dead once the knob
  // is removed or the frame is closed.
  CAnimKnob* knob;
};

// The expected value is 0.5 + (dx - dy) / 200, clamped to 0..1. Up 30 and right 20 gives 50 / 200
// = 0.25, hence 0.75. With Shift the divisor is 1000, which is 200 times the zoom factor of 5, so
// 250 pixels make the same 0.25.
struct DragCase {
  const char* name;
  double dx, dy;  // pointer movement, y down
  int32_t buttons;
  float expected;
};

class KnobDrag : public KnobTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(KnobDrag, MovesByTheDragDistance) {
  const DragCase c = GetParam();
  frame.press(kPress, c.buttons);
  frame.move(at(c.dx, c.dy), c.buttons);
  // Read before the release, so the value has to follow the pointer during the drag and not only
  // at its end.
  EXPECT_NEAR(knob->getValue(), c.expected, 1e-6) << c.name;
  frame.release(at(c.dx, c.dy), c.buttons);
}

INSTANTIATE_TEST_SUITE_P(
    LinearMode, KnobDrag,
    ::testing::Values(DragCase{"up 50", 0, -50, kLButton, 0.75f},
                      DragCase{"right 50", 50, 0, kLButton, 0.75f},
                      DragCase{"up 30 right 20", 20, -30, kLButton, 0.75f},
                      DragCase{"down 20", 0, 20, kLButton, 0.4f},
                      DragCase{"up 100: the top", 0, -100, kLButton, 1.0f},
                      DragCase{"up 400: clamped", 0, -400, kLButton, 1.0f},
                      DragCase{"left 400: clamped", -400, 0, kLButton, 0.0f},
                      DragCase{"shift up 250", 0, -250, kLButton | kShift, 0.75f},
                      DragCase{"shift up 500: the top", 0, -500, kLButton | kShift, 1.0f}));

// Starting from 0, 199 pixels give 0.995 and must stay below the top; pixel 200 reaches exactly 1.
TEST_F(KnobTest, WholeRangeIsTwoHundredPixels) {
  knob->setValue(0);
  frame.press(kPress);
  frame.move(at(0, -199));
  EXPECT_LT(knob->getValue(), 1.0f);
  frame.move(at(0, -200));
  EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
}

TEST_F(KnobTest, StaysClampedWhileTheDragGoesOnPastTheEnd) {
  frame.press(kPress);
  frame.move(at(0, -300));
  // The distance counts from the press, not from the clamped value: 0.5 + 250 / 200 is still above
  // 1. Adding each step to the clamped value would already give 0.75 here.
  frame.move(at(0, -250));  // back a little: still past the end
  EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
  frame.move(at(0, -50));
  EXPECT_NEAR(knob->getValue(), 0.75f, 1e-6);
}

TEST_F(KnobTest, ShiftDuringTheDragChangesSpeedWithoutAJump) {
  frame.press(kPress);
  frame.move(at(0, -40));
  EXPECT_NEAR(knob->getValue(), 0.7f, 1e-6);
  // Only the modifier changes, not the position. Rescaling the whole distance from the press would
  // drop the value to 0.5 + 40 / 1000 = 0.54, so the drag must start afresh from the current point
  // and value.
  frame.move(at(0, -40), kLButton | kShift);  // Shift pressed: no jump
  EXPECT_NEAR(knob->getValue(), 0.7f, 1e-6);
  frame.move(at(0, -140), kLButton | kShift);  // 100 px at 1000 px per range
  EXPECT_NEAR(knob->getValue(), 0.8f, 1e-6);
  // The same in the other direction: 140 pixels from the press at 200 per range would leap to the
  // top. The next 20 pixels add 20 / 200 = 0.1.
  frame.move(at(0, -140), kLButton);  // released: no jump either
  EXPECT_NEAR(knob->getValue(), 0.8f, 1e-6);
  frame.move(at(0, -160), kLButton);
  EXPECT_NEAR(knob->getValue(), 0.9f, 1e-6);
}

TEST_F(KnobTest, DragIsOneEditWithEveryChangeReportedInside) {
  frame.press(kPress);
  frame.move(at(0, -10));
  frame.move(at(0, -10));  // no change: no report
  frame.move(at(0, -20));
  frame.release(at(0, -20));
  // Begin, two changes and end. The repeated move to the same point adds nothing.
  ASSERT_EQ(listener.events.size(), 4u);
  EXPECT_EQ(listener.events.front().kind, Event::begin);
  EXPECT_EQ(listener.values().size(), 2u);
  EXPECT_EQ(listener.events.back().kind, Event::end);
  EXPECT_EQ(frame.editor.edits, (std::vector<std::string>{"begin 3", "end 3"}));
}

TEST_F(KnobTest, SecondButtonDuringADragStartsNoSecondEdit) {
  frame.press(kPress);
  // Two presses and two releases must still leave a single begin and a single end, or the editor's
  // edit calls would not pair up.
  frame.press(kPress, kLButton | kRButton);
  frame.move(at(0, -50), kLButton | kRButton);
  frame.release(at(0, -50), kLButton);
  frame.release(at(0, -50), 0);
  EXPECT_EQ(frame.editor.edits, (std::vector<std::string>{"begin 3", "end 3"}));
}

TEST_F(KnobTest, ClosingTheWindowDuringADragEndsTheEdit) {
  frame.press(kPress);
  frame.move(at(0, -50));
  // Nothing releases the button here; closing has to finish the edit itself. Afterwards only the
  // editor's record is read, as it belongs to the fixture and outlives the closed frame.
  frame.close();
  EXPECT_EQ(frame.editor.edits, (std::vector<std::string>{"begin 3", "end 3"}));
}

TEST_F(KnobTest, RightButtonDoesNothing) {
  frame.press(kPress, kRButton);
  frame.move(at(0, -50), kRButton);
  frame.release(at(0, -50), kRButton);
  EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
  EXPECT_TRUE(listener.events.empty());
  EXPECT_TRUE(frame.editor.edits.empty());
}

TEST_F(KnobTest, CtrlClickRestoresTheDefaultAtOnce) {
  frame.press(kPress, kLButton | kControl);
  EXPECT_FLOAT_EQ(knob->getValue(), kDefault);
  EXPECT_EQ(listener.values(), std::vector<float>{kDefault});
  // Both strings are there before any move or release: the press alone opens and closes the edit.
  EXPECT_EQ(frame.editor.edits, (std::vector<std::string>{"begin 3", "end 3"}));
  frame.move(at(0, -50), kLButton | kControl);  // no drag follows
  frame.release(at(0, -50), kLButton | kControl);
  EXPECT_FLOAT_EQ(knob->getValue(), kDefault);
}

TEST_F(KnobTest, CtrlClickOnTheDefaultReportsNothing) {
  knob->setValue(kDefault);
  frame.press(kPress, kLButton | kControl);
  // Looks at value changes only, so a begin and end without a change between them would also pass.
  EXPECT_TRUE(listener.values().empty());
}

TEST_F(KnobTest, CtrlWithAnotherModifierIsAnOrdinaryDrag) {
  frame.press(kPress, kLButton | kControl | kShift);
  frame.move(at(0, -100), kLButton | kControl | kShift);
  // Ctrl+Shift drags at the fine speed: 0.5 + 100 / 1000 = 0.6. A reset to the default would show
  // 0.25.
  EXPECT_NEAR(knob->getValue(), 0.6f, 1e-6);
}

// The expected value is start + distance / 32, or distance / 320 with Shift, clamped to 0..1. Two
// fine notches down from 0.5 give 0.5 - 2 / 320 = 0.49375.
struct WheelCase {
  float start;
  float distance;
  int32_t buttons;
  float expected;
};

class KnobWheel : public KnobTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(KnobWheel, StepsByTheIncrementInsideOneEdit) {
  const WheelCase c = GetParam();
  knob->setValue(c.start);
  frame.wheel(kPress, c.distance, c.buttons);
  EXPECT_NEAR(knob->getValue(), c.expected, 1e-6);
  // At an end of the range a notch outwards changes nothing, and then not even an empty edit is
  // reported. From 0.99 the step is cut short at 1, but it is still a change and brings begin,
  // change and end.
  if (c.expected != c.start) {
    EXPECT_EQ(listener.events.size(), 3u);
    EXPECT_EQ(listener.values(), std::vector<float>{knob->getValue()});
    EXPECT_EQ(frame.editor.edits, (std::vector<std::string>{"begin 3", "end 3"}));
  } else {
    EXPECT_TRUE(listener.events.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Notches, KnobWheel,
                         ::testing::Values(WheelCase{0.5f, 1, 0, 0.5f + 1.0f / 32},
                                           WheelCase{0.5f, -1, 0, 0.5f - 1.0f / 32},
                                           WheelCase{0.5f, 1, kShift, 0.5f + 1.0f / 320},
                                           WheelCase{0.5f, -2, kShift, 0.5f - 2.0f / 320},
                                           WheelCase{0.99f, 1, 0, 1.0f},
                                           WheelCase{1.0f, 1, 0, 1.0f},
                                           WheelCase{0.0f, -1, 0, 0.0f}));

// The scale covers 270 degrees clockwise from the bottom left. The top lies 135 degrees along it,
// 135 / 270 = 0.5; the right 225 / 270 = 0.8333; the left 45 / 270 = 0.1667.
struct CircularCase {
  const char* name;
  CPoint where;
  float expected;
};

class KnobCircular : public KnobTest, public ::testing::WithParamInterface<CircularCase> {};

TEST_P(KnobCircular, AltPressDragsByTheAngle) {
  const CircularCase c = GetParam();
  CPoint where = c.where;
  frame.press(where, kLButton | kAlt);
  // No move has been made: in circular mode the press alone sets the value from the angle.
  EXPECT_NEAR(knob->getValue(), c.expected, 0.02) << c.name;
  frame.release(where, kLButton | kAlt);
}

// Centre (28.5, 28); the scale runs from half past seven over the top to half past four.
INSTANTIATE_TEST_SUITE_P(AroundTheCentre, KnobCircular,
                         ::testing::Values(CircularCase{"top", CPoint(28.5, 11), 0.5f},
                                           CircularCase{"right", CPoint(46, 28), 0.8333f},
                                           CircularCase{"left", CPoint(11, 28), 0.1667f},
                                           CircularCase{"bottom left", CPoint(15, 41.5), 0.0f},
                                           CircularCase{"bottom right", CPoint(42, 41.5), 1.0f}));

TEST_F(KnobTest, AltDragFollowsTheAngleNotTheDistance) {
  frame.press(CPoint(28.5, 11), kLButton | kAlt);
  frame.move(CPoint(46, 28), kLButton);  // Alt counts at the press only
  // By distance the same drag, 17.5 right and 17 down, would add only 0.5 / 200 and stay near 0.5,
  // so 0.8333 can come only from the angle.
  EXPECT_NEAR(knob->getValue(), 0.8333f, 0.02);
}

TEST_F(KnobTest, CircularEditorModeMakesAltLinear) {
  frame.editor.knobMode = kCircularMode;
  frame.press(CPoint(46, 28));
  EXPECT_NEAR(knob->getValue(), 0.8333f, 0.02);
  frame.release(CPoint(46, 28));
  // Back to 0.5, because a linear drag starts from the current value: 0.5 + 50 / 200 = 0.75. By
  // angle, the end point almost straight above the centre would give about 0.5.
  knob->setValue(0.5f);
  frame.press(kPress, kLButton | kAlt);
  frame.move(at(0, -50), kLButton | kAlt);
  EXPECT_NEAR(knob->getValue(), 0.75f, 1e-6);
}

TEST_F(KnobTest, ShowsFrameFloorOfValueTimesHundred) {
  const struct {
    float value;
    int frame;
  } cases[] = {{0.0f, 0}, {0.005f, 0}, {0.015f, 1}, {0.5f, 50}, {0.999f, 99}, {1.0f, 100}};
  // Rounding to the nearest frame would fail for 0.015 (2 instead of 1) and 0.999 (100 instead of
  // 99). The value 1 needs frame 100, the last of the 101.
  for (const auto& c : cases) {
    knob->setValue(c.value);
    // The window's picture is brought up to date by idle, so it has to run before shown() is read.
    frame->idle();
    EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 20, 20), c.frame) << c.value;
  }
}

// A copy is for putting the same knob somewhere else: in its own frame it shows
// the same frame of the same strip, drags the same way and keeps the bitmap
// alive after the original is gone.
TEST_F(KnobTest, ACopyShowsAndDragsAsTheOriginal) {
  knob->setValue(0.37f);
  guitest::RecordingListener copyListener;
  guitest::HeadlessFrame other;
  auto* copy = static_cast<CAnimKnob*>(knob->newCopy());
  // A listener of its own keeps the copy's reports apart from the original's.
  copy->setListener(&copyListener);
  other->addView(copy);
  frame->drawAll();
  other->drawAll();
  EXPECT_EQ(guitest::shownFrame(other->getPixels(), 28, 28),
            guitest::shownFrame(frame->getPixels(), 28, 28));
  for (guitest::HeadlessFrame* f : {&frame, &other}) {
    f->press(kPress, kLButton | kShift);
    // 40 / 1000 adds 0.04 to 0.37. A copy with another zoom factor would end at another value than
    // the original.
    f->move(at(0, -40), kLButton | kShift);  // the zoom factor came along
    f->release(at(0, -40), kLButton | kShift);
  }
  EXPECT_FLOAT_EQ(copy->getValue(), knob->getValue());
  // Guards the comparison above, which would also hold if neither knob had moved.
  EXPECT_NE(copy->getValue(), 0.37f);
  EXPECT_EQ(copyListener.values().back(), listener.values().back());
  frame->drawAll();
  // Taken before the removal, as the original can't be drawn afterwards to compare with.
  const int shown = guitest::shownFrame(frame->getPixels(), 28, 28);
  frame->removeView(knob);  // the original goes; the copy still draws its bitmap
  knob = nullptr;
  other->drawAll();
  EXPECT_EQ(guitest::shownFrame(other->getPixels(), 28, 28), shown);
}

// isTypeOf lets code that walks a frame's views find the knobs among them,
// whatever class of knob they are.
TEST(KnobKinds, TheKnobsOfAFrameAreFoundByTheirKind) {
  guitest::HeadlessFrame frame;
  CBitmap* strip = guitest::makeStrip(20, 20, 2);
  frame->addView(new CAnimKnob(CRect(0, 0, 20, 20), nullptr, 1, 2, 20, strip));
  frame->addView(new COnOffButton(CRect(20, 0, 40, 20), nullptr, 2, strip));
  frame->addView(new CAnimKnob(CRect(40, 0, 60, 20), nullptr, 3, 2, 20, strip));
  frame->addView(new CKickButton(CRect(60, 0, 80, 20), nullptr, 4, 20, strip));
  // Four controls share the strip; the test's own reference can go once each has been made.
  strip->forget();
  std::vector<int32_t> knobs;
  std::vector<int32_t> controls;
  for (int32_t i = 0; i < frame->getNbViews(); ++i) {
    // The cast holds because only controls were added to this frame. A plain CView among them
    // would need a check first.
    const auto* view = static_cast<const CControl*>(frame->getView(i));
    // The objects are CAnimKnob, so the match on "CKnob" goes by base class too. Tags 1 and 3 come
    // out in the order the views were added.
    if (view->isTypeOf("CKnob")) knobs.push_back(view->getTag());
    if (view->isTypeOf("CControl")) controls.push_back(view->getTag());
  }
  EXPECT_EQ(knobs, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(controls, (std::vector<int32_t>{1, 2, 3, 4}));
}

}  // namespace
