// Horizontal and vertical switches: the position under the pointer, values
// written, dragging across, Ctrl+click default, and the image shown.

#include <gtest/gtest.h>

#include "gui_test_support.h"

namespace {

// Sends pointer events to both kinds of switch in a headless frame and checks the value, the
// listener's reports, the edit's begin and end, and the picture. The band cases use a new switch
// for each click, while HorizontalSwitchTest builds a three-position one for each test. Position p
// of n, counted from 0, stands for p / (n - 1), so three positions give 0, 0.5 and 1.
struct SwitchCase {
  const char* name;
  int frames;
  // A band includes its left edge but not its right: with three bands of 10 pixels, 9.9 is still
  // the first and 10 already the second.
  double x;  // pointer within a 30-pixel-wide switch
  float expected;
};

class HorizontalSwitchBands : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(HorizontalSwitchBands, WritesThePositionUnderThePointer) {
  const SwitchCase c = GetParam();
  guitest::RecordingListener listener;
  guitest::HeadlessFrame frame;
  CBitmap* bitmap = guitest::makeStrip(30, 13, c.frames);
  auto* sw =
      new CHorizontalSwitch(CRect(100, 10, 130, 23), &listener, 24, c.frames, 13, c.frames, bitmap);
  bitmap->forget();
  sw->setValue(c.expected == 0.0f ? 1.0f : 0.0f);  // so that the click changes it
  frame->addView(sw);
  frame.click(CPoint(100 + c.x, 15));
  EXPECT_FLOAT_EQ(sw->getValue(), c.expected) << c.name;
  EXPECT_EQ(listener.values(), std::vector<float>{c.expected}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Positions, HorizontalSwitchBands,
                         ::testing::Values(SwitchCase{"two, left edge", 2, 0, 0.0f},
                                           SwitchCase{"two, left half", 2, 14.9, 0.0f},
                                           SwitchCase{"two, right half", 2, 15, 1.0f},
                                           SwitchCase{"two, right edge", 2, 29.9, 1.0f},
                                           SwitchCase{"three, left", 3, 9.9, 0.0f},
                                           SwitchCase{"three, middle", 3, 10, 0.5f},
                                           SwitchCase{"three, middle end", 3, 19.9, 0.5f},
                                           SwitchCase{"three, right", 3, 20, 1.0f}));

class HorizontalSwitchTest : public ::testing::Test {
 protected:
  HorizontalSwitchTest() {
    CBitmap* bitmap = guitest::makeStrip(30, 13, 3);
    sw = new CHorizontalSwitch(CRect(0, 0, 30, 13), &listener, 30, 3, 13, 3, bitmap);
    bitmap->forget();
    // The middle value differs from both the starting 0 and the 1 set before the Ctrl+click, so
    // restoring it cannot be mistaken for no change.
    sw->setDefaultValue(0.5f);
    frame->addView(sw);
  }
  // Declared before the frame so that it is destroyed after it; the switch in the frame keeps a
  // pointer to it.
  guitest::RecordingListener listener;
  guitest::HeadlessFrame frame;
  CHorizontalSwitch* sw;
};

TEST_F(HorizontalSwitchTest, DragFollowsAndTheReleaseEndsTheEdit) {
  // The press lands on position 0, which the switch already has, so it opens the edit without
  // reporting a value.
  frame.press(CPoint(2, 5));
  frame.move(CPoint(12, 5));
  frame.move(CPoint(14, 5));  // same position: no report
  frame.move(CPoint(50, 5));  // past the right end: the last position
  frame.release(CPoint(50, 5));
  EXPECT_EQ(listener.values(), (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(frame.editor.edits, (std::vector<std::string>{"begin 30", "end 30"}));
}

TEST_F(HorizontalSwitchTest, ClickOnTheCurrentPositionReportsNothing) {
  sw->setValue(0.5f);
  frame.click(CPoint(15, 5));
  EXPECT_TRUE(listener.values().empty());
}

TEST_F(HorizontalSwitchTest, CtrlClickRestoresTheDefault) {
  sw->setValue(1.0f);
  // A plain click at x = 2 would write 0, so 0.5 shows that the default won over the pointer's
  // position.
  frame.click(CPoint(2, 5), kLButton | kControl);
  EXPECT_FLOAT_EQ(sw->getValue(), 0.5f);
  EXPECT_EQ(listener.values(), std::vector<float>{0.5f});
  EXPECT_EQ(frame.editor.edits, (std::vector<std::string>{"begin 30", "end 30"}));
}

TEST_F(HorizontalSwitchTest, RightClickDoesNothing) {
  frame.click(CPoint(25, 5), kRButton);
  EXPECT_EQ(sw->getValue(), 0.0f);
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(HorizontalSwitchTest, ShowsTheRoundedPosition) {
  const struct {
    float value;
    // The frame is the value times 2, rounded: 0.24 gives 0.48 and frame 0, 0.26 gives 0.52 and
    // frame 1, 0.76 gives 1.52 and frame 2.
    int frame;
  } cases[] = {{0.0f, 0}, {0.24f, 0}, {0.26f, 1}, {0.5f, 1}, {0.76f, 2}, {1.0f, 2}};
  for (const auto& c : cases) {
    sw->setValue(c.value);
    frame->idle();
    EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 5, 5), c.frame) << c.value;
  }
}

TEST(VerticalSwitch, BandsFromTheTopAndADragDown) {
  guitest::RecordingListener listener;
  guitest::HeadlessFrame frame;
  CBitmap* bitmap = guitest::makeStrip(16, 56, 5);
  auto* sw = new CVerticalSwitch(CRect(0, 0, 16, 50), &listener, 9, 5, 56, 5, bitmap);
  bitmap->forget();
  frame->addView(sw);
  // Row 25 lies in band 2 counted from 0, and 2 / 4 = 0.5.
  frame.press(CPoint(5, 25));  // third of five bands of 10 pixels
  EXPECT_FLOAT_EQ(sw->getValue(), 0.5f);
  frame.move(CPoint(5, 49));
  EXPECT_FLOAT_EQ(sw->getValue(), 1.0f);
  // Above the top edge the position is held at the first band rather than going negative.
  frame.move(CPoint(5, -10));
  EXPECT_FLOAT_EQ(sw->getValue(), 0.0f);
  frame.release(CPoint(5, -10));
  EXPECT_EQ(listener.values(), (std::vector<float>{0.5f, 1.0f, 0.0f}));
  EXPECT_EQ(frame.editor.edits, (std::vector<std::string>{"begin 9", "end 9"}));
}

}  // namespace
