/*
 * Checks the stereo reverb by driving it with impulses, noise, silence and constant input, then
 * comparing its output, line lengths, damping values and stored state with expected figures. The
 * small helpers build a signal, feed it one sample at a time and reduce the result to a first
 * arrival or an energy. Expected values are worked out here from the formulas instead of being
 * read back from the reverb, apart from a few damping gains and line lengths. Tests that set no
 * sample rate rely on the constructed reverb running at 44100. Parameterised suites repeat the
 * same checks for spring and plate, and some add rates or damping extremes.
 */
#include "engine/reverb.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_noise.h"

namespace tyx {
namespace {

constexpr int kA0 = Reverb::kBankA;
constexpr int kA1 = Reverb::kBankA + 1;

struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

// Runs the reverb over a mono input fed to both channels.
Stereo run(Reverb& reverb, const std::vector<float>& input) {
  Stereo out;
  out.left.resize(input.size());
  out.right.resize(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    reverb.process(input[i], input[i], out.left[i], out.right[i]);
  }
  return out;
}

// The length must be at least 1, since the first sample is written without a check.
std::vector<float> impulse(size_t length) {
  std::vector<float> x(length, 0.0f);
  x[0] = 1.0f;
  return x;
}

std::vector<float> noise(size_t length, unsigned seed) {
  test::TestNoise source(seed);
  std::vector<float> x(length);
  for (float& v : x) v = source.bipolar();
  return x;
}

// The comparison is exact, so even the faintest value counts as an arrival. With the impulse at
// index 0, the returned index is the delay in samples; -1 means the signal is all zeros.
int firstNonZero(const std::vector<float>& x) {
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i] != 0.0f) return static_cast<int>(i);
  }
  return -1;
}

// Covers begin up to but not including end, which must not exceed the signal length. Summing in
// double keeps faint tails from being lost beside louder samples.
double energy(const Stereo& s, size_t begin, size_t end) {
  double sum = 0.0;
  for (size_t i = begin; i < end; ++i) {
    sum +=
        static_cast<double>(s.left[i]) * s.left[i] + static_cast<double>(s.right[i]) * s.right[i];
  }
  return sum;
}

// Leaves the sample rate at its constructed value. The default damping of 0.1 is also the
// construction value, so tests that skip setDamping and tests that use this helper see the same
// gains.
Reverb makeReverb(int type, float amount, float damping = 0.1f) {
  Reverb r;
  r.setType(type);
  r.setDamping(damping);
  r.setAmount(amount);
  return r;
}

std::string typeName(const testing::TestParamInfo<int>& info) {
  return info.param == Reverb::kPlate ? "Plate" : "Spring";
}

// ---------------------------------------------------------------------------
// Amount: a linear crossfade between the input and the band-passed reverb.

class ReverbPerType : public testing::TestWithParam<int> {};

// The noise fills the tank first; the last three samples are so small or zero that any leaked
// reverb would stand out. The right input is -0.5 times the left, so swapped or mixed channels
// fail as well. Scaling by -0.5 is exact in float, which permits the exact comparison.
TEST_P(ReverbPerType, AmountZeroPassesInputExactlyEvenWithAFullTank) {
  Reverb r = makeReverb(GetParam(), 0.0f);
  std::vector<float> x = noise(20000, 7);
  x.push_back(1.0e-8f);
  x.push_back(-1.0e-8f);
  x.push_back(0.0f);
  for (size_t i = 0; i < x.size(); ++i) {
    const float xR = -0.5f * x[i];
    float oL = 0.0f;
    float oR = 0.0f;
    r.process(x[i], xR, oL, oR);
    ASSERT_EQ(oL, x[i]) << "sample " << i;
    ASSERT_EQ(oR, xR) << "sample " << i;
  }
}

