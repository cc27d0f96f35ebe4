// Controls and parameters following each other, with a fake effect and a fake
// window: what each control report writes, what each effect notification shows,
// the link, the step buttons, and what idle puts into the display and meters.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "editor/editor_sync.h"
#include "editor/fake_effect.h"
#include "editor/value_display.h"
#include "engine/parameter_ids.h"

namespace tyx::test {
namespace {

// Every tag of the control table as a plain value; steps and the view under a
// point are set by the test.
class FakeSurface final : public ControlSurface {
 public:
  // Filling the map from the control table makes hasControl answer for exactly the tags a real
  // window would have. controlValue uses at(), so a read of a tag outside the table throws and
  // fails the test.
  FakeSurface() {
    for (const ControlRow& row : kControlTable) values[row.tag] = 0.0f;
  }
  bool hasControl(int tag) override { return values.count(tag) != 0; }
  float controlValue(int tag) override { return values.at(tag); }
  void showValue(int tag, float value) override {
    // Values are clamped to 0..1 before they are kept, so a test that expects 1.0 cannot tell a
    // value of 1.0 from a larger one. The tag goes into shown even if the value did not change.
    values[tag] = std::min(std::max(value, 0.0f), 1.0f);
    shown.push_back(tag);
  }
  // A button without an entry reports a step of 1, the plain click; tests enter 10 or 100 to stand
  // for a click with modifiers.
  float stepOf(int tag) override { return steps.count(tag) ? steps[tag] : 1.0f; }
  int tagOfViewAt(int, int) override { return viewUnderPointer; }

  std::map<int, float> values;
  std::map<int, float> steps;
  std::vector<int> shown;
  int viewUnderPointer = -1;
};

// The effect's setter calls the editor back, as the real one does.
class SyncTest : public ::testing::Test, public EditorNotifications {
 protected:
  // The fixture attaches itself as the editor, so a write to fx comes back through setParameter
  // below and is posted to sync. fx and surface are declared before sync because sync holds
  // pointers to both and must be destroyed first.
  SyncTest() : sync(&fx, 0) {
    fx.attachEditor(this);
    sync.windowOpened(&surface);
  }
  void setParameter(VstInt32 index, float value) override { sync.setParameter(index, value); }
  void linkOn() override { sync.linkOn(); }
  void linkOff() override { sync.linkOff(); }
  void updateTempoControl(float bpm) override { sync.updateTempoControl(bpm); }
  bool drawWithoutDisplay(unsigned char*, int, int, int) override { return false; }
  bool windowSizeAt(int, int32_t&, int32_t&) override { return false; }
  void setHostScaleFactor(float) override {}

  // The link state is decided when a window opens, by asking the effect whether left and right are
  // equal. Setting equal alone would change nothing, hence the second windowOpened.
  void openLinked() {
    fx.equal = true;
    sync.windowOpened(&surface);
  }
  // 0.75 lies in the upper half of a two-step parameter and selects note mode. This writes the
  // fake's value directly, so it leaves no entry in fx.edits.
  void noteMode(int modeParameter) { fx.values[modeParameter] = 0.75f; }
  std::vector<FakeEffect::Edit> editsOf(int index) {
    std::vector<FakeEffect::Edit> out;
    for (const auto& e : fx.edits)
      if (e.index == index) out.push_back(e);
    return out;
  }
  // Notifications are only stored until showPostedValues runs. One call delivers all that is
  // waiting, so after it a test can read further tags straight from the surface.
  float shownAfterIdle(int tag) {
    sync.showPostedValues();
    return surface.values.at(tag);
  }

