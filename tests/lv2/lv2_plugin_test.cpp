// The LV2 shim driven through its descriptor by a host of our own, in process:
// the same output as the VST path, ports that reach the effect only when the
// host moves them, state and presets, MIDI and host time from the events port,
// and the editor's calls routed to an attached UI.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/tyx.h"
#include "engine/parameter_table.h"
#include "lv2/fake_lv2_host.h"
#include "plugin/lv2/lv2_plugin.h"
#include "presets/factory_presets.h"
#include "support/test_host.h"
#include "support/test_noise.h"

namespace {

using tyx::lv2::PluginInstance;
using tyx::test::EventBuffer;
using tyx::test::FakeLv2Host;
using tyx::test::SavedState;
namespace port = tyx::lv2;

// Compares an LV2 instance with a directly driven VST effect, sample for sample, and checks what
// survives in parameters, chunks and recorded calls. Instance plays the host: it owns the control
// values and event buffer the plug-in reads through connected ports, while render() connects the
// audio ports anew for each run and empties the events afterwards. A test therefore writes
// controls or queues events first, then renders, then looks at the effect behind the handle. State
// passes through SavedState's callbacks, and RecordingLink stands in for the UI in the last two
// tests.
constexpr double kRate = 44100.0;
constexpr int kFrames = 6000;
// The controller number these tests expect to drive kMainMix without assigning it first.
constexpr int kMainMixCc = 21;

struct Stereo {
  std::vector<float> left, right;
  // Exact float comparison with no tolerance, so one differing sample fails a test; a NaN on
  // either side also makes the two unequal.
  bool operator==(const Stereo& other) const { return left == other.left && right == other.right; }
};

// A click and noise on both sides, different on each.
Stereo testInput(int frames) {
  Stereo input{std::vector<float>(frames), std::vector<float>(frames)};
  tyx::test::TestNoise noise(27);
  for (int i = 0; i < frames; ++i) {
    // Noise fills the first quarter, 1500 of 6000 frames, and silence follows, so echoes and
    // reverb on this side are compared on their own too. The right side gets single-sample clicks
    // at 0, 1000 and so on up to 5000.
    input.left[i] = i < frames / 4 ? 0.5f * noise.bipolar() : 0.0f;
    input.right[i] = i % 1000 == 0 ? 0.8f : 0.0f;
  }
  return input;
}

// One plug-in instance with its ports' buffers, as a host keeps them.
class Instance {
 public:
  Instance(FakeLv2Host& host, double rate = kRate, bool withFeatures = true) : events_(host) {
    const LV2_Descriptor* d = tyx::lv2::pluginDescriptor();
    handle_ = d->instantiate(d, rate, "", withFeatures ? host.features(512) : nullFeatures_);
    // A refused instance leaves handle_ null: no port is connected and the destructor skips
    // cleanup. A test that may meet this must ask made() before calling anything else.
    if (!handle_) return;
    for (int i = 0; i < tyx::kNumEngineParams; ++i) {
      // Ports start at factory preset 0. The comparisons with the VST path rely on a fresh effect
      // having these same values, because that path sets just the parameters a test names.
      controls_[i] = static_cast<float>(tyx::kFactoryPresets[0].values[i]);
      // Control port numbers equal the engine's parameter indices. The plug-in gets the address,
      // so a later write through control() is seen without connecting again.
      d->connect_port(handle_, i, &controls_[i]);
    }
    d->connect_port(handle_, port::kEventsIn, events_.data());
  }
  ~Instance() {
    // Runs before the members are destroyed, so the control values and event buffer the ports
    // point to outlive the plug-in.
    if (handle_) tyx::lv2::pluginDescriptor()->cleanup(handle_);
  }
  bool made() const { return handle_ != nullptr; }
  // Goes behind the C interface: the handle is the PluginInstance itself, which lets tests inspect
  // the effect and call save, restore and attachEditorLink directly.
  PluginInstance& plugin() { return *static_cast<PluginInstance*>(handle_); }
  AudioEffectX& effect() { return plugin().effect(); }
  float& control(int index) { return controls_[index]; }
  EventBuffer& events() { return events_; }