// The half-amount output can equal 0.5 input + 0.5 full output only if both tanks evolve
// identically, so this fails if amount leaks into the feedback. The final bound asks for a mean
// difference above 0.01 over 10000 samples.
TEST_P(ReverbPerType, AmountLeavesTheTankAloneAndCrossfadesLinearly) {
  Reverb half = makeReverb(GetParam(), 0.5f);
  Reverb full = makeReverb(GetParam(), 1.0f);
  const std::vector<float> x = noise(10000, 11);
  const Stereo h = run(half, x);
  const Stereo f = run(full, x);
  double wet = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    ASSERT_NEAR(h.left[i], 0.5f * x[i] + 0.5f * f.left[i], 1e-6) << "sample " << i;
    ASSERT_NEAR(h.right[i], 0.5f * x[i] + 0.5f * f.right[i], 1e-6) << "sample " << i;
    wet += std::fabs(f.left[i] - x[i]);
  }
  EXPECT_GT(wet, 100.0);  // at amount 1 the input itself is gone
}

// ---------------------------------------------------------------------------
// Arrival: spring through the long A lines, plate through the diffusers at once.

TEST(ReverbArrival, SpringImpulseArrivesAfterTheFirstLinePairAt44100) {
  Reverb r = makeReverb(Reverb::kSpring, 1.0f);
  const Stereo out = run(r, impulse(3000));
  EXPECT_EQ(firstNonZero(out.left), 2384);
  // The right sum takes A1 only from its read index; A3 as just written comes first.
  EXPECT_EQ(firstNonZero(out.right), 2874);
  EXPECT_EQ(r.lineLength(kA0 + 2), 2874);
}

TEST(ReverbArrival, SpringImpulseArrivalFollowsTheRateAt96000) {
  Reverb r;
  r.setSampleRate(96000.0f);
  r.setType(Reverb::kSpring);
  r.setAmount(1.0f);
  const Stereo out = run(r, impulse(6000));
  EXPECT_EQ(firstNonZero(out.left), 5188);  // 54.0 ms as at 44100
  EXPECT_EQ(firstNonZero(out.left), r.lineLength(kA0));
  EXPECT_EQ(r.lineLength(kA0), r.lineLength(kA1));
}

TEST(ReverbArrival, SpringAtAmountZeroGivesTheBareImpulse) {
  Reverb r = makeReverb(Reverb::kSpring, 0.0f);
  // The run is longer than the 2384 samples the first echo needs, so a wet signal leaking through
  // at amount 0 would show up.
  Stereo out = run(r, impulse(3000));
  EXPECT_EQ(out.left[0], 1.0f);
  EXPECT_EQ(out.right[0], 1.0f);
  // Removes the dry impulse so that the search finds only what follows it.
  out.left[0] = 0.0f;
  EXPECT_EQ(firstNonZero(out.left), -1);
}

TEST(ReverbArrival, PlateImpulseArrivesInTheSameSample) {
  Reverb r = makeReverb(Reverb::kPlate, 1.0f);
  const Stereo out = run(r, impulse(4));
  EXPECT_NE(out.left[0], 0.0f);
  EXPECT_NE(out.right[0], 0.0f);
}

// b0 of the band-pass, as the reverb derives it for a centre W and divisor D.
double bandPassB0(double w, double d, double fs) {
  const float omega = static_cast<float>(w / fs);
  const float alpha = static_cast<float>(std::sin(static_cast<double>(omega)) / d);
  return static_cast<float>(alpha / (1.0 + alpha));
}

// With empty rings the first echo of an impulse x = xL + xR = 2 can be followed by hand.
TEST(ReverbArrival, SpringFirstEchoHasTheValueOfItsPath) {
  Reverb r = makeReverb(Reverb::kSpring, 1.0f);
  const Stereo out = run(r, impulse(2385));
  // A0 holds 2; tap t0 = 2k; B0 allpass -g·t0; A1 as written; then C0 and C2: two more -g.
  const double g = 0.7071;
  // At damping 0.1 the spring's k is 0.9 · 0.52 + 0.2 = 0.668, so the expected echo comes to
  // roughly -0.0278.
  const double k = r.damping().k;
  const double expected = 0.1625 * bandPassB0(5026.4, 0.2, 44100.0) * (-2.0 * k * g * g * g);
  // Three allpass sign changes make the expected value negative, so the tolerance needs its
  // absolute value.
  EXPECT_NEAR(out.left[2384], expected, 1e-6 * std::fabs(expected));
}

