// The preset store: applying a preset, edits landing in the current preset,
// the name rule and the host's program-name calls.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effect/tyx.h"
#include "presets/factory_presets.h"
#include "presets/preset_test_support.h"

namespace tyx::test {
namespace {

// Checks that the preset records and the engine stay in step. ProgramStoreTest drives a whole
// effect through selectPreset, setParameter and the rename calls, then reads the result back
// through presetStore, getParameter and the host's name getters. PresetApplication uses the effect
// half alone, whose recording setter shows the order of the calls and the loading flag. Edits and
// renames go to whichever preset is current, so the tests select first and change afterwards.
constexpr char kThirtyCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
constexpr char kFirstTwentyFour[] = "ABCDEFGHIJKLMNOPQRSTUVWX";

class ProgramStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetHost();
    fx = makeTyx();
  }
  // The buffer starts full of 'x', so the terminating zero can only come from getProgramName; a
  // zeroed buffer would hide a missing one.
  std::string currentName() {
    char text[64];
    std::memset(text, 'x', sizeof text);
    fx->getProgramName(text);
    return text;
  }
  // setProgramName takes a writable char pointer, so the literal is copied into a string that
  // lives until the call returns.
  void hostRename(const char* name) {
    std::string copy(name);
    fx->setProgramName(copy.data());
  }

  // Declared before fx, so it is in place before SetUp builds the effect and is destroyed only
  // after the effect is gone.
  ScopedConfigHome settingsHome;
  std::unique_ptr<Tyx> fx;
};

TEST_F(ProgramStoreTest, NewInstanceIsOnDefault) {
  EXPECT_EQ(fx->getCurrentPreset(), 0);
  EXPECT_EQ(fx->getProgram(), 0);
  EXPECT_EQ(currentName(), "Default");
  EXPECT_EQ(fx->getParameter(kVcoOn), 1.0f);
  EXPECT_EQ(fx->getParameter(kMainMix), 0.5f);
}

TEST_F(ProgramStoreTest, SelectingAPresetAppliesItsValues) {
  fx->selectPreset(5);
  EXPECT_EQ(fx->getCurrentPreset(), 5);
  EXPECT_EQ(currentName(), "1 4 Single LP");
  const CPresetSystemEffect::PresetRecord& record = fx->presetStore()[5];
  // Only a sample is compared, and it holds no delay time or range, because in note mode the
  // engine may replace those with values of its own.
  for (int i : {kMainIn, kMainMix, kDlyLFb, kFltCutoff, kFltOn, kDlyLMode, kDlyLDen, kRvbAmt})
    EXPECT_EQ(fx->getParameter(i), record.values[i]) << i;
}

TEST_F(ProgramStoreTest, ApplyingAPresetLeavesItsRecordAsItWas) {
  // Note-mode presets make the engine rewrite its own time and range values;
  // none of that may flow back into the store.
  for (int index : {1, 5, 22, 40}) {
    // A copy, not a reference, so it keeps the old bytes while the store may change. memcmp then
    // covers the name as well as the values, and it is stricter than comparing floats: 0 and -0
    // would differ.
    const CPresetSystemEffect::PresetRecord before = fx->presetStore()[index];
    fx->selectPreset(index);
    EXPECT_EQ(0, std::memcmp(&before, &fx->presetStore()[index], sizeof before)) << index;
  }
}

TEST_F(ProgramStoreTest, EditsLandInTheCurrentPresetAndSurviveSwitching) {
  fx->selectPreset(5);
  fx->setParameter(kMainOut, 0.7f);
  EXPECT_EQ(fx->presetStore()[5].values[kMainOut], 0.7f);
  // Leaving preset 5 puts another value into the engine. The inequality below proves that, so the
  // 0.7 read after the return must come from the record and not from what the engine still held.
  fx->selectPreset(4);
  EXPECT_EQ(fx->getParameter(kMainOut), fx->presetStore()[4].values[kMainOut]);
  EXPECT_NE(fx->getParameter(kMainOut), 0.7f);
  fx->selectPreset(5);
  EXPECT_EQ(fx->getParameter(kMainOut), 0.7f);
}