  void activate() { tyx::lv2::pluginDescriptor()->activate(handle_); }
  void deactivate() { tyx::lv2::pluginDescriptor()->deactivate(handle_); }

  // Runs the input through in runs of `block` frames (the last may be shorter).
  Stereo render(const Stereo& input, int block, bool inPlace = false) {
    const LV2_Descriptor* d = tyx::lv2::pluginDescriptor();
    const int frames = static_cast<int>(input.left.size());
    Stereo output{std::vector<float>(frames), std::vector<float>(frames)};
    // A writable copy, since connect_port takes non-const data and the caller's input must stay as
    // it was for the next render.
    Stereo source = input;
    for (int at = 0; at < frames; at += block) {
      // With 6000 frames and runs of 4096 this gives 4096 and then 1904; with runs of 7, 857 full
      // runs and a last one of a single frame.
      const int n = std::min(block, frames - at);
      float* out[2] = {&output.left[at], &output.right[at]};
      // In place, input and output ports share one buffer, so the input has to be copied there
      // before the run overwrites it.
      if (inPlace) {
        std::copy(input.left.begin() + at, input.left.begin() + at + n, out[0]);
        std::copy(input.right.begin() + at, input.right.begin() + at + n, out[1]);
      }
      float* in[2] = {inPlace ? out[0] : &source.left[at], inPlace ? out[1] : &source.right[at]};
      d->connect_port(handle_, port::kAudioInLeft, in[0]);
      d->connect_port(handle_, port::kAudioInRight, in[1]);
      d->connect_port(handle_, port::kAudioOutLeft, out[0]);
      d->connect_port(handle_, port::kAudioOutRight, out[1]);
      d->run(handle_, static_cast<uint32_t>(n));
      // Queued events belong to the first run alone. Left in the buffer, a controller change would
      // be applied again in each later run and hide whether its effect lasts.
      events_.clear();
    }
    return output;
  }
  void runEmpty() {
    // Lets the plug-in look at its control and event ports without consuming input. The audio
    // ports may still be unconnected here, as no render() need have come before.
    tyx::lv2::pluginDescriptor()->run(handle_, 0);
    events_.clear();
  }

  SavedState save() {
    SavedState state;
    EXPECT_EQ(plugin().save(SavedState::store, &state), LV2_STATE_SUCCESS);
    return state;
  }
  LV2_State_Status restore(SavedState& state) {
    return plugin().restore(SavedState::retrieve, &state);
  }
  std::vector<unsigned char> chunk() {
    void* data = nullptr;
    // False asks for the whole bank rather than the current program. The bytes are copied out, so
    // a chunk taken earlier can be compared with a later one.
    const VstInt32 size = effect().getChunk(&data, false);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
  }
  std::string programName() {
    char name[64] = {};
    effect().getProgramName(name);
    return name;
  }

 private:
  EventBuffer events_;
  // A feature list holding just its terminator: a host that offers nothing, not even URID mapping.
  const LV2_Feature* nullFeatures_[1] = {nullptr};
  LV2_Handle handle_ = nullptr;
  float controls_[tyx::kNumEngineParams] = {};
};

class Lv2PluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No stored defaults of a real user reach the instances.
    setenv("XDG_CONFIG_HOME", (::testing::TempDir() + "tyx27-lv2-config").c_str(), 1);
  }
  void SetUp() override { tyx::test::resetHost(); }

  FakeLv2Host host;
  const Stereo input = testInput(kFrames);
};

