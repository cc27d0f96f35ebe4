// The engine as one piece: parameter application, tempo sync and life cycle.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "engine/parameter_table.h"
#include "support/test_noise.h"

namespace tyx {
namespace {

// Records what the engine reports about tempo, so a test can check how often the listener was
// called as well as the last value it was given.
struct TempoRecorder : EngineListener {
  void tempoChanged(float bpm) override {
    ++calls;
    last = bpm;
  }
  int calls = 0;
  float last = 0.0f;
};

// Short name for the parameter value that selects one step of a stepped parameter, with steps
// counted from 0. For the delay range, centre(0, 3), centre(1, 3) and centre(2, 3) select 100 ms,
// 1000 ms and 5000 ms.
float centre(int step, int steps) {
  return stepCentre(step, steps);
}

struct Setting {
  int index;
  float value;
};

// Sets the parameters strictly in list order and drops the changes the engine reports. The order
// matters: a new delay range makes the engine rescale the time value, so a list must name the
// range before the time, or the time it asked for is replaced.
void apply(Engine& engine, std::initializer_list<Setting> settings) {
  for (const Setting& s : settings) engine.setParameter(s.index, s.value);
}

// Uniform noise of the given peak, from a source the caller carries between blocks.
void fillNoise(std::vector<float>& block, test::TestNoise& noise, float peak) {
  // Draws one number per sample even when the peak is 0, so the source advances by the block
  // length whatever the level.
  for (float& x : block) x = noise.half() * 2.0f * peak;
}

// Googletest builds a new fixture for each test, so each one starts from an engine with its
// construction values and a recorder that has counted nothing from earlier tests.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.setListener(&recorder); }

  // Renders a click at sample 0 followed by silence; returns the left output.
  std::vector<float> click(int frames, BlockHostInfo host = {}) {
    std::vector<float> inL(frames, 0.0f), inR(frames, 0.0f), outL(frames), outR(frames);
    // The click goes into both channels, though only the left output is returned.
    inL[0] = inR[0] = 1.0f;
    engine.process(inL.data(), inR.data(), outL.data(), outR.data(), frames, host);
    return outL;
  }
  // Returns the index of the first sample at or after `from` whose magnitude exceeds the
  // threshold, or -1 if there is none. A sample equal to the threshold does not count.
  static int firstAbove(const std::vector<float>& x, float threshold, int from = 0) {
    for (int i = from; i < static_cast<int>(x.size()); ++i)
      if (std::fabs(x[i]) > threshold) return i;
    return -1;
  }
  // Switches the VCO section off and turns the mix fully up. It leaves range, time and feedback
  // alone, so a test sets the delay times itself.
  void plainDelay() {
    engine.setParameter(kVcoOn, 0.0f);
    engine.setParameter(kMainMix, 1.0f);
    engine.setParameter(kMainIn, 0.5f);
    engine.setParameter(kMainOut, 0.5f);
  }

