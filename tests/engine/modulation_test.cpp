#include "engine/modulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/random.h"

namespace tyx {
namespace {

constexpr float kFs = 44100.0f;
// Mod LfoRate 0.5 gives 3 Hz: one cycle is 14700 samples at 44100 Hz.
constexpr float kThreeHz = 0.5f;
constexpr int kThreeHzCycle = 14700;
constexpr float kCentreOffset = 0.5f;  // offset 0
constexpr float kMaxOffset = 1.0f;     // +pi/2: channels pi apart

float smootherL(float fs) {
  return std::exp(-6.2831855f * 30.0f / fs);
}

// The envelope follower and the modulation step as the processing loop runs
// them: the envelope states held outside the stage for the sample.
void updateEnvelope(Modulation& mod, float magnitudeL, float magnitudeR, float source) {
  Modulation::Envelopes envelopes = mod.envelopes();
  Modulation::updateEnvelope(envelopes, magnitudeL, magnitudeR, source, mod.envelopeSettings());
  mod.storeEnvelopes(envelopes);
}
void modulationStep(Modulation& mod, float source, float vcoDepth, float filterDepth,
                    float& factorL, float& factorR, float& cutoffFactor) {
  mod.step(mod.envelopes(), source, vcoDepth, filterDepth, factorL, factorR, cutoffFactor);
}

// An LFO at the loop's rate, prepared as the parameter setter would.
struct Lfo {
  Modulation mod;
  explicit Lfo(int wave, float rateV = kThreeHz, float offsetV = kCentreOffset) {
    mod.setSampleRate(kFs, smootherL(kFs), 1.0f - smootherL(kFs), 4);
    mod.setFreeRate(rateV);
    mod.setOffset(offsetV);
    mod.setWave(wave);
    mod.reset();
  }
  // One LFO-only step (source 0); returns the left output.
  float step() {
    float fl, fr, fc;
    modulationStep(mod, 0.0f, 1.0f, 0.0f, fl, fr, fc);
    return mod.lfoOutput(0);
  }
  std::vector<float> run(int n, int ch = 0) {
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
      step();
      out[i] = mod.lfoOutput(ch);
    }
    return out;
  }
};

// ---------------------------------------------------------------------------
// Waveforms over one cycle

struct ShapePoint {
  float cycleFraction;
  float sine;
  float triangle;
};
// "sin" reads the table at phase + pi, so it starts downwards; "tri" starts upwards.
constexpr ShapePoint kShapeTable[] = {
    {0.0f, 0.0f, 0.0f}, {0.125f, -0.7071f, 0.5f}, {0.25f, -1.0f, 1.0f}, {0.375f, -0.7071f, 0.5f},
    {0.5f, 0.0f, 0.0f}, {0.625f, 0.7071f, -0.5f}, {0.75f, 1.0f, -1.0f}, {0.875f, 0.7071f, -0.5f},
};

TEST(LfoShape, SineAndTriangleFollowTheirTablesOverOneCycle) {
  Lfo sine(Modulation::kSine), triangle(Modulation::kTriangle);
  const std::vector<float> s = sine.run(kThreeHzCycle + 1);
  const std::vector<float> t = triangle.run(kThreeHzCycle + 1);
  for (const ShapePoint& p : kShapeTable) {
    const int k = static_cast<int>(p.cycleFraction * kThreeHzCycle);
    SCOPED_TRACE(p.cycleFraction);
    // Table steps of 1/159 rad and float phase accumulation allow about 0.01.
    EXPECT_NEAR(s[k], p.sine, 0.01f);
    EXPECT_NEAR(t[k], p.triangle, 0.002f);
  }
  // One full cycle later the waves repeat.
  EXPECT_NEAR(s[kThreeHzCycle], s[0], 0.01f);
  EXPECT_NEAR(t[kThreeHzCycle], t[0], 0.002f);
}

TEST(LfoShape, SquareSettlesToPlusMinusOneWithA30HzEdge) {
  Lfo square(Modulation::kSquare);
  const std::vector<float> out = square.run(2 * kThreeHzCycle);
  // Positive phase (first half cycle) is +1, negative phase -1, once settled.
  EXPECT_NEAR(out[kThreeHzCycle * 45 / 100], 1.0f, 1e-5f);
  EXPECT_NEAR(out[kThreeHzCycle * 95 / 100], -1.0f, 1e-5f);
  EXPECT_NEAR(out[kThreeHzCycle + kThreeHzCycle * 45 / 100], 1.0f, 1e-5f);

  // The falling edge at mid-cycle is a one-pole glide, not a jump.
  int edge = kThreeHzCycle / 4;
  while (out[edge] > 0.9999f) ++edge;
  EXPECT_NEAR(edge, kThreeHzCycle / 2, 2);
  const float l = smootherL(kFs);
  for (int j : {0, 100, 234, 1000}) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(out[edge + j], -1.0f + 2.0f * std::pow(l, static_cast<float>(j + 1)), 2e-4f);
  }
}