// The VST path: settings first, then suspend and resume, then the blocks.
Stereo renderThroughVst(const Stereo& input, const std::vector<std::pair<int, float>>& settings,
                        int block) {
  std::unique_ptr<Tyx> effect = tyx::test::makeTyx();
  for (const auto& [index, value] : settings) effect->setParameter(index, value);
  // The settings are already in place when the effect resumes, matching the LV2 tests that write
  // their ports before activate().
  effect->suspend();
  tyx::test::resumeAt(*effect, static_cast<float>(kRate));
  const int frames = static_cast<int>(input.left.size());
  Stereo source = input;
  Stereo output{std::vector<float>(frames), std::vector<float>(frames)};
  for (int at = 0; at < frames; at += block) {
    const int n = std::min(block, frames - at);
    float* in[2] = {&source.left[at], &source.right[at]};
    float* out[2] = {&output.left[at], &output.right[at]};
    effect->processReplacing(in, out, n);
  }
  return output;
}

TEST_F(Lv2PluginTest, InstantiationRefusesRatesTheEffectDoesNotRunAt) {
  // The rates sit on both sides of each limit: 4096 and 200000 are the outermost accepted values,
  // and one hertz beyond either is refused.
  const struct {
    double rate;
    bool made;
  } cases[] = {{4095.0, false},  {4096.0, true},    {48000.0, true},
               {200000.0, true}, {200001.0, false}, {0.0, false}};
  for (const auto& c : cases) {
    Instance instance(host, c.rate);
    EXPECT_EQ(instance.made(), c.made) << c.rate << " Hz";
  }
}

TEST_F(Lv2PluginTest, OutputEqualsTheVstPathForTheSameSettingsWhateverTheRunLength) {
  const std::vector<std::pair<int, float>> settings = {
      {tyx::kDlyLFb, 0.45f}, {tyx::kDlyRTime, 0.03f}, {tyx::kRvbOn, 0.75f}, {tyx::kMainMix, 0.7f}};
  // Rendered once in blocks of 512 and used for each run length below, so a match also shows that
  // the output does not depend on how the host cuts the audio.
  const Stereo vst = renderThroughVst(input, settings, 512);
  for (int block : {1, 7, 512, 4096}) {
    // A new instance for each length, so no echo of the previous pass leaks into the next.
    Instance instance(host);
    ASSERT_TRUE(instance.made());
    for (const auto& [index, value] : settings) instance.control(index) = value;
    instance.activate();
    instance.runEmpty();
    EXPECT_TRUE(instance.render(input, block) == vst) << "runs of " << block << " frames";
  }
}

TEST_F(Lv2PluginTest, InPlaceBuffersGiveTheSameOutput) {
  // Two instances with equal settings, since rendering twice on one would start the second pass
  // with the first one's tail.
  Instance separate(host), inPlace(host);
  for (Instance* instance : {&separate, &inPlace}) {
    instance->control(tyx::kDlyLFb) = 0.6f;
    instance->control(tyx::kFltOn) = 0.75f;
    instance->activate();
  }
  EXPECT_TRUE(separate.render(input, 256) == inPlace.render(input, 256, true));
}

TEST_F(Lv2PluginTest, APortReachesTheEffectOnlyWhenTheHostMovesIt) {
  Instance instance(host);
  instance.activate();
  // Written after activate(), so the change has to be picked up by a run and not by activation.
  instance.control(tyx::kMainMix) = 0.2f;
  instance.render(input, 64);
  EXPECT_FLOAT_EQ(instance.effect().getParameter(tyx::kMainMix), 0.2f);

  // A change inside the effect (a MIDI controller) stands while the port rests.
  instance.events().controlChange(0, kMainMixCc, 127);
  instance.render(input, 64);
  EXPECT_FLOAT_EQ(instance.effect().getParameter(tyx::kMainMix), 1.0f);
  instance.render(input, 64);
  EXPECT_FLOAT_EQ(instance.effect().getParameter(tyx::kMainMix), 1.0f);

  instance.control(tyx::kMainMix) = 0.4f;
  instance.render(input, 64);
  EXPECT_FLOAT_EQ(instance.effect().getParameter(tyx::kMainMix), 0.4f);
}