TEST(ReverbArrival, PlateFirstSampleHasTheValueOfTheDiffusersAndTank) {
  Reverb r = makeReverb(Reverb::kPlate, 1.0f);
  const Stereo out = run(r, impulse(1));
  // Four diffusers, -gc, +gc, -gc, +gc, then B4 and B5 write w3·(1 - gb²).
  const double gc = 0.7 * r.damping().k1;
  const double gb = 0.7 * r.damping().k0;
  const double tank = 2.0 * gc * gc * gc * gc * (1.0 - gb * gb);
  const double expected = 0.3 * bandPassB0(12566.0, 0.12, 44100.0) * tank;
  // Two negative and two positive diffuser gains multiply to a positive product, so the expected
  // value can scale the tolerance directly.
  EXPECT_NEAR(out.left[0], expected, 1e-6 * expected);
  EXPECT_NEAR(out.right[0], expected, 1e-6 * expected);
}

// ---------------------------------------------------------------------------
// Line lengths: ceil(s·K·m), the same in ms at every rate.

struct LineCase {
  int type;
  int line;
  int samplesAt44100;
  double k;
  double m;
};

// The scale passes through float before it is widened again. Without that rounding, a product
// close to an integer could fall on the other side of it and ceil would differ by one sample.
double scaleFor(int type, double fs) {
  const float s =
      static_cast<float>(type == Reverb::kPlate ? fs * 44.1 * 5.0 / 1445024700.0 : fs / 303187.5);
  return s;
}

const LineCase kLineCases[] = {
    {Reverb::kSpring, 0, 2384, 32767, 0.5},
    {Reverb::kSpring, 1, 2384, 32767, 0.5},
    {Reverb::kSpring, 2, 2874, 39513.06570839413, 0.5},
    {Reverb::kSpring, 3, 2874, 39513.06570839413, 0.5},
    {Reverb::kSpring, 4, 3466, 47647.92275589291, 0.5},
    {Reverb::kSpring, 5, 3466, 47647.92275589291, 0.5},
    {Reverb::kSpring, 6, 75, 515.4478875, 1},
    {Reverb::kSpring, 7, 75, 515.4478875, 1},
    {Reverb::kSpring, 8, 63, 427.4463375, 1},
    {Reverb::kSpring, 9, 63, 427.4463375, 1},
    {Reverb::kSpring, 10, 57, 389.250225, 1},
    {Reverb::kSpring, 11, 57, 389.250225, 1},
    {Reverb::kSpring, 12, 380, 2606.01705, 1},
    {Reverb::kSpring, 13, 374, 2568.42495, 1},
    {Reverb::kSpring, 14, 310, 2129.11335, 1},
    {Reverb::kSpring, 15, 315, 2160.07155, 1},
    {Reverb::kPlate, 6, 10708, 3182331.04, 0.5},
    {Reverb::kPlate, 7, 8959, 2662541.5656, 0.5},
    {Reverb::kPlate, 8, 11089, 3295698.3066, 0.5},
    {Reverb::kPlate, 9, 8433, 2506079.1406, 0.5},
    {Reverb::kPlate, 10, 10310, 3064032.3399, 0.5},
    {Reverb::kPlate, 11, 9840, 2924267.9781, 0.5},
    {Reverb::kPlate, 12, 2107, 417287.745, 0.75},
    {Reverb::kPlate, 13, 790, 156341.1871, 0.75},
    {Reverb::kPlate, 14, 1540, 304978.8525, 0.75},
    {Reverb::kPlate, 15, 595, 117807.1951, 0.75},
};