  FakeEffect fx;
  FakeSurface surface;
  EditorSync sync;
};

// valueChanged ------------------------------------------------------------------

struct PartnerCase {
  int tag;
  float value;
  int partner;
  float partnerValue;
};

// Each row moves one side and names what the other must become. Pans add up to 1, so 0.3 on the
// left gives 0.7 on the right; the other settings are copied unchanged. Rows start from the right
// as well as from the left, since the link works both ways.
TEST_F(SyncTest, LinkedLeftAndRightMoveTogetherWithMirroredPans) {
  openLinked();
  const PartnerCase cases[] = {
      {kDlyLFb, 0.3f, kDlyRFb, 0.3f},         {kDlyRFb, 0.6f, kDlyLFb, 0.6f},
      {kDlyLFbPan, 0.3f, kDlyRFbPan, 0.7f},   {kDlyRFbPan, 0.1f, kDlyLFbPan, 0.9f},
      {kDlyLFbInv, 0.75f, kDlyRFbInv, 0.75f}, {kDlyRDlyInv, 0.25f, kDlyLDlyInv, 0.25f},
      {kDlyLMode, 0.25f, kDlyRMode, 0.25f},   {kDlyLRange, 0.5f, kDlyRRange, 0.5f},
  };
  for (const PartnerCase& c : cases) {
    SCOPED_TRACE(c.tag);
    fx.edits.clear();
    sync.valueChanged(c.tag, c.value);
    EXPECT_FLOAT_EQ(fx.values[c.tag], c.value);
    EXPECT_FLOAT_EQ(fx.values[c.partner], c.partnerValue);
    // The partner's change is an edit of its own, so the host records it.
    const auto partner = editsOf(c.partner);
    // One begin, one set and one end: a missing begin or end, or a second write to the partner,
    // changes the count.
    ASSERT_EQ(partner.size(), 3u);
    EXPECT_EQ(partner[0].kind, 'b');
    EXPECT_EQ(partner[1].kind, 's');
    EXPECT_EQ(partner[2].kind, 'e');
  }
}

TEST_F(SyncTest, UnlinkedLeftLeavesTheRightAlone) {
  fx.values[kDlyRFb] = 0.9f;
  sync.valueChanged(kDlyLFb, 0.3f);
  EXPECT_FLOAT_EQ(fx.values[kDlyLFb], 0.3f);
  EXPECT_FLOAT_EQ(fx.values[kDlyRFb], 0.9f);
  EXPECT_TRUE(editsOf(kDlyRFb).empty());
}

// In note mode the time and range settings are not in use, so a click on their controls must be
// undone on the surface. The range goes back to the stored value itself, the time area to the
// square root of it, because the area holds the root of the parameter.
TEST_F(SyncTest, NoteModeSnapsRangeAndTimeBackWithoutWriting) {
  noteMode(kDlyLMode);
  fx.values[kDlyLRange] = 0.5f;
  fx.values[kDlyLTime] = 0.25f;
  surface.values[kDlyLRange] = 1.0f;  // where the click left it
  sync.valueChanged(kDlyLRange, 1.0f);
  EXPECT_FLOAT_EQ(surface.values[kDlyLRange], 0.5f);
  surface.values[kDlyLTime] = 0.9f;
  sync.valueChanged(kDlyLTime, 0.9f);
  EXPECT_FLOAT_EQ(surface.values[kDlyLTime], 0.5f);  // the square root of 0.25
  EXPECT_TRUE(fx.edits.empty());
}

TEST_F(SyncTest, DragAreasWriteSquaresAndTimesInThousandths) {
  sync.valueChanged(kDlyLTime, 0.7f);  // 0.49 exactly representable? floor keeps 0.489 or 0.49
  EXPECT_FLOAT_EQ(fx.values[kDlyLTime], std::floor(0.7f * 0.7f * 1000.0f) / 1000.0f);
  // Rate and tempo are squared like the time: an area at 0.5 writes 0.25. That is already a whole
  // number of thousandths, so these two lines do not show whether rounding applies to them.
  sync.valueChanged(kModLfoRate, 0.5f);
  EXPECT_FLOAT_EQ(fx.values[kModLfoRate], 0.25f);
  sync.valueChanged(kTagTempo, 0.5f);
  EXPECT_FLOAT_EQ(fx.tempo, 0.25f);
}

TEST_F(SyncTest, LinkedTimeDragMovesThePartnerAreaWithTheSameValue) {
  openLinked();
  sync.valueChanged(kDlyRTime, 0.8f);
  const float t = std::floor(0.8f * 0.8f * 1000.0f) / 1000.0f;
  EXPECT_FLOAT_EQ(fx.values[kDlyRTime], t);
  EXPECT_FLOAT_EQ(fx.values[kDlyLTime], t);
  // No idle has run, so a posted notification cannot have moved this area; valueChanged must have
  // set the partner itself. It gets the dragged 0.8, while the parameters get the squared value.
  EXPECT_FLOAT_EQ(surface.values[kDlyLTime], 0.8f);
}

// The area returns to 0.6, the square root of the stored 0.36, and the parameter keeps its value.
TEST_F(SyncTest, LfoRateAreaInNoteModeSnapsBack) {
  noteMode(kModLfoMode);
  fx.values[kModLfoRate] = 0.36f;
  sync.valueChanged(kModLfoRate, 0.9f);
  EXPECT_FLOAT_EQ(surface.values[kModLfoRate], 0.6f);
  EXPECT_FLOAT_EQ(fx.values[kModLfoRate], 0.36f);
}

// The surface starts with zeros, so 0.5 and 0.8 appear only if the mode change refreshes both
// controls. The time is shown as a root again: 0.64 gives 0.8.
TEST_F(SyncTest, ModeChangeShowsRangeAndTimeOfTheSameDelay) {
  fx.values[kDlyRRange] = 0.5f;
  fx.values[kDlyRTime] = 0.64f;
  sync.valueChanged(kDlyRMode, 0.75f);
  EXPECT_FLOAT_EQ(fx.values[kDlyRMode], 0.75f);
  EXPECT_FLOAT_EQ(surface.values[kDlyRRange], 0.5f);
  EXPECT_FLOAT_EQ(surface.values[kDlyRTime], 0.8f);
}

TEST_F(SyncTest, BypassTurnsTheLampOff) {
  sync.valueChanged(kMainBypass, 0.75f);
  EXPECT_FLOAT_EQ(fx.values[kMainBypass], 0.75f);
  // The lamp is the complement of the bypass value: 1 - 0.75 = 0.25.
  EXPECT_FLOAT_EQ(surface.values[kTagLamp], 0.25f);
}

TEST_F(SyncTest, LinkOnCopiesTheNineLeftSettingsInOrderAndOffCopiesNothing) {
  const float left[] = {0.3f, 0.2f, 0.75f, 0.25f, 0.75f, 0.5f, 0.7f, 0.1f, 0.42f};
  const int from[] = {kDlyLFb,    kDlyLFbPan, kDlyLFbInv, kDlyLDlyInv, kDlyLMode,
                      kDlyLRange, kDlyLNum,   kDlyLDen,   kDlyLTime};
  for (int i = 0; i < 9; ++i) fx.values[from[i]] = left[i];
  sync.valueChanged(kTagLink, 0.75f);
  EXPECT_TRUE(sync.linked());
  const int order[] = {kDlyRFb,    kDlyRFbPan, kDlyRFbInv, kDlyRDlyInv, kDlyRMode,
                       kDlyRRange, kDlyRNum,   kDlyRDen,   kDlyRTime};
  // Nine settings with begin, set and end each make 27 entries. Setting i therefore occupies
  // entries 3i to 3i + 2, with its index checked on the middle one, which also pins the order of
  // the copies.
  ASSERT_EQ(fx.edits.size(), 27u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(fx.edits[3 * i].kind, 'b');
    EXPECT_EQ(fx.edits[3 * i + 1].index, order[i]);
    EXPECT_EQ(fx.edits[3 * i + 2].kind, 'e');
  }
  // The left pan was 0.2, so the mirrored right pan is 0.8. The time is copied as a parameter
  // value, with no square or root.
  EXPECT_FLOAT_EQ(fx.values[kDlyRFbPan], 0.8f);
  EXPECT_FLOAT_EQ(fx.values[kDlyRTime], 0.42f);

  fx.edits.clear();
  sync.valueChanged(kTagLink, 0.25f);
  EXPECT_FALSE(sync.linked());
  EXPECT_TRUE(fx.edits.empty());
}

TEST_F(SyncTest, TagsWithoutAParameterWriteNothing) {
  for (int tag : {int(kTagLamp), int(kTagDigit1), int(kTagMeterLeft), int(kTagAbout), 71, 89})
    sync.valueChanged(tag, 1.0f);
  EXPECT_TRUE(fx.edits.empty());
}

// Step buttons --------------------------------------------------------------------

struct TimeStepCase {
  int button;
  float step;
  float before;
  float after;
};

// The step counts thousandths of the parameter: 1 adds 0.001, 10 adds 0.01 and 100 adds 0.1.
// Results are held within 0..1, so 0.95 + 0.1 ends at 1.0 and 0.05 - 0.1 at 0.0.
TEST_F(SyncTest, DelayStepButtonsInTimeModeMoveByTheStepAndStopAtTheEnds) {
  const TimeStepCase cases[] = {
      {kTagLeftDelayUp, 1, 0.5f, 0.501f},    {kTagLeftDelayUp, 10, 0.5f, 0.51f},
      {kTagLeftDelayUp, 100, 0.5f, 0.6f},    {kTagLeftDelayDown, 100, 0.5f, 0.4f},
      {kTagLeftDelayDown, 1, 0.0f, 0.0f},    {kTagLeftDelayUp, 1, 1.0f, 1.0f},
      {kTagLeftDelayDown, 100, 0.05f, 0.0f}, {kTagLeftDelayUp, 100, 0.95f, 1.0f},
  };
  for (const TimeStepCase& c : cases) {
    SCOPED_TRACE(c.before);
    fx.values[kDlyLTime] = c.before;
    surface.steps[c.button] = c.step;
    sync.valueChanged(c.button, 1.0f);
    EXPECT_NEAR(fx.values[kDlyLTime], c.after, 1e-6);
  }
}

// before and after are choice numbers counted from 0, not parameter values; stepCentre turns them
// into the value in the middle of that choice.
struct NoteStepCase {
  int button;
  float step;
  int parameter;
  int choices;
  int before;
  int after;
};

// In note mode the Down button moves the numerator and the Up button the denominator. A step of 1
// goes one choice forward, 10 or 100 one choice back, and both wrap: with 5 choices, 4 goes on to
// 0 and 0 goes back to 4.
TEST_F(SyncTest, NoteStepsGoForwardPlainAndBackWithModifiersAndWrap) {
  noteMode(kDlyRMode);
  noteMode(kModLfoMode);
  const NoteStepCase cases[] = {
      {kTagRightDelayDown, 1, kDlyRNum, 5, 4, 0},   {kTagRightDelayDown, 10, kDlyRNum, 5, 0, 4},
      {kTagRightDelayDown, 100, kDlyRNum, 5, 2, 1}, {kTagRightDelayUp, 1, kDlyRDen, 13, 12, 0},
      {kTagRightDelayUp, 10, kDlyRDen, 13, 0, 12},  {kTagLfoDown, 1, kModLfoNum, 5, 3, 4},
      {kTagLfoUp, 100, kModLfoDen, 13, 7, 6},
  };
  for (const NoteStepCase& c : cases) {
    SCOPED_TRACE(c.parameter * 100 + c.before);
    fx.values[c.parameter] = stepCentre(c.before, c.choices);
    surface.steps[c.button] = c.step;
    sync.valueChanged(c.button, 1.0f);
    EXPECT_FLOAT_EQ(fx.values[c.parameter], stepCentre(c.after, c.choices));
  }
}

// Left Up in note mode takes the left denominator from choice 3 to 4, and the right one must land
// on the same choice although only the left button was clicked.
TEST_F(SyncTest, LinkedNoteStepMovesThePartnerChoice) {
  openLinked();
  noteMode(kDlyLMode);
  fx.values[kDlyLDen] = stepCentre(3, 13);
  sync.valueChanged(kTagLeftDelayUp, 1.0f);
  EXPECT_FLOAT_EQ(fx.values[kDlyRDen], stepCentre(4, 13));
}

// The rate in Hz is 16^p − 1 of the parameter p; the values below are
// log16(rate + 1), worked out apart from the code.
TEST_F(SyncTest, LfoStepsInFrequencyModeMoveAThousandthOfAHertzWithinTheRate) {
  struct Case {
    float before;
    int button;
    float stepSize;  // of the click: not used in frequency mode
    float after;
  };
  const Case cases[] = {
      {0.39624063f, kTagLfoUp, 1, 0.39636083f},        // 2 Hz → 2.001 Hz
      {0.39624063f, kTagLfoUp, 100, 0.39636083f},      // Ctrl changes nothing here
      {0.39624063f, kTagLfoDown, 1, 0.39612040f},      // 2 Hz → 1.999 Hz
      {0.0037673304f, kTagLfoDown, 1, 0.0035888232f},  // 0.0105 Hz stops at 0.01
      {0.0f, kTagLfoDown, 10, 0.0035888232f},          // below the floor comes up to it
      {1.0f, kTagLfoUp, 1, 1.0f},                      // 15 Hz stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " button " << c.button);
    fx.values[kModLfoRate] = c.before;
    surface.steps[c.button] = c.stepSize;
    sync.valueChanged(c.button, 1.0f);
    // Near 2 Hz a thousandth of a hertz moves the parameter by about 0.00012. The tolerance is
    // several hundred times smaller, so a wrong step size cannot pass, while float rounding can.
    EXPECT_NEAR(fx.values[kModLfoRate], c.after, 2e-7);
  }
}

// setParameter ------------------------------------------------------------------

TEST_F(SyncTest, EffectNotificationsReachTheControlsAtTheNextIdleOnly) {
  sync.setParameter(kMainMix, 0.3f);
  EXPECT_FLOAT_EQ(surface.values[kMainMix], 0.0f);  // nothing touched on the caller's thread
  EXPECT_FLOAT_EQ(shownAfterIdle(kMainMix), 0.3f);
}

// The pan is notified with 0.1 but must show 0.6, the value read back from the effect. The time
// and LFO rate areas show roots, 0.25 as 0.5 and 0.81 as 0.9, and the bypass also sets the lamp to
// its complement.
TEST_F(SyncTest, NotificationGroupsShowValueReadBackOrSquareRoot) {
  fx.values[kDlyRFbPan] = 0.6f;
  sync.setParameter(kDlyRFbPan, 0.1f);  // the effect kept 0.6
  sync.setParameter(kDlyLTime, 0.25f);
  sync.setParameter(kModLfoRate, 0.81f);
  sync.setParameter(kMainBypass, 0.75f);
  sync.setParameter(kRvbType, 0.75f);
  EXPECT_FLOAT_EQ(shownAfterIdle(kDlyRFbPan), 0.6f);
  EXPECT_FLOAT_EQ(surface.values[kDlyLTime], 0.5f);
  EXPECT_FLOAT_EQ(surface.values[kModLfoRate], 0.9f);
  EXPECT_FLOAT_EQ(surface.values[kMainBypass], 0.75f);
  EXPECT_FLOAT_EQ(surface.values[kTagLamp], 0.25f);
  EXPECT_FLOAT_EQ(surface.values[kRvbType], 0.75f);
}

// shown lists each call of showValue, so an empty list proves more than unchanged values would.
// The second half checks that notifications arriving while the window is closed are not kept and
// replayed on the next opening.
TEST_F(SyncTest, ParametersWithoutControlsAndClosedWindowsShowNothing) {
  for (int index : {int(kDlyLNum), int(kDlyRDen), int(kModLfoNum), 48, 70, 95})
    sync.setParameter(index, 0.5f);
  sync.showPostedValues();
  EXPECT_TRUE(surface.shown.empty());
  sync.windowClosed();
  sync.setParameter(kMainMix, 0.5f);
  sync.linkOff();
  sync.windowOpened(&surface);
  sync.showPostedValues();
  EXPECT_TRUE(surface.shown.empty());
}

TEST_F(SyncTest, LinkAndTempoNotifications) {
  sync.linkOn();
  EXPECT_TRUE(sync.linked());
  EXPECT_FLOAT_EQ(shownAfterIdle(kTagLink), 1.0f);
  sync.linkOff();
  EXPECT_FALSE(sync.linked());
  EXPECT_FLOAT_EQ(shownAfterIdle(kTagLink), 0.0f);
  sync.updateTempoControl(120.0f);
  // The tempo area covers 30 to 400 bpm, so 120 bpm lies at (120 - 30) / 370 of the range, and the
  // area holds the square root of that. At 400 bpm the fraction is 1.
  EXPECT_FLOAT_EQ(shownAfterIdle(kTagTempo), std::sqrt(90.0f / 370.0f));
  sync.updateTempoControl(400.0f);
  EXPECT_FLOAT_EQ(shownAfterIdle(kTagTempo), 1.0f);
}

// linkOn takes effect even without a window, but the stored state lasts only until the next
// opening, which replaces it with the effect's own answer.
TEST_F(SyncTest, LinkStateWithTheWindowClosedIsKeptForTheNextOpening) {
  sync.windowClosed();
  sync.linkOn();
  EXPECT_TRUE(sync.linked());
  fx.equal = false;
  sync.windowOpened(&surface);  // opening asks the effect again
  EXPECT_FALSE(sync.linked());
}

// Edits and the display source ---------------------------------------------------

TEST_F(SyncTest, EditingTagFollowsBeginAndEnd) {
  sync.controlBeginEdit(kMainIn);
  EXPECT_EQ(sync.editingTag(), kMainIn);
  sync.controlEndEdit(kMainOut);  // another control's end changes nothing
  EXPECT_EQ(sync.editingTag(), kMainIn);
  sync.controlEndEdit(kMainIn);
  EXPECT_EQ(sync.editingTag(), -1);
}

struct SourceCase {
  int x, y;
  int viewUnderPointer;
  int editing;
  int expectedTag;
};

// An edited control decides first, then the control or area under the pointer, and the tempo is
// the fallback. The LFO corner yields the numerator tag because that mode is set to note, whereas
// the delay corners yield their time parameters.
TEST_F(SyncTest, DisplaySourceByPointerOrEditedControl) {
  fx.values[kModLfoMode] = 0.75f;  // note: the LFO case asks for the note fraction
  const SourceCase cases[] = {
      {500, 150, -1, -1, kTagTempo},          // background
      {720, 40, kMainMix, -1, kMainMix},      // over a knob
      {830, 50, kMainBypass, -1, kTagTempo},  // over a button
      {302, 81, -1, -1, kModLfoNum},          // LFO area corner, inclusive
      {150, 74, -1, -1, kDlyLTime},           // left-delay area corner
      {88, 137, -1, -1, kDlyRTime},           // right-delay area corner
      {10, 10, -1, kFltCutoff, kFltCutoff},   // edited knob wins over the pointer
      {10, 10, -1, kTagTempo, kTagTempo},    {10, 10, -1, kDlyRTime, kDlyRTime},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.expectedTag);
    surface.viewUnderPointer = c.viewUnderPointer;
    if (c.editing >= 0) sync.controlBeginEdit(c.editing);
    // Clearing here makes the last recorded tag belong to this case. The begin and end around the
    // idle keep one row's edit from deciding the next row's source.
    fx.displayTags.clear();
    sync.idle(100, c.x, c.y);
    if (c.editing >= 0) sync.controlEndEdit(c.editing);
    ASSERT_FALSE(fx.displayTags.empty());
    EXPECT_EQ(fx.displayTags.back(), c.expectedTag);
  }
}

// The first idle shows 3248 with no edit active. Then the bypass button, which has nothing to
// display, is edited and the effect's cells change; the display must neither ask for them nor show
// them.
TEST_F(SyncTest, EditOfAControlWithoutADisplayKeepsTheLastCells) {
  fx.display = {3248, 3, 0, 0, 0, 0};
  sync.idle(10, 500, 150);
  sync.controlBeginEdit(kMainBypass);
  fx.display = {1111, 0, 0, 0, 0, 0};
  fx.displayTags.clear();
  sync.idle(20, 500, 150);
  EXPECT_TRUE(fx.displayTags.empty());
  EXPECT_FLOAT_EQ(surface.values[kTagDigit1], 4.0f / 12.0f);  // still 3 of 3248
}

// Display forms -------------------------------------------------------------------

struct FormCase {
  DisplayCellValues cells;
  int digits[4];
  int point;  // lit point after digit n, 0 none
  int colon;
};

// A signed number gives its first place to the sign and loses its last figure, and the point moves
// one place right: -1250 with point 2 shows as minus, 1, 2, 5 with the point after digit 3. A note
// puts the numerator first, then a blank, then the denominator in the last two places, with a
// blank in front of a single figure.
TEST(ValueDisplay, NumberAndNoteForms) {
  const FormCase cases[] = {
      {{-1250, 2, 1, 0, 0, 0}, {kMinusDigit, 2, 3, 6}, 3, 0},  // -12.5
      {{3248, 3, 0, 0, 0, 0}, {4, 3, 5, 9}, 3, 0},             // 324.8
      {{1250, 2, 1, 0, 0, 0}, {kPlusDigit, 2, 3, 6}, 3, 0},
      {{-8000, 1, 1, 0, 0, 0}, {kMinusDigit, 9, 1, 1}, 2, 0},  // -8.000 as -8.00
      {{7030, 0, 0, 2, 0, 0}, {8, 1, 4, 1}, 0, 2},             // 70:30
      {{100, 0, 0, 1, 0, 0}, {1, 2, 1, 1}, 0, 1},              // 0:100
      {{0, 0, 0, 0, 3, 16}, {4, kBlankDigit, 2, 7}, 0, 2},     // note 3/16
      {{0, 0, 0, 0, 1, 32}, {2, kBlankDigit, 4, 3}, 0, 2},     // note 1/32
      {{0, 0, 0, 0, 5, 8}, {6, kBlankDigit, kBlankDigit, 9}, 0, 2},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.cells.value * 100 + c.cells.numerator);
    const DisplayFrames f = displayFrames(c.cells, true);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(f.digit[d], c.digits[d]) << "digit " << d + 1;
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(f.point[s], c.point == s + 1) << "point " << s + 1;
      EXPECT_EQ(f.colon[s], c.colon == s + 1) << "colon " << s + 1;
    }
  }
}