TEST_F(Lv2PluginTest, ARestoredStateStandsUntilTheHostMovesAPort) {
  Instance source(host);
  source.control(tyx::kDlyLFb) = 0.5f;
  source.activate();
  source.render(input, 128);
  SavedState state = source.save();

  Instance target(host);
  target.activate();
  // The target has not run yet, so its first look at the ports comes after the restore. That first
  // reading must not count as the host moving them, or preset 0 would overwrite the restored
  // values.
  ASSERT_EQ(target.restore(state), LV2_STATE_SUCCESS);
  target.render(input, 128);  // its ports still hold the defaults
  EXPECT_FLOAT_EQ(target.effect().getParameter(tyx::kDlyLFb), 0.5f);
}

TEST_F(Lv2PluginTest, SavedStateRestoresEverythingIntoAFreshInstance) {
  Instance source(host);
  source.control(tyx::kDlyLFb) = 0.35f;
  source.control(tyx::kRvbOn) = 0.75f;
  source.activate();
  source.render(input, 256);
  // Controller assignment travels in the state, not in ports.
  source.effect().setParameter(tyx::kNumEngineParams + tyx::kDlyLFb, (7 + 0.5f) / 129.0f);
  SavedState state = source.save();
  // The entire state is one stored value, the effect's chunk, rather than one entry per parameter.
  ASSERT_EQ(state.values.size(), 1u);
  EXPECT_EQ(state.values.begin()->second.bytes.size(), size_t(CPresetSystemEffect::kChunkSize));

  Instance target(host);
  ASSERT_EQ(target.restore(state), LV2_STATE_SUCCESS);
  EXPECT_EQ(target.chunk(), source.chunk());
  // The value is about 0.058, the middle of step 7 when the range is cut into 129 equal steps:
  // times 129 it is 7.5, so a small rounding error cannot move it to a neighbouring step.
  EXPECT_FLOAT_EQ(target.effect().getParameter(tyx::kNumEngineParams + tyx::kDlyLFb),
                  (7 + 0.5f) / 129.0f);

  // Both, suspended and resumed alike, play the same from here on.
  for (Instance* instance : {&source, &target}) {
    // The source has already played 256-frame runs and the target nothing. Without this restart
    // their outputs could differ through leftover sound even with equal state.
    instance->deactivate();
    instance->activate();
  }
  EXPECT_TRUE(source.render(input, 300) == target.render(input, 300));
}

TEST_F(Lv2PluginTest, AShortForeignOrMistypedStateIsRefusedAndChangesNothing) {
  Instance source(host);
  SavedState good = source.save();
  Instance target(host);
  // Moves the target away from the source's settings, so that a refused state applied even in part
  // would show in the chunk.
  target.control(tyx::kMainOut) = 0.8f;
  target.activate();
  target.render(input, 64);
  const std::vector<unsigned char> before = target.chunk();
  // Both instances use the same host and so the same URI mapping, which makes this the key the
  // source saved under.
  const LV2_URID chunkKey = host.urid(tyx::lv2::kChunkKeyUri);

  // Each bad state is a copy of the good one with a single thing wrong, so a refusal can be put
  // down to that one check: size, identity or type.
  SavedState shortOne = good;
  shortOne.values[chunkKey].bytes.resize(CPresetSystemEffect::kChunkSize - 1);
  SavedState foreign = good;
  foreign.values[chunkKey].bytes[5] ^= 0x5a;  // the unique ID
  SavedState mistyped = good;
  mistyped.values[chunkKey].type = host.urid(LV2_ATOM__String);
  for (SavedState* state : {&shortOne, &foreign, &mistyped}) {
    EXPECT_NE(target.restore(*state), LV2_STATE_SUCCESS);
    EXPECT_EQ(target.chunk(), before);
  }
}