  Engine engine;
  TempoRecorder recorder;
};

TEST_F(EngineTest, ConstructionValues) {
  EXPECT_EQ(engine.sampleRate(), 44100.0f);
  EXPECT_EQ(engine.bpm(), 120.0f);
  EXPECT_FLOAT_EQ(engine.tempoValue(), 0.24324325f);
  // Five seconds at 44100 Hz is 220500 samples, the longest delay range, plus one.
  EXPECT_EQ(engine.delayBufferLength(), 220501);
  EXPECT_EQ(engine.meterLength(), 1024);
  EXPECT_EQ(engine.driveWindowLength(), 4);
  // Both channels start at 2000 ms; the range tests below rely on this as their starting point.
  EXPECT_FLOAT_EQ(engine.delayTimeMs(0), 2000.0f);
  EXPECT_FLOAT_EQ(engine.delayTimeMs(1), 2000.0f);
  EXPECT_EQ(kParameterTable[kVcoOn].constructionValue, 1.0f);
  EXPECT_EQ(kParameterTable[kModSource].constructionValue, 1.0f);
  EXPECT_EQ(kParameterTable[kRvbDamp].constructionValue, 0.1f);
  EXPECT_EQ(kParameterTable[kDlyLFb].constructionValue, 0.0f);
}

TEST_F(EngineTest, PlainEchoArrivesAfterTheDelayTime) {
  plainDelay();
  engine.setParameter(kDlyLRange, centre(0, 3));  // 100 ms
  engine.setParameter(kDlyLTime, 0.5f);           // 50 ms
  engine.setParameter(kDlyRRange, centre(0, 3));
  engine.setParameter(kDlyRTime, 0.5f);
  // The lines are cleared after the settings are made, so the click is the only sound in them.
  engine.suspend();
  const std::vector<float> out = click(4410);
  // 50 ms at 44100 Hz is sample 2205, well inside the 4410 samples rendered. Any earlier sample
  // above the threshold would fail the test too.
  EXPECT_EQ(firstAbove(out, 0.1f), static_cast<int>(50.0f * 44100.0f / 1000.0f));
}

TEST_F(EngineTest, TimeValueInNoteModeChangesNothingAndTimeModeKeepsTheNoteTime) {
  engine.setParameter(kDlyLNum, centre(1, 5));   // 3
  engine.setParameter(kDlyLDen, centre(7, 13));  // 16
  engine.setParameter(kDlyLMode, centre(1, 2));
  // A whole note at the construction tempo of 120 bpm lasts 2000 ms, so 3/16 of it is 375 ms.
  EXPECT_FLOAT_EQ(engine.delayTimeMs(0), 375.0f);
  engine.setParameter(kDlyLTime, 0.9f);
  EXPECT_FLOAT_EQ(engine.delayTimeMs(0), 375.0f);
  // Going back to time mode must neither restore the 2000 ms from before note mode nor take up the
  // 0.9 sent while in it.
  engine.setParameter(kDlyLMode, centre(0, 2));
  EXPECT_FLOAT_EQ(engine.delayTimeMs(0), 375.0f);
}

// The engine chooses range and time value itself in two cases, and says so.
TEST_F(EngineTest, TimeModeReportsTheRangeThatHoldsTheNoteTime) {
  for (int ch : {0, 1}) {
    // The right channel's parameter directly follows the left one's, so adding `ch` to a left
    // index addresses either channel.
    apply(engine, {{kDlyLNum + ch, centre(1, 5)}, {kDlyLDen + ch, centre(7, 13)}});  // 3/16
    engine.setParameter(kDlyLMode + ch, centre(1, 2));
    const ParameterChanges changes = engine.setParameter(kDlyLMode + ch, centre(0, 2));
    // ASSERT rather than EXPECT, because the entries read below mean something only if the count
    // is right.
    ASSERT_EQ(changes.count, 2);
    EXPECT_EQ(changes.change[0].index, kDlyLRange + ch);
    EXPECT_FLOAT_EQ(changes.change[0].value, centre(1, 3)) << "375 ms needs the 1000 ms range";
    EXPECT_EQ(changes.change[1].index, kDlyLTime + ch);
    // 375 ms of the 1000 ms range is 0.375. The range comes first in the report and the time
    // value, which depends on it, second.
    EXPECT_NEAR(changes.change[1].value, 0.375f, 1e-6f);
    EXPECT_EQ(engine.setParameter(kDlyLMode + ch, centre(1, 2)).count, 0) << "note mode";
  }
}

TEST_F(EngineTest, RangeChangeReportsTheRescaledTimeValue) {
  for (int ch : {0, 1}) {
    // The channel still has its construction time of 2000 ms here, which the 100 ms range cannot
    // hold, so the time value ends at its upper limit.
    ParameterChanges changes = engine.setParameter(kDlyLRange + ch, centre(0, 3));
    ASSERT_EQ(changes.count, 1);
    EXPECT_EQ(changes.change[0].index, kDlyLTime + ch);
    EXPECT_FLOAT_EQ(changes.change[0].value, 1.0f) << "2000 ms is beyond 100 ms";
    // The limit applied in the step before is lasting: the engine now rescales from 100 ms, not
    // from the earlier 2000 ms, hence 100 / 5000 = 0.02.
    changes = engine.setParameter(kDlyLRange + ch, centre(2, 3));
    ASSERT_EQ(changes.count, 1);
    EXPECT_FLOAT_EQ(changes.change[0].value, 0.02f) << "100 ms of 5000 ms";
  }
  // Parameters that move no other parameter report nothing, not even themselves.
  EXPECT_EQ(engine.setParameter(kDlyLTime, 0.3f).count, 0);
  EXPECT_EQ(engine.setParameter(kMainMix, 0.3f).count, 0);
}

// The left channel runs on notes and the right on time, so one tempo change shows both behaviours
// in the same render.
TEST_F(EngineTest, TempoFollowsTheHostInNoteModeOnly) {
  engine.setParameter(kDlyLNum, centre(0, 5));   // 1
  engine.setParameter(kDlyLDen, centre(3, 13));  // 4
  engine.setParameter(kDlyLMode, centre(1, 2));
  engine.setParameter(kDlyRRange, centre(1, 3));
  engine.setParameter(kDlyRTime, 0.3f);
  BlockHostInfo host;
  host.hasTempo = true;
  host.tempo = 100.0;
  // Clears whatever was counted during the setup, so the counts below belong to the two renders
  // alone.
  recorder.calls = 0;
  click(64, host);
  // A quarter note at 100 bpm is 60000 / 100 = 600 ms. The right channel stays at 0.3 of 1000 ms.
  EXPECT_FLOAT_EQ(engine.delayTimeMs(0), 600.0f);
  EXPECT_FLOAT_EQ(engine.delayTimeMs(1), 300.0f);
  EXPECT_EQ(recorder.calls, 1);
  EXPECT_FLOAT_EQ(recorder.last, 100.0f);
  click(64, host);
  EXPECT_EQ(recorder.calls, 1) << "an unchanged tempo recalculates nothing";
}

TEST_F(EngineTest, LfoNoteRateFollowsTheTempo) {
  engine.setParameter(kModLfoNum, centre(0, 5));   // 1
  engine.setParameter(kModLfoDen, centre(3, 13));  // 4
  engine.setParameter(kModLfoMode, centre(1, 2));
  // A quarter note at 120 bpm lasts 0.5 s, which gives 2 cycles per second; at 60 bpm it lasts 1 s
  // and gives 1 Hz.
  EXPECT_FLOAT_EQ(engine.lfoRateHz(), 2.0f);
  // The tempo is set as a fraction of the bpm span, so 60 bpm is converted first. The rounding in
  // that conversion is why the next check allows a tolerance.
  engine.setTempoValue((60.0f - kMinBpm) / kBpmSpan);
  EXPECT_NEAR(engine.lfoRateHz(), 1.0f, 1e-5f);
}

TEST_F(EngineTest, ResumeAtANewRateResizesEverything) {
  engine.setParameter(kDlyLRange, centre(1, 3));
  engine.setParameter(kDlyLTime, 0.25f);
  engine.changeSampleRate(96000.0f);
  engine.reset();
  // Five seconds at 96000 Hz plus one sample. The delay time in milliseconds must survive the
  // resize, while its length in samples grows with the rate.
  EXPECT_EQ(engine.delayBufferLength(), 480001);
  EXPECT_EQ(engine.driveWindowLength(), 8);
  EXPECT_FLOAT_EQ(engine.delayTimeMs(0), 250.0f);
  plainDelay();
  engine.setParameter(kDlyLRange, centre(1, 3));
  engine.setParameter(kDlyLTime, 0.25f);
  engine.suspend();
  const std::vector<float> out = click(48000);
  // 250 ms at 96000 Hz is 24000 samples, half of the 48000 rendered.
  EXPECT_EQ(firstAbove(out, 0.1f), 24000);
}

// Both ends of each range are accepted. A value outside is replaced by the default, 44100 Hz or
// 1024 samples, and not moved to the nearest limit: 200001 gives 44100, not 200000. NaN counts as
// outside.
TEST_F(EngineTest, SampleRateAndLatencyLimits) {
  EXPECT_EQ(Engine::acceptedSampleRate(4095.0f), 44100.0f);
  EXPECT_EQ(Engine::acceptedSampleRate(4096.0f), 4096.0f);
  EXPECT_EQ(Engine::acceptedSampleRate(200000.0f), 200000.0f);
  EXPECT_EQ(Engine::acceptedSampleRate(200001.0f), 44100.0f);
  EXPECT_EQ(Engine::acceptedSampleRate(NAN), 44100.0f);
  EXPECT_EQ(Engine::acceptedMeterLength(0), 1024);
  EXPECT_EQ(Engine::acceptedMeterLength(1), 1);
  EXPECT_EQ(Engine::acceptedMeterLength(44100), 44100);
  EXPECT_EQ(Engine::acceptedMeterLength(44101), 1024);
}

TEST_F(EngineTest, SuspendSilencesTheLinesAndKeepsTheSettings) {
  plainDelay();
  engine.setParameter(kDlyLRange, centre(0, 3));
  engine.setParameter(kDlyLTime, 0.5f);
  engine.setParameter(kDlyRRange, centre(0, 3));
  engine.setParameter(kDlyRTime, 0.5f);
  engine.suspend();
  std::vector<float> in(1000, 0.5f), outL(1000), outR(1000);
  engine.process(in.data(), in.data(), outL.data(), outR.data(), 1000, {});
  engine.suspend();
  std::vector<float> silence(4000, 0.0f);
  engine.process(silence.data(), silence.data(), outL.data(), outR.data(), 1000, {});
  for (float x : outL) EXPECT_EQ(x, 0.0f);
  // Half of the 100 ms range, as set before both calls to suspend.
  EXPECT_FLOAT_EQ(engine.delayTimeMs(0), 50.0f);
}

// A hot input (Main In well above unity) into a resonant, modulated filter must
// not send the saturating band state off to infinity, in any position.
class HotFilter : public ::testing::TestWithParam<int> {};

TEST_P(HotFilter, StaysFinite) {
  // One test number covers every pair of mode and type: 5, for example, gives mode 1 and type 2.
  const int mode = GetParam() / 3, type = GetParam() % 3;
  Engine engine;
  // The left delay is 30 ms with feedback, so in the 51200 frames rendered, over a second at 44100
  // Hz, the signal passes through the loop many times and has room to grow.
  apply(engine, {{kFltOn, 1.0f},
                 {kFltMode, centre(mode, 3)},
                 {kFltType, centre(type, 3)},
                 {kFltRes, 0.7f},
                 {kModOn, 1.0f},
                 {kModSource, 0.5f},
                 {kFltMod, 1.0f},
                 {kMainIn, 0.6f},
                 {kDlyLFb, 0.6f},
                 {kDlyRFb, 0.6f},
                 {kDlyLRange, centre(0, 3)},
                 {kDlyLTime, 0.3f}});
  std::vector<float> in(512), outL(512), outR(512);
  test::TestNoise noise(1);
  for (int block = 0; block < 100; ++block) {
    fillNoise(in, noise, 2.6f);
    engine.process(in.data(), in.data(), outL.data(), outR.data(), 512, {});
    for (int i = 0; i < 512; ++i)
      ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << "block " << block;
  }
}

INSTANTIATE_TEST_SUITE_P(ModesAndTypes, HotFilter, ::testing::Range(0, 9));

// Ten seconds of silence after a loud burst, with every section on: no state of
// the engine may decay into subnormal numbers, which would make silence cost
// many times more per block on most processors.
struct DenormalCase {
  // `name` becomes part of the test's name. `filterMode` is a step number that goes through
  // centre(), whereas `reverbType` and `vcoOn` are parameter values used as they are.
  const char* name;
  int filterMode;
  float reverbType;
  float vcoOn;
};

class EngineDenormals : public ::testing::TestWithParam<DenormalCase> {};

TEST_P(EngineDenormals, NoStateIsSubnormalAfterTenSecondsOfSilence) {
  const DenormalCase& c = GetParam();
  Engine engine;
  apply(engine, {{kFltOn, 1.0f},
                 {kFltMode, centre(c.filterMode, 3)},
                 {kFltRes, 0.6f},
                 {kDrvOn, 1.0f},
                 {kDrvGain, 0.5f},
                 {kModOn, 1.0f},
                 {kVcoMod, 0.8f},
                 {kFltMod, 0.8f},
                 {kModSource, 0.5f},
                 {kVcoOn, c.vcoOn},
                 {kRvbOn, 1.0f},
                 {kRvbType, c.reverbType},
                 {kDlyLFb, 0.7f},
                 {kDlyRFb, 0.7f},
                 {kDlyLRange, centre(1, 3)},
                 {kDlyLTime, 0.3f},
                 {kDlyRRange, centre(1, 3)},
                 {kDlyRTime, 0.45f}});
  const int block = 512;
  std::vector<float> in(block), outL(block), outR(block);
  test::TestNoise noise(7);
  // Whole blocks only: 86 blocks of noise, then 861 of silence, which is slightly under ten
  // seconds.
  const int burstBlocks = 44100 / block, silentBlocks = 10 * 44100 / block;
  for (int b = 0; b < burstBlocks + silentBlocks; ++b) {
    fillNoise(in, noise, b < burstBlocks ? 0.5f : 0.0f);
    engine.process(in.data(), in.data(), outL.data(), outR.data(), block, {});
  }
  const std::vector<float> state = engine.stateSnapshot();
  // Guards against an empty pass: a snapshot that left out the long buffers would hold few values
  // and so could show no subnormal ones.
  ASSERT_GT(state.size(), 100000u) << "the lines and the reverb rings are inspected";
  size_t subnormal = 0;
  // Exact zeros are classified apart from subnormals and are allowed. Counting instead of stopping
  // at the first hit lets a failure show how much of the state is affected.
  for (float x : state) subnormal += std::fpclassify(x) == FP_SUBNORMAL ? 1 : 0;
  EXPECT_EQ(subnormal, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sections, EngineDenormals,
                         ::testing::Values(DenormalCase{"FeedbackFilterPlateVco", 1, 1.0f, 1.0f},
                                           DenormalCase{"EffectFilterSpringVco", 2, 0.0f, 1.0f},
                                           DenormalCase{"InputFilterPlateDirect", 0, 1.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<DenormalCase>& info) {
                           // Googletest accepts only letters, digits and underscores here, and the
                           // names must differ from each other.
                           return info.param.name;
                         });

// Non-finite input enters the engine as 0: in every combination of the
// sections the output stays finite from the first sample and is exactly the
// output of the same input with those samples at 0, and no state keeps a
// non-finite value. Subnormal input enters as 0 too.
struct PoisonCase {
  // `name` goes into the test's name; `value` replaces the chosen input samples.
  const char* name;
  float value;
};

class PoisonedInput : public ::testing::TestWithParam<std::tuple<int, PoisonCase>> {
 protected:
  static constexpr int kBlock = 256;
  static constexpr int kBlocks = 24;
  // Bursts of a few samples, in both channels and at the edges of blocks.
  static bool poisoned(int frame, int channel) {
    // Hits frames 100 to 103 of each block on the left and 100 to 104 on the right, so frame 104
    // is bad in one channel only, as is the very first frame.
    const int inBlock = frame % kBlock;
    if (frame == 0 && channel == 0) return true;
    if (inBlock >= 100 && inBlock < 104 + channel) return true;
    // The last frame of every fifth block, beginning with the first: frames 255, 1535, 2815 and so
    // on.
    return frame % (5 * kBlock) == kBlock - 1;
  }
  static void configure(Engine& engine, int sections) {
    // Each of the five low bits of `sections` switches one section. The same number also picks the
    // filter mode and reverb type, so these vary without further test runs. For example, 21 is
    // binary 10101: filter, modulation and reverb on, filter mode 0, reverb type 1.
    const auto on = [sections](int bit) { return (sections & (1 << bit)) ? 1.0f : 0.0f; };
    apply(engine, {{kFltOn, on(0)},
                   {kDrvOn, on(1)},
                   {kModOn, on(2)},
                   {kVcoOn, on(3)},
                   {kRvbOn, on(4)},
                   {kFltMode, centre(sections % 3, 3)},
                   {kRvbType, centre(sections / 3 % 2, 2)},
                   {kRvbAmt, 0.6f},
                   {kFltRes, 0.6f},
                   {kDrvGain, 0.6f},
                   {kModSource, 0.5f},
                   {kVcoMod, 0.8f},
                   {kFltMod, 0.8f},
                   {kDlyLFb, 0.7f},
                   {kDlyRFb, 0.6f},
                   {kDlyLRange, centre(0, 3)},
                   {kDlyLTime, 0.3f},
                   {kDlyRRange, centre(0, 3)},
                   {kDlyRTime, 0.45f}});
  }
  // Renders noise with the bursts set to `value`; returns both outputs, left then right.
  static std::vector<float> render(int sections, float value, std::vector<float>* state = nullptr) {
    // A new engine and a noise source with a fixed seed make two calls with the same `sections`
    // differ only in the replaced samples.
    Engine engine;
    configure(engine, sections);
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock), out;
    test::TestNoise noise(11);
    for (int b = 0; b < kBlocks; ++b) {
      fillNoise(inL, noise, 0.5f);
      fillNoise(inR, noise, 0.5f);
      for (int i = 0; i < kBlock; ++i) {
        // The noise is drawn for the full block before samples are overwritten, so the samples
        // around a burst are the same for any `value`.
        if (poisoned(b * kBlock + i, 0)) inL[i] = value;
        if (poisoned(b * kBlock + i, 1)) inR[i] = value;
      }
      engine.process(inL.data(), inR.data(), outL.data(), outR.data(), kBlock, {});
      // The channels alternate block by block: 256 left samples, then 256 right. Output sample 600
      // is therefore left frame 88 of the second block.
      out.insert(out.end(), outL.begin(), outL.end());
      out.insert(out.end(), outR.begin(), outR.end());
    }
    if (state) *state = engine.stateSnapshot();
    return out;
  }
};

TEST_P(PoisonedInput, EntersAsZero) {
  const int sections = std::get<0>(GetParam());
  const PoisonCase& poison = std::get<1>(GetParam());
  std::vector<float> state;
  const std::vector<float> poisonedOut = render(sections, poison.value, &state);
  // The reference run puts 0 in the same places, so the comparison can demand exact equality
  // instead of a tolerance.
  const std::vector<float> zeroOut = render(sections, 0.0f);
  ASSERT_EQ(poisonedOut.size(), zeroOut.size());
  for (size_t i = 0; i < poisonedOut.size(); ++i) {
    // Checked before the comparison so that a NaN is reported as non-finite and not as a plain
    // mismatch.
    ASSERT_TRUE(std::isfinite(poisonedOut[i])) << "output sample " << i;
    ASSERT_EQ(poisonedOut[i], zeroOut[i]) << "output sample " << i;
  }
  // Finds a bad value that is held in a buffer or filter but has not reached the output by the end
  // of the run.
  for (float x : state) ASSERT_TRUE(std::isfinite(x));
}

INSTANTIATE_TEST_SUITE_P(
    EverySectionCombination, PoisonedInput,
    ::testing::Combine(::testing::Range(0, 32),
                       ::testing::Values(PoisonCase{"NaN", std::nanf("")},
                                         PoisonCase{"PlusInfinity", INFINITY},
                                         PoisonCase{"MinusInfinity", -INFINITY},
                                         PoisonCase{"Subnormal", 1.0e-39f},
                                         PoisonCase{"NegativeSubnormal", -1.0e-40f})),
    [](const ::testing::TestParamInfo<std::tuple<int, PoisonCase>>& info) {
      // Combines both parameters, as in "NaNSections21", so each of the 160 tests has a name of
      // its own.
      return std::string(std::get<1>(info.param).name) + "Sections" +
             std::to_string(std::get<0>(info.param));
    });

// A whole block of NaN with the sections on, then noise: the engine recovers at once.
TEST(PoisonedInputBlock, AWholeBlockOfNanLeavesNoTrace) {
  Engine poisoned, clean;
  for (Engine* engine : {&poisoned, &clean}) {
    apply(*engine, {{kFltOn, 1.0f},
                    {kModOn, 1.0f},
                    {kFltMode, centre(1, 3)},
                    {kRvbOn, 1.0f},
                    {kDrvOn, 1.0f},
                    {kDlyLFb, 0.8f},
                    {kDlyRFb, 0.8f}});
  }
  const int frames = 512;
  std::vector<float> nan(frames, std::nanf("")), zero(frames, 0.0f), noise(frames);
  std::vector<float> outL(frames), outR(frames), refL(frames), refR(frames);
  poisoned.process(nan.data(), nan.data(), outL.data(), outR.data(), frames, {});
  // The reference engine gets a block of zeros instead of skipping one, so both engines have run
  // the same number of frames when the shared noise begins.
  clean.process(zero.data(), zero.data(), refL.data(), refR.data(), frames, {});
  test::TestNoise source(3);
  // The delay time is left at its construction value of 2000 ms, about 172 blocks at 44100 Hz. 200
  // blocks are thus enough for whatever the first block left in the lines to come back out.
  for (int block = 0; block < 200; ++block) {
    fillNoise(noise, source, 0.5f);
    poisoned.process(noise.data(), noise.data(), outL.data(), outR.data(), frames, {});
    clean.process(noise.data(), noise.data(), refL.data(), refR.data(), frames, {});
    for (int i = 0; i < frames; ++i) {
      ASSERT_EQ(outL[i], refL[i]) << "block " << block << " frame " << i;
      ASSERT_EQ(outR[i], refR[i]) << "block " << block << " frame " << i;
    }
  }
}

// The input meters depend on the input and its gain alone, whichever way the
// loop runs: a plain delay of 0 ms goes sample by sample, one of 300 ms runs
// stage by stage over whole runs once the smoothers have settled. Meter rings
// shorter than a run wrap within it.
class MeterRuns : public ::testing::TestWithParam<std::tuple<int, int>> {};

// The two engines differ only in delay time, 0 ms against 300 ms. Their outputs therefore differ
// and are not compared; both write to the same buffers, and only the meter readings must agree
// exactly.
TEST_P(MeterRuns, SamePeaksSampleBySampleAndInRuns) {
  const int meterLength = std::get<0>(GetParam());
  const int block = std::get<1>(GetParam());
  Engine bySample, inRuns;
  for (Engine* engine : {&bySample, &inRuns}) {
    apply(*engine, {{kVcoOn, 0.0f},
                    {kDlyLFb, 0.5f},
                    {kDlyRFb, 0.5f},
                    {kDlyLRange, centre(1, 3)},
                    {kDlyRRange, centre(1, 3)},
                    {kMainIn, 0.6f}});
    engine->setMeterLength(meterLength);
  }
  apply(bySample, {{kDlyLTime, 0.0f}, {kDlyRTime, 0.0f}});
  apply(inRuns, {{kDlyLTime, 0.3f}, {kDlyRTime, 0.3f}});
  for (Engine* engine : {&bySample, &inRuns}) engine->suspend();
  std::vector<float> inL(block), inR(block), outL(block), outR(block);
  test::TestNoise noise(5);
  for (int b = 0; b < 44100 / block; ++b) {
    // Peaks that rise and fall, so both the maxima and the minima move.
    fillNoise(inL, noise, 0.1f + 0.4f * static_cast<float>(b % 7) / 6.0f);
    // The left peak climbs from 0.1 to 0.5 over 7 blocks while the right falls from 0.5 to 0.1
    // over 5, so the pair of levels repeats only after 35 blocks.
    fillNoise(inR, noise, 0.5f - 0.4f * static_cast<float>(b % 5) / 4.0f);
    float peaks[2][2];
    int which = 0;
    for (Engine* engine : {&bySample, &inRuns}) {
      engine->process(inL.data(), inR.data(), outL.data(), outR.data(), block, {});
      // The meters are read after every block in both engines, so the readings compared cover the
      // same input.
      engine->readMeters(peaks[which][0], peaks[which][1]);
      ++which;
    }
    ASSERT_EQ(peaks[0][0], peaks[1][0]) << "block " << b;
    ASSERT_EQ(peaks[0][1], peaks[1][1]) << "block " << b;
  }
}

// Lengths 1 and 7 are shorter than either block size, 64 and 65 lie between the two, and 1024
// exceeds both. 64 divides a block of 512 evenly and 65 does not, so the ring also wraps at
// shifting positions.
INSTANTIATE_TEST_SUITE_P(LengthsAndBlocks, MeterRuns,
                         ::testing::Combine(::testing::Values(1, 7, 64, 65, 1024),
                                            ::testing::Values(512, 37)));

}  // namespace
}  // namespace tyx
