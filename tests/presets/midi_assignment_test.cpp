// MIDI controller assignment: the default map, control changes on any channel,
// assignment through parameters 48..95, learn, unlearn and the controller names.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effect/tyx.h"
#include "presets/preset_test_support.h"

namespace tyx::test {
namespace {

// The answer of both lookups when there is no match: a parameter without a controller, a
// controller nothing listens to, or an index out of range.
constexpr VstInt32 kNone = tyx::kNone;

// Assignment values divide 0..1 into 129 steps: 0 to 127 for the controllers and 128 for none. The
// half puts the value mid-step, away from rounding at the edges: controller 20 is 20.5 / 129, and
// multiplying by 129 gives 20.5, which truncates to 20. Writing the formula out here checks the
// effect's own encoder against a second source.
float encoded(int controller) {
  return (controller + 0.5f) / 129.0f;
}

// Starts each test with a reset host and an effect resumed at 44100, still holding the default map
// that many tests rely on. The settings home is declared before the effect, so it outlives it.
class MidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetHost();
    fx = makeTyx();
    resumeAt(*fx, 44100.0f);
  }
  // Also expects the effect to return 1, even for lists in which it finds nothing to act on.
  void send(MidiList& midi) { EXPECT_EQ(fx->processEvents(midi.events()), 1); }
  void controlChange(int channel, int controller, int value) {
    MidiList midi;
    midi.controlChange(channel, controller, value);
    send(midi);
  }

  ScopedConfigHome settingsHome;
  std::unique_ptr<Tyx> fx;
};

TEST_F(MidiTest, DefaultMap) {
  const int expected[48] = {20, 22, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31,  41,  44,  45,  46,
                            47, 48, 49, 50, 51, 52, 53, 54, 56, 57, 58, 59,  60,  61,  62,  63,
                            75, 76, 77, 78, 79, 85, 86, 87, 88, 89, 90, 102, 103, 104, 105, 106};
  // Checks the map in both directions and the assignment parameter too, because all three must
  // agree on the same pair.
  for (int p = 0; p < 48; ++p) {
    EXPECT_EQ(fx->getControllerOfParameter(p), expected[p]) << p;
    EXPECT_EQ(fx->getParameterOfController(expected[p]), p) << p;
    EXPECT_EQ(fx->getParameter(kControllerParamBase + p), encoded(expected[p])) << p;
  }
  EXPECT_EQ(fx->getParameterOfController(0), kNone);
  EXPECT_EQ(fx->getParameterOfController(127), kNone);
  // Parameter indices end at 47 and controllers at 127; the first value beyond each end, and -1,
  // must be answered and not looked up.
  EXPECT_EQ(fx->getControllerOfParameter(48), kNone);
  EXPECT_EQ(fx->getControllerOfParameter(-1), kNone);
  EXPECT_EQ(fx->getParameterOfController(128), kNone);
}

// The channel counts from 1 to 16, and mix is the data byte divided by 127, so 64 gives about
// 0.504 and 127 exactly 1.
struct CcCase {
  int channel;
  int value;
  float mix;
};

class MainMixByController : public MidiTest, public ::testing::WithParamInterface<CcCase> {};

TEST_P(MainMixByController, FollowsControlChange21) {
  // Starts from a value that none of the cases produces, so an ignored message would show, even in
  // the cases that expect 0.
  fx->setParameter(kMainMix, 0.3f);
  controlChange(GetParam().channel, 21, GetParam().value);
  EXPECT_EQ(fx->getParameter(kMainMix), GetParam().mix);
  // A MIDI change is an ordinary edit: it lands in the current preset.
  EXPECT_EQ(fx->presetStore()[0].values[kMainMix], GetParam().mix);
}

// The first and last channel stand for all sixteen, since the effect listens on every one.
INSTANTIATE_TEST_SUITE_P(Channels, MainMixByController,
                         ::testing::Values(CcCase{1, 0, 0.0f}, CcCase{1, 64, 64.0f / 127.0f},
                                           CcCase{1, 127, 1.0f}, CcCase{16, 0, 0.0f},
                                           CcCase{16, 64, 64.0f / 127.0f}, CcCase{16, 127, 1.0f}));

