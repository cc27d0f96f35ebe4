#include "engine/filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/test_noise.h"

namespace tyx {
namespace {

constexpr float kFs = 44100.0f;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kMinResonance = 0.05f;  // what the loop passes for Flt Res 0

// The drive windows as the processing loop runs them: held outside the stage
// for the sample.
void updateWindows(Drive& drive, float magnitudeL, float magnitudeR, float gain) {
  Drive::Windows windows = drive.windows();
  drive.updateWindows(windows, magnitudeL, magnitudeR, gain);
  drive.storeWindows(windows);
}
void apply(const Drive& drive, float& left, float& right) {
  drive.apply(drive.windows(), left, right);
}

// Gain in dB of a steady sine through the filter in the input position, with
// the coefficients computed every sample as the loop does.
double measureGainDb(int type, float cutoffHz, float resonance, float freqHz, float fs = kFs) {
  Filter filter;
  filter.setSampleRate(fs);
  filter.setType(type);
  filter.reset();
  constexpr double kAmplitude = 0.001;  // small: the band saturation stays out of the way
  const int settle = static_cast<int>(0.3f * fs), measure = static_cast<int>(0.5f * fs);
  double inPower = 0.0, outPower = 0.0;
  for (int n = 0; n < settle + measure; ++n) {
    const float x = static_cast<float>(kAmplitude * std::sin(kTwoPi * freqHz / fs * n));
    float left = x, right = x;
    filter.computeCoefficients(cutoffHz, resonance, 1.0f);
    filter.process(left, right, true);
    EXPECT_EQ(left, right);
    if (n >= settle) {
      inPower += static_cast<double>(x) * x;
      outPower += static_cast<double>(left) * left;
    }
  }
  return 10.0 * std::log10(outPower / inPower);
}

// ---------------------------------------------------------------------------
// Filter response

struct ResponseCase {
  int type;
  float frequencyRatio;  // test frequency / cutoff
  double expectedDb;
};
// The state-variable prototype with damping q = 2*(1 - 0.05^0.25) = 1.054:
// LP 1/(s^2+qs+1), BP s/(...), HP s^2/(...) at s = j*ratio. The two-pass
// digital filter keeps within 0.35 dB of it up to four times a 1 kHz cutoff.
constexpr ResponseCase kResponses[] = {
    {Filter::kLowPass, 0.25f, 0.23},     {Filter::kLowPass, 0.5f, 0.755},
    {Filter::kLowPass, 1.0f, -0.459},    {Filter::kLowPass, 2.0f, -11.286},
    {Filter::kLowPass, 4.0f, -23.852},   {Filter::kBandPass, 0.25f, -11.811},
    {Filter::kBandPass, 0.5f, -5.265},   {Filter::kBandPass, 1.0f, -0.459},
    {Filter::kBandPass, 2.0f, -5.265},   {Filter::kBandPass, 4.0f, -11.811},
    {Filter::kHighPass, 0.25f, -23.852}, {Filter::kHighPass, 0.5f, -11.286},
    {Filter::kHighPass, 1.0f, -0.459},   {Filter::kHighPass, 2.0f, 0.755},
    {Filter::kHighPass, 4.0f, 0.23},
};

TEST(FilterResponse, SteadySinesAroundTheCutoffMatchTheStateVariablePrototype) {
  constexpr float kCutoff = 1000.0f;
  for (const ResponseCase& c : kResponses) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " ratio " << c.frequencyRatio);
    EXPECT_NEAR(measureGainDb(c.type, kCutoff, kMinResonance, kCutoff * c.frequencyRatio),
                c.expectedDb, 0.5);
  }
}

struct ResonanceCase {
  float resonance;
  double peakDb;  // low-pass gain at the cutoff: 1/q
};
// q = 2*(1 - r^0.25). Flt Res 0 arrives as 0.05 (q 1.054, not 2: -0.46 dB, not -6 dB).
constexpr ResonanceCase kResonances[] = {
    {kMinResonance, -0.459}, {0.2f, 3.576}, {0.5f, 9.946}, {0.8f, 19.29}};