TEST_F(Lv2PluginTest, APresetsIndexSelectsThatPresetInTheEffect) {
  constexpr int kBounce = 18;
  Instance instance(host);
  SavedState preset;
  const int32_t index = kBounce;
  // Builds the state by hand, as a preset would carry it: an integer index under its own key, with
  // no chunk beside it.
  SavedState::store(&preset, host.urid(tyx::lv2::kPresetIndexKeyUri), &index, sizeof index,
                    host.urid(LV2_ATOM__Int), 0);
  ASSERT_EQ(instance.restore(preset), LV2_STATE_SUCCESS);
  // The cast to a reference throws if the effect is of another type, so a wrong type fails the
  // test instead of giving a null pointer.
  EXPECT_EQ(dynamic_cast<CPresetSystemEffect&>(instance.effect()).getCurrentPreset(), kBounce);
  EXPECT_EQ(instance.programName(), tyx::kFactoryPresets[kBounce].name);
  for (int i = 0; i < tyx::kNumEngineParams; ++i)
    EXPECT_FLOAT_EQ(instance.effect().getParameter(i),
                    static_cast<float>(tyx::kFactoryPresets[kBounce].values[i]))
        << tyx::kParameterTable[i].name;

  SavedState outOfRange;
  // The count is one past the last valid index, the smallest number that is too large. The refusal
  // must leave the preset chosen above in place.
  const int32_t tooFar = tyx::kNumFactoryPresets;
  SavedState::store(&outOfRange, host.urid(tyx::lv2::kPresetIndexKeyUri), &tooFar, sizeof tooFar,
                    host.urid(LV2_ATOM__Int), 0);
  EXPECT_NE(instance.restore(outOfRange), LV2_STATE_SUCCESS);
  EXPECT_EQ(dynamic_cast<CPresetSystemEffect&>(instance.effect()).getCurrentPreset(), kBounce);
}

TEST_F(Lv2PluginTest, MidiControlChangesArriveThroughTheEventsPort) {
  const struct {
    int value;
    float expected;
  } cases[] = {{127, 1.0f}, {0, 0.0f}, {64, 64.0f / 127.0f}};
  Instance instance(host);
  instance.activate();
  // Each value differs from the one before, so each event has to move the parameter. 64 gives
  // 64/127, about 0.504, and not exactly one half.
  for (const auto& c : cases) {
    instance.events().controlChange(3, kMainMixCc, c.value);
    instance.render(input, 32);
    EXPECT_FLOAT_EQ(instance.effect().getParameter(tyx::kMainMix), c.expected) << c.value;
  }
}

TEST_F(Lv2PluginTest, NoteSynchronisedDelaysFollowTheHostsTempo) {
  constexpr int kQuarterNoteFeedback = 1;
  Instance instance(host);
  for (int i = 0; i < tyx::kNumEngineParams; ++i)
    instance.control(i) = static_cast<float>(tyx::kFactoryPresets[kQuarterNoteFeedback].values[i]);
  instance.activate();
  const struct {
    float bpm;
    const char* quarterNote;
  } cases[] = {{100.0f, "600.000000"}, {150.0f, "400.000000"}};
  for (const auto& c : cases) {
    // A quarter note lasts 60000 / BPM milliseconds: 600 at 100 BPM and 400 at 150. The tempo is
    // sent in the first run only and has to hold for the runs after it.
    instance.events().tempo(0, c.bpm);
    instance.render(input, 64);
    char text[64] = {};
    instance.effect().getParameterDisplay(tyx::kDlyLTime, text);
    EXPECT_STREQ(text, c.quarterNote) << c.bpm << " BPM";
  }
}