TEST(LfoShape, SawIsASmoothedRampThatLagsByTheSmootherDelay) {
  Lfo saw(Modulation::kSaw);
  const std::vector<float> out = saw.run(2 * kThreeHzCycle);
  const float l = smootherL(kFs), h = 1.0f - l;
  const float slopePerSample = 2.0f / kThreeHzCycle;  // -1..1 over one cycle
  const float lag = slopePerSample * l / h;
  // Settled ramp: phase/pi, delayed by the one-pole.
  EXPECT_NEAR(out[kThreeHzCycle / 4], 0.5f - lag, 1e-3f);
  EXPECT_NEAR(out[kThreeHzCycle * 3 / 4], -0.5f - lag, 1e-3f);
  EXPECT_NEAR(out[kThreeHzCycle + kThreeHzCycle / 4], 0.5f - lag, 1e-3f);
  // The drop from +1 to -1 is rounded: no step larger than the smoother allows.
  for (int i = 1; i < static_cast<int>(out.size()); ++i)
    ASSERT_LE(std::fabs(out[i] - out[i - 1]), 2.0f * h + 1e-4f) << i;
}

// ---------------------------------------------------------------------------
// Stereo offset and phase placement

class LfoOffsetPerWave : public ::testing::TestWithParam<int> {};