TEST(FilterResponse, ResonanceSetsTheGainAtTheCutoff) {
  for (const ResonanceCase& c : kResonances) {
    SCOPED_TRACE(c.resonance);
    EXPECT_NEAR(measureGainDb(Filter::kLowPass, 1000.0f, c.resonance, 1000.0f), c.peakDb, 0.3);
    EXPECT_NEAR(measureGainDb(Filter::kBandPass, 1000.0f, c.resonance, 1000.0f), c.peakDb, 0.3);
  }
}

TEST(FilterResponse, TypeIndexBeyondTheLastSelectsHighPass) {
  Filter a, b;
  a.setType(Filter::kHighPass);
  b.setType(7);
  for (Filter* f : {&a, &b}) f->computeCoefficients(1000.0f, 0.3f, 1.0f);
  for (int n = 0; n < 1000; ++n) {
    float la = (n % 50) * 0.01f, ra = 0.0f, lb = la, rb = 0.0f;
    a.process(la, ra, true);
    b.process(lb, rb, true);
    ASSERT_EQ(la, lb) << n;
  }
}

TEST(FilterResponse, ChannelsKeepTheirOwnStates) {
  Filter filter;
  filter.computeCoefficients(800.0f, 0.7f, 1.0f);
  for (int n = 0; n < 5000; ++n) {
    float left = std::sin(0.05f * n), right = 0.0f;
    filter.process(left, right, n % 2 == 0);
    ASSERT_EQ(right, 0.0f) << n;
  }
  EXPECT_NE(filter.lowState(0), 0.0f);
}

// ---------------------------------------------------------------------------
// Cutoff ceiling and damping limit

float frequencyCoefficientFor(Filter& filter, float cutoffHz, float factor) {
  filter.computeCoefficients(cutoffHz, 0.5f, factor);
  return filter.frequencyCoefficient();
}

TEST(FilterCeiling, At32kHzASixteenKilohertzCutoffStopsNear11636Hz) {
  Filter filter;
  filter.setSampleRate(32000.0f);
  EXPECT_NEAR(filter.ceilingHz(), 11636.364f, 0.01f);
  const float limited = frequencyCoefficientFor(filter, 16000.0f, 1.0f);
  EXPECT_EQ(limited, frequencyCoefficientFor(filter, filter.ceilingHz(), 1.0f));
  EXPECT_NEAR(limited, 2.0 * std::sin(kTwoPi / 4.0 * 11636.364 / 32000.0), 1e-6);
  EXPECT_LT(frequencyCoefficientFor(filter, 11000.0f, 1.0f), limited);
}

TEST(FilterCeiling, ModulatedCutoffIsLimitedToFsOver2Point75) {
  Filter filter;
  filter.setSampleRate(kFs);
  EXPECT_NEAR(filter.ceilingHz(), 16036.363f, 0.01f);
  const float eightTimes = frequencyCoefficientFor(filter, 4000.0f, 8.0f);
  EXPECT_EQ(eightTimes, frequencyCoefficientFor(filter, 16036.363f, 1.0f));
  // Below the ceiling the factor simply multiplies the cutoff.
  EXPECT_EQ(frequencyCoefficientFor(filter, 4000.0f, 2.0f),
            frequencyCoefficientFor(filter, 8000.0f, 1.0f));
  EXPECT_EQ(frequencyCoefficientFor(filter, 4000.0f, 0.125f),
            frequencyCoefficientFor(filter, 500.0f, 1.0f));
  // F = 2*sin(pi*fc/(2*fs)): the two passes run at twice the rate.
  EXPECT_NEAR(frequencyCoefficientFor(filter, 1000.0f, 1.0f),
              2.0 * std::sin(kTwoPi / 4.0 * 1000.0 / 44100.0), 1e-6);
}