TEST_F(Lv2PluginTest, AHostWithoutFeaturesAndWithoutTheEventsPortRunsIt) {
  Instance bare(host, kRate, false);
  ASSERT_TRUE(bare.made());
  // Undoes the connection the constructor made, leaving the events port null while the instance
  // runs.
  tyx::lv2::pluginDescriptor()->connect_port(&bare.plugin(), tyx::lv2::kEventsIn, nullptr);
  bare.control(tyx::kDlyLFb) = 0.5f;
  bare.activate();
  const Stereo output = bare.render(input, 100);
  EXPECT_TRUE(output == renderThroughVst(input, {{tyx::kDlyLFb, 0.5f}}, 100));
  SavedState state;
  // State keys and types are URIDs, which cannot be had without the host's map feature, so saving
  // reports the missing feature although the audio works.
  EXPECT_EQ(bare.plugin().save(SavedState::store, &state), LV2_STATE_ERR_NO_FEATURE);
}

// The UI's side of the effect's host calls, recorded.
struct RecordingLink : tyx::lv2::EditorLink {
  std::vector<std::string> calls;
  void parameterEdited(int index, float value) override {
    calls.push_back("edit " + std::to_string(index) + " " + std::to_string(value));
  }
  void editBegun(int index) override { calls.push_back("begin " + std::to_string(index)); }
  void editEnded(int index) override { calls.push_back("end " + std::to_string(index)); }
  // Two separate answers: resizable says whether the host can size windows at all, grants whether
  // it accepts a particular request.
  bool resizable = true;
  bool grants = true;
  bool canSizeWindow() const override { return resizable; }
  bool windowSizeWanted(int width, int height) override {
    // Recorded before answering, so refused requests appear in the list as well.
    calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    return grants;
  }
};

TEST_F(Lv2PluginTest, TheEditorsEditsReachAnAttachedUiAndNothingOtherwise) {
  Instance instance(host);
  instance.effect().setParameterAutomated(tyx::kMainMix, 0.25f);  // no UI: only the effect
  RecordingLink link;
  instance.plugin().attachEditorLink(&link);
  instance.effect().beginEdit(tyx::kMainMix);
  instance.effect().setParameterAutomated(tyx::kMainMix, 0.5f);
  instance.effect().endEdit(tyx::kMainMix);
  instance.plugin().attachEditorLink(nullptr);
  instance.effect().setParameterAutomated(tyx::kMainMix, 0.75f);
  // Of the three automated changes just the middle one, made while the link was attached, is
  // recorded. kMainMix is index 2, and to_string writes 0.5 with six decimals.
  EXPECT_EQ(link.calls, (std::vector<std::string>{"begin 2", "edit 2 0.500000", "end 2"}));
  EXPECT_FLOAT_EQ(instance.effect().getParameter(tyx::kMainMix), 0.75f);
}

// The editor asks to size its window only of a host that says it can; the
// answer is the UI host's.
TEST_F(Lv2PluginTest, TheEditorMaySizeItsWindowOnlyThroughAUiWhoseHostResizes) {
  Instance instance(host);
  AudioEffectX& effect = instance.effect();
  EXPECT_FALSE(effect.canHostDo(const_cast<char*>("sizeWindow"))) << "no UI";
  EXPECT_FALSE(effect.sizeWindow(1750, 342));
  RecordingLink link;
  instance.plugin().attachEditorLink(&link);
  EXPECT_TRUE(effect.canHostDo(const_cast<char*>("sizeWindow")));
  EXPECT_TRUE(effect.sizeWindow(1750, 342));
  link.grants = false;
  // The host can still resize but turns this size down, so the request reaches the link and its
  // refusal comes back as the result.
  EXPECT_FALSE(effect.sizeWindow(1312, 256));
  link.resizable = false;
  EXPECT_FALSE(effect.canHostDo(const_cast<char*>("sizeWindow")));
  // The link is declared after the instance and so destroyed before it; detaching keeps the
  // plug-in from holding a pointer to a dead object during cleanup.
  instance.plugin().attachEditorLink(nullptr);
  EXPECT_EQ(link.calls, (std::vector<std::string>{"size 1750x342", "size 1312x256"}));
}

}  // namespace