TEST(ReverbLines, LengthsAt44100AndTheirDurationAt96000) {
  Reverb at44;
  Reverb at96;
  at96.setSampleRate(96000.0f);
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " line " + std::to_string(c.line));
    // Both reverbs are reused for the whole table, so each setType has to recompute the lengths
    // for its own rate.
    at44.setType(c.type);
    at96.setType(c.type);
    EXPECT_EQ(at44.lineLength(c.line), c.samplesAt44100);
    const int expected96 = static_cast<int>(std::ceil(scaleFor(c.type, 96000.0) * c.k * c.m));
    EXPECT_EQ(at96.lineLength(c.line), expected96);
    const double ms44 = 1000.0 * at44.lineLength(c.line) / 44100.0;
    const double ms96 = 1000.0 * at96.lineLength(c.line) / 96000.0;
    EXPECT_NEAR(ms44, ms96, 1000.0 / 44100.0);
    // The length must stay strictly below the ring size: a delay of exactly one ring would wrap
    // back onto the write position.
    EXPECT_LT(at96.lineLength(c.line), at96.ringSize());
  }
}

TEST(ReverbLines, LongestPlateLineAt96000) {
  Reverb r;
  r.setSampleRate(96000.0f);
  r.setType(Reverb::kPlate);
  EXPECT_EQ(r.lineLength(Reverb::kBankB + 2), 24140);
}

// Here the type is set before the rate, so setSampleRate must rebuild the lengths for the current
// type. Returning to 44100 must restore 11089 exactly, which rules out rounding errors piling up
// from one change to the next.
TEST(ReverbLines, SampleRateChangeKeepsTheTypeAndItsDurations) {
  Reverb r;
  r.setType(Reverb::kPlate);
  r.setSampleRate(96000.0f);
  EXPECT_EQ(r.type(), Reverb::kPlate);
  EXPECT_EQ(r.lineLength(Reverb::kBankB + 2), 24140);
  r.setSampleRate(44100.0f);
  EXPECT_EQ(r.lineLength(Reverb::kBankB + 2), 11089);
}

// The size doubles at exactly 50000 and again at 100000, with the threshold itself belonging to
// the larger ring.
TEST(ReverbLines, RingSizeFollowsTheSampleRate) {
  const struct {
    float fs;
    int size;
  } cases[] = {{4096.0f, 32768},  {44100.0f, 32768}, {49999.0f, 32768},   {50000.0f, 65536},
               {96000.0f, 65536}, {99999.0f, 65536}, {100000.0f, 131072}, {200000.0f, 131072}};
  Reverb r;
  EXPECT_EQ(r.ringSize(), 32768);
  for (const auto& c : cases) {
    r.setSampleRate(c.fs);
    EXPECT_EQ(r.ringSize(), c.size) << c.fs;
  }
}