// The factor handed over as its power of two gives the coefficients the factor
// itself gives, bit for bit, also right at the exponent where the cutoff
// reaches the ceiling and for cutoffs at which no factor is taken there.
struct ExponentCase {
  float fs;
  float cutoffHz;
};
constexpr ExponentCase kExponentCases[] = {
    {44100.0f, 16000.0f}, {44100.0f, 16036.363f}, {44100.0f, 20.0f}, {96000.0f, 16000.0f},
    {32000.0f, 16000.0f}, {44100.0f, 0.0f},       {44100.0f, -5.0f}, {44100.0f, 1.0e30f}};

TEST(FilterCeiling, CutoffExponentGivesTheFactorsCoefficients) {
  for (const ExponentCase& c : kExponentCases) {
    Filter byFactor, byExponent;
    byFactor.setSampleRate(c.fs);
    byExponent.setSampleRate(c.fs);
    const double edge =
        c.cutoffHz > 0.0f ? std::log2(static_cast<double>(byFactor.ceilingHz()) / c.cutoffHz) : 0.0;
    for (int k = -3000; k <= 3000; ++k) {
      // Dense around the edge, then out to three octaves either way.
      const double offset = k * (std::abs(k) <= 2000 ? 1.0e-6 : 3.0e-3);
      for (const float exponent : {static_cast<float>(edge + offset), static_cast<float>(offset)}) {
        const float resonance = k % 2 == 0 ? 0.5f : 0.0f;
        byFactor.computeCoefficients(c.cutoffHz, resonance, std::exp2(exponent));
        byExponent.computeCoefficientsForExponent(c.cutoffHz, resonance, exponent);
        ASSERT_EQ(std::signbit(byFactor.frequencyCoefficient()),
                  std::signbit(byExponent.frequencyCoefficient()));
        if (std::isnan(byFactor.frequencyCoefficient())) {
          ASSERT_TRUE(std::isnan(byExponent.frequencyCoefficient()));
          continue;
        }
        ASSERT_EQ(byFactor.frequencyCoefficient(), byExponent.frequencyCoefficient())
            << c.fs << " Hz, cutoff " << c.cutoffHz << ", exponent " << exponent;
        ASSERT_EQ(byFactor.damping(), byExponent.damping()) << exponent;
      }
    }
  }
}

TEST(FilterCeiling, DampingIsLimitedToTwoAndToTwoOverFMinusFOverTwo) {
  Filter filter;
  // Resonance 1 removes all damping; the default minimum gives 1.054.
  filter.computeCoefficients(1000.0f, 1.0f, 1.0f);
  EXPECT_EQ(filter.damping(), 0.0f);
  filter.computeCoefficients(1000.0f, kMinResonance, 1.0f);
  EXPECT_NEAR(filter.damping(), 1.0543f, 1e-4f);
  // Resonance 0 would ask for 2; near the ceiling 2/F - F/2 is the tighter limit.
  for (float cutoff = 2000.0f; cutoff <= 16100.0f; cutoff += 7.0f) {
    filter.computeCoefficients(cutoff, 0.0f, 1.0f);
    const double f = filter.frequencyCoefficient();
    const float limit = std::min(static_cast<float>(2.0 / f - f / 2.0), 2.0f);
    ASSERT_EQ(filter.damping(), limit) << cutoff;
  }
  filter.computeCoefficients(16036.0f, 0.0f, 1.0f);
  EXPECT_LT(filter.damping(), 1.4f);
}

// ---------------------------------------------------------------------------
// Saturation and denormal safety

TEST(FilterStates, BandSaturationBoundsASelfResonantFilter) {
  Filter filter;
  filter.setType(Filter::kBandPass);
  float peak = 0.0f, lastSecondPeak = 0.0f;
  for (int n = 0; n < 2 * 44100; ++n) {
    filter.computeCoefficients(1000.0f, 1.0f, 1.0f);  // q = 0: no linear damping
    float left = std::sin(static_cast<float>(kTwoPi * 1000.0 / kFs) * n), right = left;
    filter.process(left, right, true);
    ASSERT_TRUE(std::isfinite(left)) << n;
    peak = std::max(peak, std::fabs(filter.bandState(0)));
    if (n >= 44100) lastSecondPeak = std::max(lastSecondPeak, std::fabs(left));
  }
  EXPECT_LT(peak, 4.0f);
  EXPECT_GT(lastSecondPeak, 1.0f);  // still ringing strongly, only limited
}