TEST_F(MidiTest, DataByteAbove127CountsAsZero) {
  fx->setParameter(kMainMix, 0.3f);
  // As a signed byte 200 is 200 - 256 = -56, which is limited to 0 and not scaled to a negative
  // mix.
  controlChange(1, 21, 200);  // read as a signed byte, below zero
  EXPECT_EQ(fx->getParameter(kMainMix), 0.0f);
}

TEST_F(MidiTest, OtherMessagesAreIgnored) {
  fx->setParameter(kMainMix, 0.3f);
  MidiList midi;
  // Each message carries 21 or a number without a listener, so reading the data bytes without
  // checking the status byte would move the mix.
  midi.add(0x90, 21, 100)   // note-on with the controller's number
      .add(0xF8, 21, 100)   // clock
      .add(0xE0, 21, 100)   // pitch bend
      .add(0xB0, 150, 100)  // no such controller
      .add(0xB0, 5, 100);   // a controller nothing listens to
  send(midi);
  EXPECT_EQ(fx->getParameter(kMainMix), 0.3f);
}

TEST_F(MidiTest, EventsInListOrder) {
  MidiList midi;
  // Controller 21 arrives twice, as 10 and then 100; the later event must win, which gives 100 /
  // 127.
  midi.controlChange(1, 21, 10).controlChange(2, 21, 100).controlChange(3, 23, 127);
  send(midi);
  EXPECT_EQ(fx->getParameter(kMainMix), 100.0f / 127.0f);
  EXPECT_EQ(fx->getParameter(kDlyLFb), 1.0f);
}

TEST_F(MidiTest, NonMidiEventsAreSkipped) {
  fx->setParameter(kMainMix, 0.3f);
  MidiList midi;
  midi.controlChange(1, 21, 127);
  VstEvents* list = midi.events();
  // The bytes remain those of a control change that would set the mix to 1, so only the event type
  // can make the effect skip it.
  list->events[0]->type = kVstSysExType;
  send(midi);
  EXPECT_EQ(fx->getParameter(kMainMix), 0.3f);
}

TEST_F(MidiTest, AssignmentValueOfOneMeansNoController) {
  fx->setParameter(kControllerParamBase + kDlyLFb, 1.0f);
  EXPECT_EQ(fx->getControllerOfParameter(kDlyLFb), kNone);
  EXPECT_EQ(fx->getParameterOfController(23), kNone);
  // A value set from outside reads back as it was written, here 1.0, not as the mid-step 128.5 /
  // 129 that learn and unlearn store.
  EXPECT_EQ(fx->getParameter(kControllerParamBase + kDlyLFb), 1.0f);
}

// Setting an assignment parameter rewires the controller at once: the next message from controller
// 7 already drives the new target.
TEST_F(MidiTest, AssignmentValueSelectsAController) {
  fx->setParameter(kControllerParamBase + kDlyLFb, encoded(7));
  EXPECT_EQ(fx->getControllerOfParameter(kDlyLFb), 7);
  controlChange(5, 7, 127);
  EXPECT_EQ(fx->getParameter(kDlyLFb), 1.0f);
  EXPECT_EQ(fx->getParameter(kControllerParamBase + kDlyLFb), encoded(7));
}

// The raw value is limited before it is decoded: below the range ends at controller 0, above it at
// no controller, and NaN at 0. NaN comes after a value that decodes to none, so its result cannot
// be left over from the step before.
TEST_F(MidiTest, AssignmentValuesOutsideTheRangeDecodeSafely) {
  fx->setParameter(kControllerParamBase + kMainIn, -0.5f);
  EXPECT_EQ(fx->getControllerOfParameter(kMainIn), 0);
  fx->setParameter(kControllerParamBase + kMainIn, 7.0f);
  EXPECT_EQ(fx->getControllerOfParameter(kMainIn), kNone);
  fx->setParameter(kControllerParamBase + kMainIn, std::nanf(""));
  EXPECT_EQ(fx->getControllerOfParameter(kMainIn), 0);
}