// Hiding serves the blinking of a note that is out of range, so it removes the digits and the
// colon of the note form; a plain number ignores the flag.
TEST(ValueDisplay, HiddenNoteFormIsBlankButNumbersStay) {
  const DisplayFrames note = displayFrames({0, 0, 0, 0, 3, 16}, false);
  for (int d : note.digit) EXPECT_EQ(d, kBlankDigit);
  EXPECT_FALSE(note.colon[1]);
  EXPECT_EQ(displayFrames({3248, 3, 0, 0, 0, 0}, false).digit[0], 4);
}

TEST_F(SyncTest, OutOfRangeNoteDelayBlinksAtMostEvery251Ms) {
  noteMode(kDlyLMode);
  fx.display = {0, 0, 0, 0, 3, 16};
  fx.outOfRangePart = EffectServices::kSyncLeftDelayPart;
  std::vector<bool> phases;
  for (uint32_t now = 0; now <= 1000; now += 50) {
    sync.idle(now, 100, 40);
    phases.push_back(sync.displayVisible());
  }
  // Toggles after more than 250 ms: at 300, 600 and 900.
  const std::vector<bool> expected = {true,  true,  true,  true,  true,  true,  false,
                                      false, false, false, false, false, true,  true,
                                      true,  true,  true,  true,  false, false, false};
  EXPECT_EQ(phases, expected);
  fx.outOfRangePart = 0;
  // The last toggle, at 900 ms, left the display hidden. This idle comes only 150 ms later, so
  // visibility must return at once when the note is in range again, without waiting for the next
  // toggle.
  sync.idle(1050, 100, 40);
  EXPECT_TRUE(sync.displayVisible());
}

