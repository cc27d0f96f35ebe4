// The plug-in as a host meets it: the built module, its entry point and the
// dispatcher, through the binary interface only.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_host.h"

namespace tyx::test {
namespace {

// Each test gets a freshly reset host and its own module object, and makes its effect by calling
// open(). A test that calls open() a second time would lose the first pointer, and TearDown would
// close just the latter.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetHost();
    // A fatal failure here skips the test body, but TearDown still runs, with effect still null.
    ASSERT_TRUE(module.loaded()) << module.error();
  }
  void TearDown() override {
    // The effect is null if open() was not called or was refused. Closing happens here rather than
    // in a destructor because the fixture's members, module among them, still exist at this point.
    if (effect) dispatch(effect, effClose);
  }
  AEffect* open() {
    effect = module.create();
    return effect;
  }
  std::string text(VstInt32 opcode, VstInt32 index = 0) {
    char buffer[256];
    // The filler makes a reply that was not written, or was written without its terminator, differ
    // from the expected text. The zero in the last byte bounds the string at 255 characters in
    // either case.
    std::memset(buffer, 'x', sizeof buffer);
    buffer[255] = 0;
    dispatch(effect, opcode, index, 0, buffer);
    return buffer;
  }

  LoadedModule module;
  AEffect* effect = nullptr;
};

TEST_F(ModuleTest, HostWithoutVersionGetsNoEffect) {
  host().version = 0;
  EXPECT_EQ(open(), nullptr);
}

// While the entry point builds the effect the host has not received it yet: it
// is only asked for its version. What changed meanwhile reaches it once it
// holds the effect.
TEST_F(ModuleTest, TheHostHearsOfTheEffectOnlyOnceItHoldsIt) {
  ASSERT_NE(open(), nullptr);
  ASSERT_FALSE(host().calls.empty());
  for (const auto& [who, opcode] : host().calls) {
    // During construction the version query is the one call allowed, and it carries a null effect
    // because there is no finished effect to name yet.
    EXPECT_EQ(opcode, audioMasterVersion);
    EXPECT_EQ(who, nullptr);
  }
  // Emptied so that the next loop sees just the calls made from effOpen on. These must name the
  // effect the host now holds.
  host().calls.clear();
  dispatch(effect, effOpen);
  int displayUpdates = 0;
  for (const auto& [who, opcode] : host().calls) {
    EXPECT_EQ(who, effect);
    if (opcode == audioMasterUpdateDisplay) ++displayUpdates;
  }
  EXPECT_EQ(displayUpdates, 1) << "the construction's updates, sent once";
  host().calls.clear();
  dispatch(effect, effGetVstVersion);
  // The update was delivered with effOpen, so a later opcode must not send it again.
  for (const auto& call : host().calls) EXPECT_NE(call.second, audioMasterUpdateDisplay);
}

TEST_F(ModuleTest, MainIsTheSameEntryPoint) {
  // Older hosts look the entry point up as main, newer ones as VSTPluginMain. Both names must
  // resolve to one address.
  EXPECT_EQ(module.symbol("main"), module.symbol("VSTPluginMain"));
}

TEST_F(ModuleTest, DescriptorAsTheHostReadsIt) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(effect->magic, kEffectMagic);
  EXPECT_EQ(effect->uniqueID, fourCharCode('T', 'X', '2', '7'));
  // The literal pins the byte order that fourCharCode uses, with the first letter in the highest
  // byte: 0x54583237 is 1415066167. Hosts find a plug-in again by this number, so a changed value
  // would break saved projects.
  EXPECT_EQ(effect->uniqueID, 1415066167);
  EXPECT_EQ(effect->numInputs, 2);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_EQ(effect->numPrograms, 1);
  EXPECT_EQ(effect->numParams, 96);
  EXPECT_EQ(effect->initialDelay, 0);
  EXPECT_EQ(effect->version, 1);
  EXPECT_TRUE(effect->flags & effFlagsCanReplacing);
  EXPECT_TRUE(effect->flags & effFlagsProgramChunks);
  EXPECT_FALSE(effect->flags & effFlagsCanDoubleReplacing);
  EXPECT_FALSE(effect->flags & effFlagsIsSynth);
  EXPECT_FALSE(effect->flags & effFlagsNoSoundInStop);
  EXPECT_TRUE(effect->flags & effFlagsHasEditor);
  EXPECT_NE(effect->processReplacing, nullptr);
}