struct SilenceCase {
  float cutoffHz;
  float resonance;
};
constexpr SilenceCase kSilenceCases[] = {
    {50.0f, kMinResonance}, {200.0f, 0.5f}, {2000.0f, 0.95f}, {12000.0f, 0.2f}};

TEST(FilterStates, InputPositionStatesNeverTurnSubnormalAfterABurst) {
  for (const SilenceCase& c : kSilenceCases) {
    SCOPED_TRACE(::testing::Message() << c.cutoffHz << " Hz, res " << c.resonance);
    Filter filter;
    test::TestNoise noise(3);
    for (int n = 0; n < 22050; ++n) {
      float left = noise.bipolar(), right = noise.bipolar();
      filter.computeCoefficients(c.cutoffHz, c.resonance, 1.0f);
      filter.process(left, right, true);
    }
    for (int n = 0; n < 10 * 44100; ++n) {
      float left = 0.0f, right = 0.0f;
      filter.computeCoefficients(c.cutoffHz, c.resonance, 1.0f);
      filter.process(left, right, true);
      for (int ch = 0; ch < 2; ++ch) {
        ASSERT_NE(std::fpclassify(filter.lowState(ch)), FP_SUBNORMAL) << n;
        ASSERT_NE(std::fpclassify(filter.bandState(ch)), FP_SUBNORMAL) << n;
      }
      ASSERT_NE(std::fpclassify(left), FP_SUBNORMAL) << n;
    }
  }
}

TEST(FilterStates, ResetClearsStatesAndCoefficients) {
  Filter filter;
  filter.computeCoefficients(500.0f, 0.5f, 1.0f);
  for (int n = 0; n < 1000; ++n) {
    float left = 0.5f, right = -0.5f;
    filter.process(left, right, false);
  }
  filter.reset();
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_EQ(filter.lowState(ch), 0.0f);
    EXPECT_EQ(filter.bandState(ch), 0.0f);
  }
  EXPECT_EQ(filter.frequencyCoefficient(), 0.0f);
  EXPECT_EQ(filter.damping(), 0.0f);
}

// ---------------------------------------------------------------------------
// Drive

struct SteadyDriveCase {
  int windowLength;
  float gain;       // D
  float magnitude;  // a
  float expected;   // a*(1 - a*D/4) up to a = 2/D, 1/D above
};
constexpr SteadyDriveCase kSteadyDrive[] = {
    {4, 1.0f, 0.5f, 0.4375f},  {4, 1.0f, 2.5f, 1.0f},  {4, 16.0f, 0.05f, 0.04f},
    {4, 16.0f, 1.0f, 0.0625f}, {4, 4.0f, 0.5f, 0.25f},  // the knee: g = 0.5 both ways
    {2, 1.0f, 0.5f, 0.4375f},  {8, 2.0f, 1.5f, 0.5f},  {16, 1.0f, 0.25f, 0.234375f},
};

TEST(Drive, SteadyInputGivesTheSoftLimiterCurve) {
  for (const SteadyDriveCase& c : kSteadyDrive) {
    SCOPED_TRACE(::testing::Message()
                 << "N " << c.windowLength << " D " << c.gain << " a " << c.magnitude);
    Drive drive;
    drive.setWindowLength(c.windowLength);
    for (int n = 0; n < 40; ++n) updateWindows(drive, c.magnitude, c.magnitude, c.gain);
    float left = c.magnitude, right = -c.magnitude;
    apply(drive, left, right);
    EXPECT_FLOAT_EQ(left, c.expected);
    EXPECT_FLOAT_EQ(right, -c.expected);
  }
}