TEST_F(MidiTest, EncodingRoundTrips) {
  for (int c = 0; c < 128; ++c)
    EXPECT_EQ(CPresetSystemEffect::decodeController(CPresetSystemEffect::encodeController(c)), c);
  EXPECT_EQ(CPresetSystemEffect::decodeController(CPresetSystemEffect::encodeController(128)),
            kNone);
  // The step edge itself belongs to the upper step: 128 / 129 already means none, while 127.99 /
  // 129 still truncates to controller 127.
  EXPECT_EQ(CPresetSystemEffect::decodeController(128.0f / 129.0f), kNone);
  EXPECT_EQ(CPresetSystemEffect::decodeController(127.99f / 129.0f), 127);
}

// Learning needs two things in order: a parameter edit to name the target, then a control change
// to name the controller. The message that completes it also sets the value. A controller that is
// already taken moves to the new parameter, and its former owner is left without one, with the
// mid-step value for none.
TEST_F(MidiTest, LearnAssignsTheNextControllerAndAppliesItsValue) {
  fx->setParameter(kControllerParamBase + kDlyRFb, encoded(1));  // controller 1 is taken
  fx->startLearn();
  EXPECT_TRUE(fx->isLearning());
  fx->setParameter(kFltCutoff, 0.2f);  // the editor moves the cutoff
  controlChange(3, 1, 100);
  EXPECT_FALSE(fx->isLearning());
  EXPECT_EQ(fx->getControllerOfParameter(kFltCutoff), 1);
  EXPECT_EQ(fx->getParameterOfController(1), kFltCutoff);
  EXPECT_EQ(fx->getParameter(kFltCutoff), 100.0f / 127.0f);
  EXPECT_EQ(fx->getParameter(kControllerParamBase + kFltCutoff), encoded(1));
  EXPECT_EQ(fx->getControllerOfParameter(kDlyRFb), kNone);
  EXPECT_EQ(fx->getParameter(kControllerParamBase + kDlyRFb), encoded(128));
  // Learnt for good: later messages keep driving the cutoff.
  controlChange(1, 1, 0);
  EXPECT_EQ(fx->getParameter(kFltCutoff), 0.0f);
}

TEST_F(MidiTest, LearnTakesTheLastParameterMoved) {
  fx->startLearn();
  fx->setParameter(kFltCutoff, 0.2f);
  fx->setParameter(kRvbAmt, 0.4f);
  controlChange(1, 2, 64);
  EXPECT_EQ(fx->getControllerOfParameter(kRvbAmt), 2);
  // The cutoff was moved first but keeps its default controller, 46, because a later edit replaces
  // the target.
  EXPECT_EQ(fx->getControllerOfParameter(kFltCutoff), 46);
}

// With no parameter moved yet there is nothing to assign, so the message is not consumed and
// learning stays active.
TEST_F(MidiTest, LearnWaitsForAParameter) {
  fx->startLearn();
  controlChange(1, 2, 64);
  EXPECT_TRUE(fx->isLearning());
  EXPECT_EQ(fx->getParameterOfController(2), kNone);
}

// MIDI reserves controllers 120 to 127 for channel mode messages such as all notes off. Learning
// passes over them and keeps waiting with the same target, so 119 is the highest controller it
// accepts.
TEST_F(MidiTest, ChannelModeControllersCannotBeLearnt) {
  fx->startLearn();
  fx->setParameter(kFltCutoff, 0.2f);
  controlChange(1, 120, 64);
  controlChange(1, 127, 64);
  EXPECT_TRUE(fx->isLearning());
  EXPECT_EQ(fx->getControllerOfParameter(kFltCutoff), 46);
  controlChange(1, 119, 64);
  EXPECT_FALSE(fx->isLearning());
  EXPECT_EQ(fx->getControllerOfParameter(kFltCutoff), 119);
}

// The limit applies to learning alone; an assignment value may still name a channel mode
// controller.
TEST_F(MidiTest, ChannelModeControllerStillWorksThroughAnAssignmentValue) {
  fx->setParameter(kControllerParamBase + kMainMix, encoded(121));
  controlChange(1, 121, 127);
  EXPECT_EQ(fx->getParameter(kMainMix), 1.0f);
}