TEST(ReverbLines, EveryLineFitsItsRingAtTheEdgesOfEachRange) {
  // Just below each mask step is where a line comes closest to its ring.
  for (float fs : {4096.0f, 49999.0f, 99999.0f, 200000.0f}) {
    Reverb r;
    r.setSampleRate(fs);
    for (int type : {Reverb::kSpring, Reverb::kPlate}) {
      r.setType(type);
      for (int line = 0; line < Reverb::kLineCount; ++line) {
        EXPECT_LT(r.lineLength(line), r.ringSize()) << fs << " " << type << " " << line;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Damping values from `Rvb Damp`.

TEST(ReverbDamping, FullDampingHalvesTheFeedback) {
  Reverb r;
  r.setDamping(1.0f);
  const float root = std::sqrt(0.56f);
  // This is a copy, so it must be fetched again after the type changes. The damping factor at 1.0
  // is 0.5^(0.01 · 100) = 0.5, which gives k0 of about 0.262 and k1 of about 0.112.
  Reverb::Damping d = r.damping();
  EXPECT_FLOAT_EQ(d.k0, 0.7f * root * 0.5f);
  EXPECT_FLOAT_EQ(d.k1, 0.3f * root * 0.5f);
  EXPECT_FLOAT_EQ(d.k, 0.2f);

  r.setType(Reverb::kPlate);  // the current damping is applied for the new type
  d = r.damping();
  // The plate uses the damping factor itself as k0 and its fourth root, about 0.841, as k1,
  // without the spring's 0.56 root.
  EXPECT_FLOAT_EQ(d.k0, 0.5f);
  EXPECT_FLOAT_EQ(d.k1, std::pow(0.5f, 0.25f));
  EXPECT_FLOAT_EQ(d.k, 0.4f);
}

TEST(ReverbDamping, NoDampingAndTheConstructionValue) {
  Reverb r;
  // Construction: spring at 0.1.
  const float a01 = std::pow(0.5f, 0.01f * std::pow(100.0f, 0.1f));
  EXPECT_FLOAT_EQ(r.damping().k0, 0.7f * std::sqrt(0.56f) * a01);
  EXPECT_FLOAT_EQ(r.damping().k, 0.9f * 0.52f + 0.2f);

  r.setType(Reverb::kPlate);
  r.setDamping(0.0f);
  // With no damping the exponent is still 0.01, so the factor is 0.5^0.01 = 0.99309 and not 1. The
  // wider tolerance allows for the rounded literal.
  EXPECT_NEAR(r.damping().k0, 0.9931f, 1e-4f);
  EXPECT_FLOAT_EQ(r.damping().k, 0.8f);
  r.setType(Reverb::kSpring);
  EXPECT_FLOAT_EQ(r.damping().k, 0.72f);
}

TEST_P(ReverbPerType, MoreDampingShortensTheTail) {
  Reverb open = makeReverb(GetParam(), 1.0f, 0.0f);
  Reverb damped = makeReverb(GetParam(), 1.0f, 1.0f);
  const size_t second = 44100;
  const Stereo o = run(open, impulse(2 * second));
  const Stereo d = run(damped, impulse(2 * second));
  // Only the second second is compared, so the early echoes do not mask the difference in decay.
  EXPECT_GT(energy(o, second, 2 * second), 10.0 * energy(d, second, 2 * second));
}

// ---------------------------------------------------------------------------
// Tail: decays, stays bounded, keeps going through a type change, cleared by reset.

TEST_P(ReverbPerType, TailDecaysAndStaysBoundedWithoutDamping) {
  // Zero damping gives the highest feedback gains, which makes it the hardest case for both the
  // peak and the decay.
  Reverb r = makeReverb(GetParam(), 1.0f, 0.0f);
  std::vector<float> x = noise(44100, 3);  // one second of loud noise
  x.resize(44100 * 8, 0.0f);
  const Stereo out = run(r, x);
  float peak = 0.0f;
  for (size_t i = 0; i < x.size(); ++i) peak = std::max(peak, std::fabs(out.left[i]));
  EXPECT_LT(peak, 4.0f);
  // Compares the first tenth of a second after the noise stops with the last tenth of the run. The
  // required ratio of 1e-6 in energy is a 60 dB drop.
  const double start = energy(out, 44100, 44100 + 4410);
  const double late = energy(out, x.size() - 4410, x.size());
  EXPECT_GT(start, 1.0);
  EXPECT_LT(late, 1e-6 * start);
}

TEST(ReverbTypeChange, TheSpringTailDecaysThroughThePlate) {
  // The two runs differ only in the reset before the type change. Input after the switch is
  // silent, so energy in the kept run must come from the spring's state, while exact zero in the
  // cleared run shows that setType adds none itself.
  auto tailAfterSwitch = [](bool resetFirst) {
    Reverb r = makeReverb(Reverb::kSpring, 1.0f);
    run(r, noise(3000, 5));
    if (resetFirst) r.reset();
    r.setType(Reverb::kPlate);
    return run(r, std::vector<float>(44100, 0.0f));
  };
  const Stereo kept = tailAfterSwitch(false);
  const Stereo cleared = tailAfterSwitch(true);
  EXPECT_GT(energy(kept, 0, 44100), 1e-3);
  EXPECT_EQ(energy(cleared, 0, 44100), 0.0);
}

TEST_P(ReverbPerType, ResetSilencesTheTail) {
  Reverb r = makeReverb(GetParam(), 1.0f);
  run(r, noise(20000, 9));
  r.reset();
  for (float v : r.stateSnapshot()) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(energy(run(r, std::vector<float>(20000, 0.0f)), 0, 20000), 0.0);
}

// 4000 samples reach past the spring's first arrivals at 2384 and 2874, so lost line lengths or
// settings would change the second output. Equality is exact.
TEST_P(ReverbPerType, ResetKeepsTheLines) {
  Reverb r = makeReverb(GetParam(), 1.0f);
  const Stereo fresh = run(r, impulse(4000));
  r.reset();
  const Stereo again = run(r, impulse(4000));
  EXPECT_EQ(fresh.left, again.left);
  EXPECT_EQ(fresh.right, again.right);
}

// At amount 1 none of the constant 0.5 arrives directly. Only the last sample is checked, which
// leaves the filter four seconds to settle.
TEST_P(ReverbPerType, ConstantInputIsBlockedByTheBandPass) {
  Reverb r = makeReverb(GetParam(), 1.0f);
  const Stereo out = run(r, std::vector<float>(44100 * 4, 0.5f));
  const size_t last = out.left.size() - 1;
  EXPECT_LT(std::fabs(out.left[last]), 1e-4f);
  EXPECT_LT(std::fabs(out.right[last]), 1e-4f);
}

// ---------------------------------------------------------------------------
// Runs: a run gives what the same samples give one by one, whatever its length
// next to the lines (short at low rates) and wherever the rings wrap.

struct RunCase {
  int type;
  float fs;
};

class ReverbRuns : public testing::TestWithParam<RunCase> {};

TEST_P(ReverbRuns, RunsMatchSampleBySampleThroughEveryWrap) {
  const RunCase c = GetParam();
  Reverb single;
  Reverb runs;
  for (Reverb* r : {&single, &runs}) {
    r->setSampleRate(c.fs);
    r->setType(c.type);
    r->setDamping(0.3f);
    r->setAmount(0.7f);
  }
  // Past one whole ring, so that the write index and every read index wrap.
  // Silence first, then noise so faint that the band-pass flush changes the
  // states, then full noise.
  const size_t length = static_cast<size_t>(single.ringSize()) + 5000;
  std::vector<float> left = noise(length, 17);
  std::vector<float> right = noise(length, 19);
  for (size_t i = 0; i < 3000; ++i) {
    const float level = i < 200 ? 0.0f : 1.0e-19f;
    left[i] *= level;
    right[i] *= level;
  }
  std::vector<float> oneL(length), oneR(length), runL(length), runR(length);
  for (size_t i = 0; i < length; ++i) single.process(left[i], right[i], oneL[i], oneR[i]);
  // The lengths sit on both sides of 64 and add up to 570, so run boundaries shift against the
  // ring and meet its wrap at varied offsets.
  const int lengths[] = {64, 1, 37, 200, 3, 64, 4, 63, 5, 129};
  size_t i = 0;
  for (int k = 0; i < length; ++k) {
    // Cuts the last run to what remains. At a ring of 32768 the signal is 37768 samples: 66 full
    // cycles leave 148, then 64, 1 and 37 leave 46 of the next 200.
    const int n = static_cast<int>(std::min<size_t>(lengths[k % 10], length - i));
    runs.processRun(&left[i], &right[i], &runL[i], &runR[i], n);
    i += static_cast<size_t>(n);
  }
  for (size_t j = 0; j < length; ++j) {
    ASSERT_EQ(oneL[j], runL[j]) << "sample " << j;
    ASSERT_EQ(oneR[j], runR[j]) << "sample " << j;
  }
  // Catches differences still travelling through the lines that have not reached the output yet.
  EXPECT_EQ(single.stateSnapshot(), runs.stateSnapshot());
}

TEST(ReverbRunBuffers, AnInPlaceRunMatchesSeparateBuffers) {
  Reverb apart = makeReverb(Reverb::kPlate, 0.6f);
  Reverb inPlace = makeReverb(Reverb::kPlate, 0.6f);
  std::vector<float> left = noise(6400, 23);
  std::vector<float> right = noise(6400, 29);
  std::vector<float> outL(left.size()), outR(left.size());
  for (size_t i = 0; i < left.size(); i += 64) {
    // The separate run must come first, because the in-place run overwrites the very input block
    // both of them read.
    apart.processRun(&left[i], &right[i], &outL[i], &outR[i], 64);
    inPlace.processRun(&left[i], &right[i], &left[i], &right[i], 64);
  }
  EXPECT_EQ(outL, left);
  EXPECT_EQ(outR, right);
}

INSTANTIATE_TEST_SUITE_P(
    TypesAndRates, ReverbRuns,
    testing::Values(RunCase{Reverb::kPlate, 4096.0f}, RunCase{Reverb::kPlate, 22050.0f},
                    RunCase{Reverb::kPlate, 44100.0f}, RunCase{Reverb::kPlate, 96000.0f},
                    RunCase{Reverb::kPlate, 200000.0f}, RunCase{Reverb::kSpring, 4096.0f},
                    RunCase{Reverb::kSpring, 44100.0f}, RunCase{Reverb::kSpring, 200000.0f}));

// ---------------------------------------------------------------------------
// Denormals: the loop's alternating guard keeps the recursive state normal.

struct GuardCase {
  int type;
  float damping;
};

class ReverbGuard : public testing::TestWithParam<GuardCase> {};

TEST_P(ReverbGuard, NoSubnormalStateAfterABurstAndTenSecondsOfSilence) {
  Reverb r = makeReverb(GetParam().type, 1.0f, GetParam().damping);
  std::vector<float> x = noise(4410, 13);
  x.resize(4410 + 441000, 0.0f);
  float guard = 1.0e-8f;
  int subnormalOutputs = 0;
  for (float v : x) {
    // The sign flips every sample, so the guard carries no constant offset. It is added to the
    // input here by the caller, as process is handed the sum.
    guard = -guard;
    float oL = 0.0f;
    float oR = 0.0f;
    r.process(v + guard, v + guard, oL, oR);
    if (std::fpclassify(oL) == FP_SUBNORMAL || std::fpclassify(oR) == FP_SUBNORMAL) {
      ++subnormalOutputs;
    }
  }
  EXPECT_EQ(subnormalOutputs, 0);
  int subnormalStates = 0;
  // Exact zeros do not count as subnormal, so state flushed to zero passes.
  for (float v : r.stateSnapshot()) subnormalStates += std::fpclassify(v) == FP_SUBNORMAL;
  EXPECT_EQ(subnormalStates, 0);
}

INSTANTIATE_TEST_SUITE_P(Types, ReverbPerType, testing::Values(Reverb::kSpring, Reverb::kPlate),
                         typeName);

// Pairs each type with both ends of the damping range, covering the slowest and the fastest decay
// towards tiny values.
INSTANTIATE_TEST_SUITE_P(TypesAndDamping, ReverbGuard,
                         testing::Values(GuardCase{Reverb::kSpring, 0.0f},
                                         GuardCase{Reverb::kSpring, 1.0f},
                                         GuardCase{Reverb::kPlate, 0.0f},
                                         GuardCase{Reverb::kPlate, 1.0f}));

}  // namespace
}  // namespace tyx