TEST(Drive, GainSixteenLeavesNothingSteadyAboveOneSixteenth) {
  for (float a = 0.0f; a <= 4.0f; a += 0.001f) {
    Drive drive;
    for (int n = 0; n < 8; ++n) updateWindows(drive, a, a, 16.0f);
    float left = a, right = a;
    apply(drive, left, right);
    ASSERT_LE(left, 0.0625f + 1e-7f) << a;
  }
}

TEST(Drive, GainFollowsTheMeanOfTheLastNSamples) {
  Drive drive;  // N = 4 until told otherwise
  ASSERT_EQ(drive.windowLength(), 4);
  // A step from silence to 1 fills the window one entry per sample; the
  // windows run whether or not the gain is applied.
  const float expected[] = {0.9375f, 0.875f, 0.8125f, 0.75f, 0.75f, 0.75f};
  for (float g : expected) {
    updateWindows(drive, 1.0f, 0.0f, 1.0f);
    float left = 1.0f, right = 1.0f;
    apply(drive, left, right);
    EXPECT_FLOAT_EQ(left, g);
    EXPECT_FLOAT_EQ(right, 1.0f);
  }
  // Back to silence: the window empties as fast.
  const float release[] = {0.8125f, 0.875f, 0.9375f, 1.0f};
  for (float g : release) {
    updateWindows(drive, 0.0f, 0.0f, 1.0f);
    float left = 1.0f, right = 1.0f;
    apply(drive, left, right);
    EXPECT_FLOAT_EQ(left, g);
  }
}

TEST(Drive, BlockEntryRecomputationRemovesRunningSumDrift) {
  Drive drive;
  updateWindows(drive, 1.0e6f, 1.0e6f, 1.0f);  // swamps the running sum's low bits
  for (int n = 0; n < 8; ++n) updateWindows(drive, 0.001f, 0.002f, 1.0f);
  drive.recomputeSums();
  EXPECT_FLOAT_EQ(drive.windowSum(0), 0.004f);
  EXPECT_FLOAT_EQ(drive.windowSum(1), 0.008f);
  float left = 1.0f, right = 1.0f;
  apply(drive, left, right);
  EXPECT_FLOAT_EQ(left, 1.0f - 0.004f / 16.0f);
}

TEST(Drive, SilenceAfterALoudBurstLeavesExactZeroSumsAtTheNextBlock) {
  Drive drive;
  test::TestNoise noise(5);
  for (int n = 0; n < 44100; ++n)
    updateWindows(drive, noise.uniform(0.0f, 3.0f), noise.uniform(0.0f, 3.0f), 16.0f);
  for (int n = 0; n < 512; ++n) updateWindows(drive, 0.0f, 0.0f, 16.0f);
  drive.recomputeSums();
  EXPECT_EQ(drive.windowSum(0), 0.0f);
  EXPECT_EQ(drive.windowSum(1), 0.0f);
}

TEST(Drive, ResetEmptiesTheWindows) {
  Drive drive;
  for (int n = 0; n < 10; ++n) updateWindows(drive, 1.0f, 1.0f, 4.0f);
  drive.reset();
  EXPECT_EQ(drive.windowSum(0), 0.0f);
  drive.recomputeSums();  // no stale entry left behind
  EXPECT_EQ(drive.windowSum(0), 0.0f);
  EXPECT_EQ(drive.windowSum(1), 0.0f);
  updateWindows(drive, 1.0f, 1.0f, 1.0f);
  float left = 1.0f, right = 1.0f;
  apply(drive, left, right);
  EXPECT_FLOAT_EQ(left, 0.9375f);
}

TEST(Drive, WindowLengthFollowsTheSampleRateClass) {
  const struct {
    int fs;
    int n;
  } cases[] = {{22050, 2}, {25000, 2}, {25001, 4}, {44100, 4},  {48000, 4},   {50000, 4},
               {50001, 8}, {88200, 8}, {96000, 8}, {100000, 8}, {100001, 16}, {192000, 16}};
  for (const auto& c : cases) EXPECT_EQ(Drive::windowLengthFor(c.fs), c.n) << c.fs;
}

}  // namespace
}  // namespace tyx