TEST_F(MidiTest, UnlearnRemovesOneAssignmentAndEnds) {
  fx->startUnlearn();
  EXPECT_TRUE(fx->isUnlearning());
  // While unlearning, the edit picks the parameter to clear. Its value still takes effect, which
  // is why the parameter reads 0.4 further down.
  fx->setParameter(kMainOut, 0.4f);
  EXPECT_FALSE(fx->isUnlearning());
  EXPECT_EQ(fx->getControllerOfParameter(kMainOut), kNone);
  EXPECT_EQ(fx->getParameter(kControllerParamBase + kMainOut), encoded(128));
  EXPECT_EQ(fx->getControllerOfParameter(kMainIn), 20);
  // Its old controller moves nothing any more.
  controlChange(1, 22, 127);
  EXPECT_EQ(fx->getParameter(kMainOut), 0.4f);
  // The next edit is an ordinary one again.
  fx->setParameter(kMainIn, 0.45f);
  EXPECT_EQ(fx->getControllerOfParameter(kMainIn), 20);
}

TEST_F(MidiTest, UnlearnOfAParameterWithoutControllerOnlyEnds) {
  // Takes the controller away first, so the edit below has nothing to remove but must still end
  // unlearning and leave the other assignments alone.
  fx->setParameter(kControllerParamBase + kMainOut, 1.0f);
  fx->startUnlearn();
  fx->setParameter(kMainOut, 0.4f);
  EXPECT_FALSE(fx->isUnlearning());
  EXPECT_EQ(fx->getControllerOfParameter(kMainIn), 20);
}

TEST_F(MidiTest, ExplicitAssignAndUnassign) {
  fx->assignController(kRvbAmt, 12);
  EXPECT_EQ(fx->getControllerOfParameter(kRvbAmt), 12);
  EXPECT_EQ(fx->getParameterOfController(12), kRvbAmt);
  fx->unassignController(12);
  EXPECT_EQ(fx->getControllerOfParameter(kRvbAmt), kNone);
  EXPECT_EQ(fx->getParameterOfController(12), kNone);
  fx->unassignParameter(kMainIn);
  EXPECT_EQ(fx->getParameterOfController(20), kNone);
  // Controller 12 was freed above, so finding it still free at the end shows that the call with
  // parameter 48 was ignored too.
  fx->assignController(kRvbAmt, 128);  // out of range: nothing happens
  fx->assignController(48, 12);
  EXPECT_EQ(fx->getParameterOfController(12), kNone);
}

TEST_F(MidiTest, CanDoAnswersForMidiInputOnly) {
  // Held in arrays because canDo takes a pointer to non-const characters, to which a string
  // literal cannot be bound.
  char receive[] = "receiveVstMidiEvent";
  char events[] = "receiveVstEvents";
  char send[] = "sendVstMidiEvent";
  EXPECT_EQ(fx->canDo(receive), 1);
  EXPECT_EQ(fx->canDo(events), 0);
  EXPECT_EQ(fx->canDo(send), 0);
  // The positive answer depends on the host: once it says it cannot send MIDI, the effect stops
  // offering to receive it.
  host().canSendMidi = false;
  EXPECT_EQ(fx->canDo(receive), 0);
}

TEST_F(MidiTest, ResumeAsksForMidi) {
  // Counts from here, because the effect was already resumed in the fixture's set-up.
  const int before = host().wantMidiCalls;
  fx->resume();
  EXPECT_EQ(host().wantMidiCalls, before + 1);
}

// Sends the list the way a host does, through the opcode dispatcher, whose result must be the 1
// that processEvents returns.
TEST_F(MidiTest, ThroughTheDispatcher) {
  MidiList midi;
  midi.controlChange(1, 21, 127);
  EXPECT_EQ(dispatch(fx->getAeffect(), effProcessEvents, 0, 0, midi.events()), 1);
  EXPECT_EQ(fx->getParameter(kMainMix), 1.0f);
}