TEST_P(LfoOffsetPerWave, CentreOffsetMovesBothChannelsIdentically) {
  Lfo lfo(GetParam(), /*rateV=*/1.0f);  // 15 Hz: many random draws
  for (int i = 0; i < 20000; ++i) {
    lfo.step();
    ASSERT_EQ(lfo.mod.lfoOutput(0), lfo.mod.lfoOutput(1)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(AllWaves, LfoOffsetPerWave,
                         ::testing::Values(Modulation::kSine, Modulation::kSquare,
                                           Modulation::kTriangle, Modulation::kSaw,
                                           Modulation::kRandom));

TEST(LfoOffset, ExtremeOffsetsGiveOppositePhases) {
  for (float offsetV : {0.0f, kMaxOffset}) {
    for (int wave : {Modulation::kSine, Modulation::kTriangle, Modulation::kSquare}) {
      SCOPED_TRACE(::testing::Message() << "offset " << offsetV << " wave " << wave);
      Lfo lfo(wave, kThreeHz, offsetV);
      for (int i = 0; i < 2 * kThreeHzCycle; ++i) {
        lfo.step();
        // Two table lookups, each up to 1/159 rad off.
        ASSERT_NEAR(lfo.mod.lfoOutput(0), -lfo.mod.lfoOutput(1), 0.02f) << i;
      }
    }
  }
}

TEST(LfoOffset, OffsetChangeReplacesChannelsAroundTheRunningCycle) {
  Lfo moved(Modulation::kTriangle, kThreeHz, kCentreOffset);
  Lfo reference(Modulation::kTriangle, kThreeHz, 0.8f);
  for (int i = 0; i < 5000; ++i) {
    moved.step();
    reference.step();
  }
  moved.mod.setOffset(0.8f);
  for (int i = 0; i < 3000; ++i) {
    moved.step();
    reference.step();
    // Equal up to the rounding of 5000 phase steps.
    ASSERT_NEAR(moved.mod.lfoOutput(0), reference.mod.lfoOutput(0), 1e-3f) << i;
    ASSERT_NEAR(moved.mod.lfoOutput(1), reference.mod.lfoOutput(1), 1e-3f) << i;
  }
}

TEST(LfoPlacement, WaveChangeRestartsTheCycleAtPhaseZero) {
  constexpr float kQuarterPiOffset = 0.75f;  // (0.75 - 0.5) * pi = pi/4
  Lfo lfo(Modulation::kSine, kThreeHz, kQuarterPiOffset);
  for (int i = 0; i < 5000; ++i) lfo.step();
  lfo.mod.setWave(Modulation::kTriangle);
  lfo.step();
  // Left at -pi/4, right at +pi/4.
  EXPECT_NEAR(lfo.mod.lfoOutput(0), -0.5f, 1e-5f);
  EXPECT_NEAR(lfo.mod.lfoOutput(1), 0.5f, 1e-5f);

  // From there on it runs exactly like a freshly started triangle.
  Lfo fresh(Modulation::kTriangle, kThreeHz, kQuarterPiOffset);
  fresh.step();
  for (int i = 0; i < kThreeHzCycle; ++i) {
    lfo.step();
    fresh.step();
    ASSERT_EQ(lfo.mod.lfoOutput(0), fresh.mod.lfoOutput(0)) << i;
    ASSERT_EQ(lfo.mod.lfoOutput(1), fresh.mod.lfoOutput(1)) << i;
  }
}

TEST(LfoPlacement, ResetRestartsTheCycleAndClearsOutputsAndEnvelopes) {
  Lfo lfo(Modulation::kSaw, kThreeHz, 0.3f);
  for (int i = 0; i < 4000; ++i) {
    updateEnvelope(lfo.mod, 0.7f, 0.2f, 0.5f);
    lfo.step();
  }
  lfo.mod.reset();
  EXPECT_EQ(lfo.mod.lfoOutput(0), 0.0f);
  EXPECT_EQ(lfo.mod.envelopeState(0), 0.0f);
  EXPECT_EQ(lfo.mod.envelopeState(1), 0.0f);
  Lfo fresh(Modulation::kSaw, kThreeHz, 0.3f);
  for (int i = 0; i < 3000; ++i) {
    lfo.step();
    fresh.step();
    ASSERT_EQ(lfo.mod.lfoOutput(0), fresh.mod.lfoOutput(0)) << i;
    ASSERT_EQ(lfo.mod.lfoOutput(1), fresh.mod.lfoOutput(1)) << i;
  }
}

// ---------------------------------------------------------------------------
// Rates

TEST(LfoRate, FreeRateIsSixteenToTheVMinusOneWithAFloor) {
  Modulation mod;
  mod.setFreeRate(0.5f);
  EXPECT_FLOAT_EQ(mod.rateHz(), 3.0f);
  mod.setFreeRate(1.0f);
  EXPECT_FLOAT_EQ(mod.rateHz(), 15.0f);
  mod.setFreeRate(0.0f);
  EXPECT_FLOAT_EQ(mod.rateHz(), 0.01f);
}

struct NoteRateCase {
  int numeratorIndex;    // 1, 2, 3, 4, 8
  int denominatorIndex;  // 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96
  float bpm;
  float expectedHz;
};
constexpr NoteRateCase kNoteRates[] = {
    {0, 3, 120.0f, 2.0f},        // 1/4 at 120 BPM
    {1, 3, 120.0f, 1.0f},        // 2/4
    {2, 4, 90.0f, 0.75f},        // 3/6
    {4, 0, 30.0f, 0.015625f},    // 8/1, slowest the tempo range allows
    {0, 12, 400.0f, 15.0f},      // 1/96 at 400 BPM would be 160 Hz
    {3, 9, 200.0f, 6.6666665f},  // 4/32
};

TEST(LfoRate, NoteModeRateFollowsNoteValueAndTempo) {
  for (const NoteRateCase& c : kNoteRates) {
    SCOPED_TRACE(::testing::Message()
                 << c.numeratorIndex << "/" << c.denominatorIndex << " @ " << c.bpm);
    Modulation mod;
    mod.setMode(Modulation::kNoteRate);
    mod.setNumerator(c.numeratorIndex);
    mod.setDenominator(c.denominatorIndex);
    mod.tempoSync(c.bpm);
    EXPECT_FLOAT_EQ(mod.rateHz(), c.expectedHz);
  }
}

TEST(LfoRate, NoteRateOfTwoHertzGivesCyclesOf22050Samples) {
  Lfo lfo(Modulation::kTriangle);
  lfo.mod.setMode(Modulation::kNoteRate);
  lfo.mod.setNumerator(0);
  lfo.mod.setDenominator(3);
  lfo.mod.tempoSync(120.0f);
  std::vector<int> upwardCrossings;
  float previous = lfo.step();
  for (int i = 1; i < 5 * 22050; ++i) {
    const float value = lfo.step();
    if (previous < 0.0f && value >= 0.0f) upwardCrossings.push_back(i);
    previous = value;
  }
  ASSERT_GE(upwardCrossings.size(), 4u);
  // Float phase steps near pi round by up to 1e-7 rad each: within 0.1 %.
  for (size_t k = 1; k < upwardCrossings.size(); ++k)
    EXPECT_NEAR(upwardCrossings[k] - upwardCrossings[k - 1], 22050, 22);
}

TEST(LfoRate, FreeRateMovesANoteRateUntilTheNextTempoSync) {
  Modulation mod;
  mod.setMode(Modulation::kNoteRate);
  mod.setDenominator(3);
  mod.tempoSync(120.0f);
  mod.setFreeRate(0.5f);
  EXPECT_FLOAT_EQ(mod.rateHz(), 3.0f);
  mod.tempoSync(120.0f);
  EXPECT_FLOAT_EQ(mod.rateHz(), 2.0f);
  // Back in free mode the tempo no longer moves it.
  mod.setMode(Modulation::kFreeRate);
  mod.tempoSync(60.0f);
  EXPECT_FLOAT_EQ(mod.rateHz(), 2.0f);
}

TEST(LfoRate, SampleRateChangeKeepsTheRateInHertz) {
  Lfo lfo(Modulation::kTriangle);
  constexpr float kFs96 = 96000.0f;
  lfo.mod.setSampleRate(kFs96, smootherL(kFs96), 1.0f - smootherL(kFs96), 8);
  lfo.mod.reset();
  // 3 Hz at 96000 Hz: the quarter-cycle peak at 8000 samples.
  const std::vector<float> out = lfo.run(8001);
  EXPECT_NEAR(out[8000], 1.0f, 1e-3f);
}

// ---------------------------------------------------------------------------
// Random waveform

std::vector<float> leftDraws(Lfo& lfo, int samples) {
  std::vector<float> draws;
  float previous = lfo.mod.lfoOutput(0);
  for (int i = 0; i < samples; ++i) {
    const float value = lfo.step();
    if (value != previous) draws.push_back(value);
    previous = value;
  }
  return draws;
}

TEST(LfoRandom, DrawsFourTimesPerCycleAndHoldsInBetween) {
  Lfo lfo(Modulation::kRandom, /*rateV=*/1.0f);  // 15 Hz: a draw every 735 samples
  std::vector<int> changes;
  float previous = 0.0f;
  float low = 1.0f, high = -1.0f, sum = 0.0f;
  for (int i = 0; i < 20 * 44100; ++i) {
    const float value = lfo.step();
    if (value != previous) {
      changes.push_back(i);
      low = std::min(low, value);
      high = std::max(high, value);
      sum += value;
    }
    previous = value;
  }
  ASSERT_NEAR(static_cast<double>(changes.size()), 20.0 * 15.0 * 4.0, 2.0);
  for (size_t k = 1; k < changes.size(); ++k) ASSERT_NEAR(changes[k] - changes[k - 1], 735, 1) << k;
  EXPECT_GE(low, -1.0f);
  EXPECT_LE(high, 1.0f);
  EXPECT_LT(low, -0.97f);
  EXPECT_GT(high, 0.97f);
  EXPECT_NEAR(sum / changes.size(), 0.0f, 0.06f);
}

TEST(LfoRandom, CentreOffsetTakesOneDrawForBothChannels) {
  // Same seed in both: with an offset each draw event takes two numbers (left,
  // right), without one a single number serves both channels.
  Lfo split(Modulation::kRandom, 1.0f, kMaxOffset);
  std::vector<float> splitLeft, splitRight;
  float previous = 0.0f;
  for (int i = 0; i < 44100; ++i) {
    split.step();
    if (split.mod.lfoOutput(0) != previous) {
      splitLeft.push_back(split.mod.lfoOutput(0));
      splitRight.push_back(split.mod.lfoOutput(1));
    }
    previous = split.mod.lfoOutput(0);
  }
  Lfo shared(Modulation::kRandom, 1.0f, kCentreOffset);
  const std::vector<float> sequence = leftDraws(shared, 2 * 44100);
  ASSERT_GE(sequence.size(), 2 * splitLeft.size());
  for (size_t k = 0; k < splitLeft.size(); ++k) {
    EXPECT_EQ(splitLeft[k], sequence[2 * k]) << k;
    EXPECT_EQ(splitRight[k], sequence[2 * k + 1]) << k;
  }
}

struct ResyncCase {
  int numeratorIndex;  // span of n whole notes, n from 1, 2, 3, 4, 8
  double songPositionPpq;
  float bpm;
  int drawAtSample;  // index within the block
};
constexpr ResyncCase kResyncs[] = {
    {0, 3.5, 120.0f, 11025 - 1},    // half a beat to bar 2
    {0, 4.0, 120.0f, 88200 - 1},    // on a boundary: the next one, a bar later
    {1, 3.5, 120.0f, 99225 - 1},    // spans of two bars: 4.5 beats
    {0, 0.0, 60.0f, 176400 - 1},    // song start: one bar of 4 s
    {2, 10.25, 100.0f, 46305 - 1},  // spans of 12 beats: 1.75 beats
};

TEST(LfoRandom, SongPositionReSyncDrawsAtTheFirstSampleOfTheNextSpan) {
  for (const ResyncCase& c : kResyncs) {
    SCOPED_TRACE(::testing::Message() << c.numeratorIndex << " " << c.songPositionPpq);
    // At 0.01 Hz the free timing would not draw for 25 s.
    Lfo lfo(Modulation::kRandom, /*rateV=*/0.0f);
    lfo.mod.setNumerator(c.numeratorIndex);
    lfo.mod.startBlock(true, c.songPositionPpq, c.bpm);
    int firstDraw = -1;
    for (int i = 0; i <= c.drawAtSample + 10 && firstDraw < 0; ++i)
      if (lfo.step() != 0.0f) firstDraw = i;
    EXPECT_EQ(firstDraw, c.drawAtSample);
  }
}

TEST(LfoRandom, ReSyncCountdownLastsOnlyForItsBlock) {
  Lfo lfo(Modulation::kRandom, 0.0f);
  lfo.mod.startBlock(true, 3.5, 120.0f);  // boundary 11025 samples ahead
  for (int i = 0; i < 512; ++i) lfo.step();
  lfo.mod.startBlock(false, 0.0, 120.0f);  // next block without a song position
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(lfo.step(), 0.0f) << i;
}

TEST(LfoRandom, ReSyncIsIgnoredByOtherWaves) {
  Lfo lfo(Modulation::kTriangle);
  Lfo reference(Modulation::kTriangle);
  lfo.mod.startBlock(true, 3.5, 120.0f);
  for (int i = 0; i < 12000; ++i) ASSERT_EQ(lfo.step(), reference.step()) << i;
}

// ---------------------------------------------------------------------------
// Envelope follower

struct EnvelopeTimeCase {
  float fs;
  int windowLength;
  float speedV;
  float timeMs;
};
constexpr EnvelopeTimeCase kEnvelopeTimes[] = {
    {44100.0f, 4, 0.0f, 100.0f}, {44100.0f, 4, 0.5f, 550.0f},  {44100.0f, 4, 1.0f, 1000.0f},
    {96000.0f, 8, 0.0f, 100.0f}, {22050.0f, 2, 1.0f, 1000.0f},
};

// The envelope time T is the period of the follower's corner frequency: it
// reaches 63 % of a step in T/(2*pi).
TEST(Envelope, RisesTo63PercentInTheEnvelopeTimeOverTwoPi) {
  for (const EnvelopeTimeCase& c : kEnvelopeTimes) {
    SCOPED_TRACE(::testing::Message() << c.fs << " Hz, " << c.timeMs << " ms");
    Modulation mod;
    mod.setSampleRate(c.fs, smootherL(c.fs), 1.0f - smootherL(c.fs), c.windowLength);
    mod.setEnvSpeed(c.speedV);
    mod.reset();
    EXPECT_FLOAT_EQ(mod.envTimeMs(), c.timeMs);
    const int samples =
        static_cast<int>(std::lround(c.timeMs * c.fs / (1000.0f * 2.0f * 3.14159265f)));
    for (int i = 0; i < samples; ++i) updateEnvelope(mod, 1.0f, 0.5f, 0.0f);
    EXPECT_NEAR(mod.envelopeState(0), 1.0f - std::exp(-1.0f), 2e-3f);
    EXPECT_NEAR(mod.envelopeState(1), 0.5f * (1.0f - std::exp(-1.0f)), 1e-3f);
  }
}

TEST(Envelope, SensitivityScalesTheSteadyLevel) {
  for (float sensV : {0.0f, 0.25f, 0.5f, 1.0f}) {
    SCOPED_TRACE(sensV);
    Modulation mod;
    mod.setSensitivity(sensV);
    for (int i = 0; i < 44100; ++i) updateEnvelope(mod, 0.1f, 0.1f, 0.0f);
    EXPECT_NEAR(mod.envelopeState(0), 0.1f * std::exp2(4.0f * sensV), 1e-4f);
  }
}

// Where flushFreeFor vouches for a span, no state of the span falls below the
// flush's identity threshold and the updates without the flush give the bits
// of those with it, in silence (the fastest decay) too; and it does vouch for
// states well above the threshold, so the fast path is taken.
TEST(Envelope, FlushFreeSpansGiveTheFlushedBits) {
  for (float fs : {4096.0f, 44100.0f, 200000.0f}) {
    for (float speedV : {0.0f, 1.0f}) {
      SCOPED_TRACE(::testing::Message() << fs << " Hz, speed " << speedV);
      Modulation mod;
      mod.setSampleRate(fs, smootherL(fs), 1.0f - smootherL(fs), 4);
      mod.setEnvSpeed(speedV);
      const Modulation::EnvelopeSettings settings = mod.envelopeSettings();
      int vouched = 0;
      for (float start = 0x1p-44f; start < 0x1p-26f; start *= 1.01f) {
        Modulation::Envelopes fast, flushed;
        fast.state[0] = flushed.state[0] = start;
        fast.state[1] = flushed.state[1] = 4.0f * start;
        if (!Modulation::flushFreeFor(fast, settings)) continue;
        ++vouched;
        for (int k = 0; k < Modulation::kFlushFreeSpan; ++k) {
          const float magnitude = k % 3 == 0 ? 0.0f : start * 0.001f;
          Modulation::updateEnvelope<false, false>(fast, magnitude, 0.0f, 0.0f, settings);
          Modulation::updateEnvelope<false>(flushed, magnitude, 0.0f, 0.0f, settings);
          // Where every state stays at the threshold or above, the flush
          // cannot change a bit (Flush.FastFormGivesTheSameBitsAsTheTwoAdditions).
          ASSERT_GE(std::min(fast.state[0], fast.state[1]), kFlushIdentityFrom) << start;
        }
        ASSERT_EQ(fast.state[0], flushed.state[0]) << start;
        ASSERT_EQ(fast.state[1], flushed.state[1]) << start;
      }
      EXPECT_GT(vouched, 0);
      Modulation::Envelopes loud;
      loud.state[0] = loud.state[1] = 1.0e-3f;
      EXPECT_TRUE(Modulation::flushFreeFor(loud, settings));
      Modulation::Envelopes quiet;
      quiet.state[0] = 1.0f;
      quiet.state[1] = 0.0f;
      EXPECT_FALSE(Modulation::flushFreeFor(quiet, settings));
    }
  }
}

TEST(Envelope, StatesNeverTurnSubnormalInTheSilenceAfterABurst) {
  for (float speedV : {0.0f, 1.0f}) {
    SCOPED_TRACE(speedV);
    Modulation mod;
    mod.setEnvSpeed(speedV);
    mod.setSensitivity(1.0f);
    for (int i = 0; i < 44100; ++i) updateEnvelope(mod, 1.0f, 0.8f, 0.5f);
    // The flush leaves either 0 or a tiny normal value on its 1e-25 grid.
    for (int i = 0; i < 10 * 44100; ++i) {
      updateEnvelope(mod, 0.0f, 0.0f, 0.5f);
      ASSERT_NE(std::fpclassify(mod.envelopeState(0)), FP_SUBNORMAL) << i;
      ASSERT_NE(std::fpclassify(mod.envelopeState(1)), FP_SUBNORMAL) << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Combination into clock-rate and cutoff factors

struct SilenceCase {
  float fs;
  int windowLength;
  float vcoDepth;
  float filterDepth;
};
constexpr SilenceCase kSilenceCases[] = {
    {44100.0f, 4, 1.0f, 1.0f}, {44100.0f, 4, -0.5f, 0.25f},  {22050.0f, 2, 1.0f, -1.0f},
    {96000.0f, 8, 0.7f, 0.5f}, {192000.0f, 16, -1.0f, 0.0f},
};

TEST(Combination, EnvelopeOnlyInSilenceGivesMinusOneOverNAndMinusThreeOctaves) {
  for (const SilenceCase& c : kSilenceCases) {
    SCOPED_TRACE(::testing::Message()
                 << "N " << c.windowLength << " d " << c.vcoDepth << " fm " << c.filterDepth);
    Modulation mod;
    mod.setSampleRate(c.fs, smootherL(c.fs), 1.0f - smootherL(c.fs), c.windowLength);
    mod.setWave(Modulation::kSine);
    mod.reset();
    float fl, fr, fc;
    for (int i = 0; i < 100; ++i) {
      updateEnvelope(mod, 0.0f, 0.0f, 1.0f);
      modulationStep(mod, 1.0f, c.vcoDepth, c.filterDepth, fl, fr, fc);
    }
    const float expectedClock = std::pow(2.0f, c.vcoDepth * (-1.0f / c.windowLength));
    EXPECT_FLOAT_EQ(fl, expectedClock);
    EXPECT_FLOAT_EQ(fr, expectedClock);
    EXPECT_FLOAT_EQ(fc, std::pow(2.0f, -3.0f * c.filterDepth));
  }
}

TEST(Combination, LfoOnlyDrivesEachClockByItsChannelAndTheCutoffByTheLeft) {
  Lfo lfo(Modulation::kTriangle, kThreeHz, 0.75f);
  constexpr float kDepth = 0.6f, kFilterDepth = -0.4f;
  for (int i = 0; i < 3000; ++i) {
    float fl, fr, fc;
    updateEnvelope(lfo.mod, 0.3f, 0.9f, 0.0f);  // ignored at source 0
    modulationStep(lfo.mod, 0.0f, kDepth, kFilterDepth, fl, fr, fc);
    const float left = lfo.mod.lfoOutput(0), right = lfo.mod.lfoOutput(1);
    ASSERT_FLOAT_EQ(fl, std::pow(2.0f, kDepth * left)) << i;
    ASSERT_FLOAT_EQ(fr, std::pow(2.0f, kDepth * right)) << i;
    ASSERT_FLOAT_EQ(fc, std::pow(2.0f, 3.0f * kFilterDepth * left)) << i;
  }
}

TEST(Combination, ClockSumIsLimitedToOneButTheCutoffSumIsNot) {
  Modulation mod;
  mod.setSensitivity(1.0f);  // x16: the envelope settles at 16
  float fl, fr, fc;
  for (int i = 0; i < 44100; ++i) {
    updateEnvelope(mod, 1.0f, 1.0f, 1.0f);
    modulationStep(mod, 1.0f, 0.5f, 0.1f, fl, fr, fc);
  }
  const float envelopeMod = 2.0f * (mod.envelopeState(0) - 0.5f);  // about 31
  EXPECT_GT(envelopeMod / 4.0f, 1.0f);
  EXPECT_FLOAT_EQ(fl, std::pow(2.0f, 0.5f));
  EXPECT_FLOAT_EQ(fr, std::pow(2.0f, 0.5f));
  EXPECT_FLOAT_EQ(fc, std::pow(2.0f, 3.0f * 0.1f * envelopeMod));
}

TEST(Combination, SourceCrossfadesLfoAndEnvelope) {
  Lfo lfo(Modulation::kTriangle);
  constexpr float kSource = 0.25f;
  float fl, fr, fc;
  for (int i = 0; i < 4000; ++i) {
    updateEnvelope(lfo.mod, 0.8f, 0.8f, kSource);
    modulationStep(lfo.mod, kSource, 1.0f, 1.0f / 3.0f, fl, fr, fc);
  }
  const float envelopeMod = 2.0f * kSource * (lfo.mod.envelopeState(0) - 0.5f);
  const float lfoPart = (1.0f - kSource) * lfo.mod.lfoOutput(0);
  EXPECT_NEAR(std::log2(fl), envelopeMod / 4.0f + lfoPart, 1e-5f);
  EXPECT_NEAR(std::log2(fc), envelopeMod + lfoPart, 1e-5f);
}

// ---------------------------------------------------------------------------
// The 15-bit generator

TEST(Random15, CoversZeroTo32767Uniformly) {
  Random15 random(12345u);
  constexpr int kDraws = 1 << 20, kBins = 16;
  int counts[kBins] = {};
  int low = Random15::kMax, high = 0;
  for (int i = 0; i < kDraws; ++i) {
    const int r = random.next();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, Random15::kMax);
    low = std::min(low, r);
    high = std::max(high, r);
    ++counts[r * kBins / (Random15::kMax + 1)];
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, Random15::kMax);
  for (int c : counts) EXPECT_NEAR(c, kDraws / kBins, kDraws / kBins / 50);
}

TEST(Random15, SeedFixesTheSequence) {
  Random15 a(7u), b(7u), c(8u);
  std::vector<int> sa, sb, sc;
  for (int i = 0; i < 64; ++i) {
    sa.push_back(a.next());
    sb.push_back(b.next());
    sc.push_back(c.next());
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
  EXPECT_GT(std::set<int>(sa.begin(), sa.end()).size(), 60u);
}

}  // namespace
}  // namespace tyx