TEST_F(ProgramStoreTest, EditsOfOtherPresetsStayUntouched) {
  const CPresetSystemEffect::PresetRecord before = fx->presetStore()[4];
  fx->selectPreset(5);
  fx->setParameter(kMainOut, 0.7f);
  EXPECT_EQ(0, std::memcmp(&before, &fx->presetStore()[4], sizeof before));
}

TEST_F(ProgramStoreTest, SelectingAsksTheHostToRefresh) {
  const int before = host().updateDisplayCalls;
  fx->selectPreset(9);
  EXPECT_GT(host().updateDisplayCalls, before);
}

// The host's program number is separate from the current preset: setting program 0 must not jump
// back to preset 0, and getProgram answers 0 even while preset 12 plays.
TEST_F(ProgramStoreTest, HostProgramStaysZero) {
  fx->selectPreset(12);
  fx->setProgram(0);
  EXPECT_EQ(fx->getCurrentPreset(), 12);
  EXPECT_EQ(fx->getProgram(), 0);
}

// The cut name is read in three ways: by the current-name getter, by the indexed getter and
// straight from the record's 24 bytes.
TEST_F(ProgramStoreTest, ThirtyCharacterNameKeepsTwentyFour) {
  hostRename(kThirtyCharacters);
  EXPECT_EQ(currentName(), kFirstTwentyFour);
  EXPECT_EQ(programName(*fx, 0), kFirstTwentyFour);
  EXPECT_EQ(0, std::memcmp(fx->presetStore()[0].name, kFirstTwentyFour, 24));
}

TEST_F(ProgramStoreTest, ShorterNameClearsTheRestOfTheField) {
  hostRename(kThirtyCharacters);
  // The long name goes in first, so bytes 3 to 23 held 'D' to 'X'. Copying just "Dub" and its
  // terminator would leave 'E' onwards in the field, and those bytes would be seen by any bytewise
  // comparison of records.
  hostRename("Dub");
  const char* name = fx->presetStore()[0].name;
  EXPECT_EQ(std::string(name), "Dub");
  for (int i = 3; i < 24; ++i) EXPECT_EQ(name[i], 0) << i;
}

// Preset 0 starts as "Default", so writing a lone terminator would leave "efault" behind it; the
// loop looks at the whole field.
TEST_F(ProgramStoreTest, EmptyNameIsTwentyFourZeros) {
  hostRename("");
  for (int i = 0; i < 24; ++i) EXPECT_EQ(fx->presetStore()[0].name[i], 0) << i;
  EXPECT_EQ(currentName(), "");
}

// The neighbours on both sides are checked, so a write to a wrong index or past the end of the
// record shows.
TEST_F(ProgramStoreTest, RenameGoesToTheCurrentPresetOnly) {
  fx->selectPreset(33);
  hostRename("Borneo");
  EXPECT_EQ(programName(*fx, 33), "Borneo");
  EXPECT_EQ(programName(*fx, 32), "Hollow");
  EXPECT_EQ(programName(*fx, 34), "South Pole");
}

TEST_F(ProgramStoreTest, EditorRenameStoresAndRefreshes) {
  fx->selectPreset(2);
  const int before = host().updateDisplayCalls;
  fx->renameCurrentPreset("Low Quarter");
  EXPECT_EQ(programName(*fx, 2), "Low Quarter");
  EXPECT_EQ(host().updateDisplayCalls, before + 1);
  // A null name leaves the stored one alone but still asks the host to refresh, hence the second
  // count.
  fx->renameCurrentPreset(nullptr);
  EXPECT_EQ(programName(*fx, 2), "Low Quarter");
  EXPECT_EQ(host().updateDisplayCalls, before + 2);
}