// Meters and lamp -------------------------------------------------------------------

TEST_F(SyncTest, MetersShowPeaksInDecibelsAndFallOverHalfASecond) {
  fx.meters[0] = 1.0f;
  fx.meters[1] = EditorSync::kMeterFloor;
  sync.idle(0, 500, 150);
  EXPECT_FLOAT_EQ(surface.values[kTagMeterLeft], 1.0f);
  EXPECT_FLOAT_EQ(surface.values[kTagMeterRight], 0.0f);
  sync.idle(250, 500, 150);  // no signal: half the range in 250 ms
  // The level falls by the whole range in 500 ms, so 250 ms after a full-scale peak it stands at
  // 0.5.
  EXPECT_NEAR(surface.values[kTagMeterLeft], 0.5f, 1e-6);
  fx.meters[0] = std::pow(10.0f, -6.0f / 20.0f);  // -6 dB holds above the fallen level
  sync.idle(300, 500, 150);
  // By 300 ms the old peak has fallen to 0.4, so the new one at 0.75 takes over. A fall of 6 dB
  // costs a quarter of the range, which puts the whole meter at 24 dB.
  EXPECT_NEAR(surface.values[kTagMeterLeft], 0.75f, 1e-5);
  sync.idle(800, 500, 150);
  EXPECT_FLOAT_EQ(surface.values[kTagMeterLeft], 0.0f);
}

// Idle shows the lamp either fully lit or fully dark: a bypass of 0.75 gives 0.0 here, not the
// 0.25 that valueChanged writes.
TEST_F(SyncTest, LampIsLitUnlessBypassed) {
  sync.idle(0, 0, 0);
  EXPECT_FLOAT_EQ(surface.values[kTagLamp], 1.0f);
  fx.values[kMainBypass] = 0.75f;
  sync.idle(10, 0, 0);
  EXPECT_FLOAT_EQ(surface.values[kTagLamp], 0.0f);
}

}  // namespace
}  // namespace tyx::test