// The learn and unlearn callbacks, with an editor half that records them.
class LearnCallbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    resetHost();
    panel = new RecordingPanel(&effect);
    effect.attachEditor(panel);
  }
  ScopedConfigHome settingsHome;
  RecordingEffect effect;
  RecordingPanel* panel = nullptr;
};

TEST_F(LearnCallbacks, LearnedMessageEndsLearnInTheEditor) {
  effect.startLearn();
  effect.setParameter(kMainMix, 0.2f);
  MidiList midi;
  midi.controlChange(1, 9, 5);
  effect.processEvents(midi.events());
  // Exactly one call: the assignment made on the way must not announce the end a second time.
  EXPECT_EQ(panel->learnEndedCalls, 1);
  EXPECT_FALSE(effect.isLearning());
  EXPECT_EQ(effect.getControllerOfParameter(kMainMix), 9);
}

// Ending by hand takes the same path to the editor as ending by a message or an edit, and each
// mode reports only to its own counter.
TEST_F(LearnCallbacks, EndingByHandTellsTheEditorToo) {
  effect.startLearn();
  effect.endLearn();
  effect.startUnlearn();
  effect.endUnlearn();
  EXPECT_EQ(panel->learnEndedCalls, 1);
  EXPECT_EQ(panel->unlearnEndedCalls, 1);
}

TEST_F(LearnCallbacks, UnlearnEndsInTheEditor) {
  effect.startUnlearn();
  effect.setParameter(kMainMix, 0.2f);
  EXPECT_EQ(panel->unlearnEndedCalls, 1);
  EXPECT_EQ(effect.getControllerOfParameter(kMainMix), kNone);
}

// No editor is attached here, so ending either mode has to skip the callback and still clear its
// flag.
TEST(LearnWithoutEditor, EndsQuietly) {
  ScopedConfigHome settingsHome;
  resetHost();
  RecordingEffect effect;
  effect.startLearn();
  effect.endLearn();
  effect.startUnlearn();
  effect.endUnlearn();
  EXPECT_FALSE(effect.isLearning());
  EXPECT_FALSE(effect.isUnlearning());
}

// Pairs an entry of the controller name table with the text it must give.
struct NameCase {
  int entry;
  const char* text;
};

class ControllerNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ControllerNames, EntryAtItsCentreValue) {
  // Starts with old text, so a call that writes nothing fails the comparison.
  char text[32] = "stale";
  // The name table has 130 entries, so the value is divided by 130 here, not by the 129 of the
  // assignment steps. Entry 7 is 7.5 / 130, the middle of its step.
  tyx::controllerName((GetParam().entry + 0.5f) / 130.0f, text);
  EXPECT_STREQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ControllerNames,
                         ::testing::Values(NameCase{0, "bank sel MSB"}, NameCase{1, "modulation"},
                                           NameCase{3, "control 3"}, NameCase{7, "main volume"},
                                           NameCase{11, "expression"}, NameCase{33, "modul. LSB"},
                                           NameCase{43, "express. LSB"}, NameCase{64, "sustain"},
                                           NameCase{65, "porta on/off"}, NameCase{84, "porta ctrl"},
                                           NameCase{91, "ext FX"}, NameCase{101, "RPN MSB"},
                                           NameCase{102, "control 102"},
                                           NameCase{119, "control 119"},
                                           NameCase{120, "all snd off"},
                                           NameCase{127, "poly mode on"},
                                           NameCase{128, "not assigned"}, NameCase{129, ""}));

// Without a limit, 1.0 would scale to 130, one past entry 129, and a negative value would fall
// before the table. NaN cannot be ordered against either end, so it needs a defined result of its
// own: entry 0, like a negative value.
TEST(ControllerNamesEdges, ValuesOutsideTheRangeStayInTheTable) {
  char text[32];
  tyx::controllerName(1.0f, text);
  EXPECT_STREQ(text, "");
  tyx::controllerName(5.0f, text);
  EXPECT_STREQ(text, "");
  tyx::controllerName(-0.2f, text);
  EXPECT_STREQ(text, "bank sel MSB");
  tyx::controllerName(std::nanf(""), text);
  EXPECT_STREQ(text, "bank sel MSB");
}

}  // namespace
}  // namespace tyx::test