TEST_F(ProgramStoreTest, IndexedNames) {
  EXPECT_EQ(programName(*fx, 0), "Default");
  EXPECT_EQ(programName(*fx, 60), "Piano Case");
  EXPECT_EQ(programName(*fx, 12), "3 16 Feedback ");
  // The trailing blank belongs to the name: 13 visible places plus the blank make 14, so no reader
  // may trim it.
  EXPECT_EQ(programName(*fx, 12).size(), 14u);
  char text[64] = "untouched";
  // Valid indices run from 0 to 60, so 61 is the first one past the end. A refused index must
  // leave the caller's buffer as it was.
  EXPECT_FALSE(fx->getProgramNameIndexed(0, 61, text));
  EXPECT_FALSE(fx->getProgramNameIndexed(0, -1, text));
  EXPECT_STREQ(text, "untouched");
  EXPECT_TRUE(fx->getProgramNameIndexed(7, 1, text));  // the category does not matter
  EXPECT_STREQ(text, "1 4 Feedback");
}

// A name of 24 characters fills the whole field and leaves no room for a zero in the record, so
// the getter has to write one at text[24].
TEST_F(ProgramStoreTest, FullLengthNameIsTerminatedByTheReader) {
  fx->renameCurrentPreset(kFirstTwentyFour);
  char text[64];
  std::memset(text, 'x', sizeof text);
  ASSERT_TRUE(fx->getProgramNameIndexed(0, 0, text));
  EXPECT_EQ(text[24], 0);
  EXPECT_EQ(std::string(text), kFirstTwentyFour);
}

// The effect half alone: what its setter receives while a preset is applied.
class PresetApplication : public ::testing::Test {
 protected:
  void SetUp() override { resetHost(); }
  ScopedConfigHome settingsHome;
  RecordingEffect effect;
};

// Each of the 48 values arrives once, by rising index, with the loading flag set. That flag is
// what keeps the setter from running its store step, and it must be down again once selectPreset
// returns.
TEST_F(PresetApplication, SendsAllValuesInOrderWhileLoading) {
  effect.selectPreset(26);
  ASSERT_EQ(effect.calls.size(), 48u);
  for (int i = 0; i < 48; ++i) {
    EXPECT_EQ(effect.calls[i].index, i);
    EXPECT_EQ(effect.calls[i].value, static_cast<float>(kFactoryPresets[26].values[i]));
    EXPECT_TRUE(effect.calls[i].loading);
  }
  EXPECT_FALSE(effect.isLoading());
  EXPECT_EQ(effect.getCurrentPreset(), 26);
}

// Selecting a preset sends 48 setter calls while learning is on. If one of them counted as the
// user touching a control, the control change would have a target and controller 5 would no longer
// answer kNone.
TEST_F(PresetApplication, LearnTargetIsNotTakenFromAPreset) {
  effect.startLearn();
  effect.selectPreset(3);
  // Nothing is targeted yet, so a control change assigns nothing.
  MidiList midi;
  midi.controlChange(1, 5, 64);
  effect.processEvents(midi.events());
  EXPECT_TRUE(effect.isLearning());
  EXPECT_EQ(effect.getParameterOfController(5), tyx::kNone);
}

TEST_F(PresetApplication, HostRenameTellsTheEditorTheStoredName) {
  auto* panel = new RecordingPanel(&effect);
  effect.attachEditor(panel);
  std::string name(kThirtyCharacters);
  effect.setProgramName(name.data());
  ASSERT_EQ(panel->names.size(), 1u);
  EXPECT_EQ(panel->names[0], kFirstTwentyFour);
}

// Unlike renameCurrentPreset, which asks for one refresh, a rename that comes from the host must
// not call back into it.
TEST_F(PresetApplication, HostRenameDoesNotRefreshTheHost) {
  const int before = host().updateDisplayCalls;
  std::string name("Quiet");
  effect.setProgramName(name.data());
  EXPECT_EQ(host().updateDisplayCalls, before);
}

TEST_F(PresetApplication, EditorDefaultsAreLoadedOnlyWithAnEditor) {
  // Reaching the next line is the check here: the call must return without using the absent
  // editor.
  effect.loadEditorDefaults();  // no editor: nothing to call
  auto* panel = new RecordingPanel(&effect);
  effect.attachEditor(panel);
  effect.loadEditorDefaults();
  EXPECT_EQ(panel->loadDefaultsCalls, 1);
}

}  // namespace
}  // namespace tyx::test