TEST_F(ModuleTest, IdentityTexts) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(text(effGetEffectName), "Tyx 27");
  EXPECT_EQ(text(effGetVendorString), "Vantrel");
  EXPECT_EQ(text(effGetProductString), "Tyx 27 - Tyx 13's big brother");
  // Without a buffer the opcode must return 0 instead of writing through the pointer.
  EXPECT_EQ(dispatch(effect, effGetEffectName, 0, 0, nullptr), 0) << "null buffer is refused";
}

TEST_F(ModuleTest, DispatcherAnswers) {
  ASSERT_NE(open(), nullptr);
  struct Case {
    VstInt32 opcode;
    VstIntPtr expected;
  };
  // Sent with index 0 and value 0. That is why effCanBeAutomated answers 1 here: index 0 is an
  // existing parameter.
  const Case cases[] = {
      {effGetVstVersion, 2400},
      {effGetVendorVersion, 0},
      {effGetPlugCategory, 0},
      {effGetTailSize, 0},
      {effSetBypass, 0},
      {effGetProgram, 0},
      {effCanBeAutomated, 1},
      {effString2Parameter, 0},
      {effGetInputProperties, 0},
      {effGetOutputProperties, 0},
      {effGetNumMidiInputChannels, 0},
      {effStartProcess, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(dispatch(effect, c.opcode), c.expected) << c.opcode;
  // A writable array, because the dispatcher's pointer argument is not const and a string literal
  // would not convert to it.
  char midi[] = "receiveVstEvents";
  EXPECT_EQ(dispatch(effect, effCanDo, 0, 0, midi), 0);
}

TEST_F(ModuleTest, OnlyTheParametersThereAreCanBeAutomated) {
  ASSERT_NE(open(), nullptr);
  struct Case {
    VstInt32 index;
    VstIntPtr expected;
  };
  // The valid indices are 0 to 95, matching numParams. The two integer extremes catch a range
  // check that does arithmetic on the index before comparing it.
  const Case cases[] = {
      {0, 1}, {47, 1}, {48, 1}, {95, 1}, {-1, 0}, {96, 0}, {INT32_MAX, 0}, {INT32_MIN, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dispatch(effect, effCanBeAutomated, c.index), c.expected) << "index " << c.index;
}

TEST_F(ModuleTest, ProgramZeroOnlyAndSettingItChangesNothing) {
  ASSERT_NE(open(), nullptr);
  // The program number travels in the value argument, not in the index. With a single program, 5
  // is ignored and the current one stays 0.
  dispatch(effect, effSetProgram, 0, 5);
  EXPECT_EQ(dispatch(effect, effGetProgram), 0);
  dispatch(effect, effSetProgram, 0, 0);
  EXPECT_EQ(dispatch(effect, effGetProgram), 0);
}

TEST_F(ModuleTest, ParametersThroughTheRecordsFunctionPointers) {
  ASSERT_NE(open(), nullptr);
  effect->setParameter(effect, 2, 0.25f);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.25f);
  EXPECT_EQ(text(effGetParamName, 2), "Main Mix");
  // The display splits the value into dry and wet percent: 0.25 is 25 wet, which leaves 75 dry.
  EXPECT_EQ(text(effGetParamDisplay, 2), "D:75<>25:W");
  EXPECT_EQ(text(effGetParamName, 74), "CC# DlyL Num");
  // An index past the last parameter reads as 0 rather than reaching beyond the table.
  EXPECT_EQ(effect->getParameter(effect, 200), 0.0f);
}

TEST_F(ModuleTest, ProcessesAfterResume) {
  ASSERT_NE(open(), nullptr);
  // Rate and block size are set while the effect is still off; effMainsChanged with value 1 then
  // resumes it. The closing call with value 0 suspends it before TearDown closes it.
  dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  dispatch(effect, effSetBlockSize, 0, 64);
  dispatch(effect, effMainsChanged, 0, 1);
  effect->setParameter(effect, 41, 1.0f);  // bypass: output is the input
  float inL[64], inR[64], outL[64], outR[64];
  for (int i = 0; i < 64; ++i) {
    inL[i] = 0.01f * static_cast<float>(i);
    // The right channel is the left one negated, so swapped channels would fail from the second
    // sample on.
    inR[i] = -inL[i];
  }
  float* in[] = {inL, inR};
  float* out[] = {outL, outR};
  effect->processReplacing(effect, in, out, 64);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(outL[i], inL[i]);
    EXPECT_EQ(outR[i], inR[i]);
  }
  dispatch(effect, effMainsChanged, 0, 0);
}

}  // namespace
}  // namespace tyx::test
