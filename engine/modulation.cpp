/*
 * Produces, sample by sample, the pitch factors for the two clocks and the exponent for the filter
 * cutoff, by mixing an LFO with envelope values passed in by the caller. Setters store settings
 * and derived coefficients; wave and offset changes also raise a counter, and the next step then
 * moves the phases. Each step carries out pending placements, reads the waveforms at the current
 * phases, advances the phases and then combines LFO and envelope. A master phase anchors the two
 * channel phases, which lie one offset below and one above it. Block entry prepares a countdown
 * that aligns the random waveform with the song position.
 */
#include "engine/modulation.h"

#include <algorithm>
#include <cmath>

#include "engine/constants.h"
#include "engine/mappings.h"
#include "engine/parameter_ids.h"
#include "engine/smoothed.h"

namespace tyx {

namespace {

// 999/(2*pi): the table's 1000 entries span one cycle, entry 999 at 2*pi.
constexpr float kSineTableScale = 158.99579f;

constexpr int kDefaultWindowLength = 4;

constexpr float kSecondsPerMinute = 60.0f;
constexpr int kQuarterNotesPerWhole = 4;

// A random value is held for a quarter of the LFO cycle.
constexpr float kRandomHoldPhase = kHalfPi;
// Three octaves either way at full filter depth.
constexpr float kCutoffOctaves = 3.0f;
constexpr float kMaxClockSum = 1.0f;

// Song positions beyond this many spans cannot be counted in int; no re-sync there.
constexpr float kMaxResyncSpans = 1.0e7f;
// Below the int maximum of 2147483647, so the countdown's conversion to int stays in range.
constexpr float kMaxResyncSamples = 2.0e9f;

float wrapPhase(float phase) {
  if (phase > kPi) return phase - kTwoPi;
  if (phase < -kPi) return phase + kTwoPi;
  return phase;
}

int limitIndex(int step, int count) {
  if (step < 0) return 0;
  return step >= count ? count - 1 : step;
}

float randomBipolar(Random15& random) {
  const float r = static_cast<float>(random.next());
  return 2.0f * r / static_cast<float>(Random15::kMax) - 1.0f;
}

}  // namespace

// One table for every instance, made once per process at run time (with the
// library's sinf: a table the compiler folded would differ in the last bit).
namespace {
struct SineTable {
  SineTable() {
    for (int i = 0; i < Modulation::kSineTableSize; ++i)
      values[i] = std::sin(static_cast<float>(i) / kSineTableScale);
  }
  float values[Modulation::kSineTableSize];
};
}  // namespace

// The static local is built on the first call and its construction is thread-safe, so instances
// may be created on several threads.
const float* Modulation::sharedSineTable() {
  static const SineTable table;
  return table.values;
}

Modulation::Modulation() : sine_(sharedSineTable()) {
  const float l = std::exp(-kTwoPi * kSmootherHz / kDefaultSampleRate);
  setSampleRate(kDefaultSampleRate, l, 1.0f - l, kDefaultWindowLength);
  reset();
}

void Modulation::setSampleRate(float fs, float smootherL, float smootherH, int windowLength) {
  fs_ = fs;
  fsInt_ = static_cast<int>(fs);
  smootherL_ = smootherL;
  smootherH_ = smootherH;
  const int n = std::max(windowLength, 1);
  windowLength_ = n;
  inverseWindow_ = 1.0f / static_cast<float>(n);  // N is a power of two: exact
  // Both recomputations read the members stored above, so they must come last.
  setRate(rate_);
  recomputeEnvelopeCoefficients();
}

// Settings survive. The pending placements are marked done because the phases are placed right
// here. With the hold at 0, the random waveform stays at 0 until a quarter cycle has passed or a
// re-sync falls due.
void Modulation::reset() {
  wavePlacementsDone_ = wavePlacements_;
  offsetPlacementsDone_ = offsetPlacements_;
  masterPhase_ = 0.0f;
  placeChannelPhases();
  for (Channel* ch : {&left_, &right_}) {
    ch->output = 0.0f;
  }
  envelopes_ = Envelopes{};
  hold_ = 0.0f;
}

// Settings --------------------------------------------------------------------

void Modulation::setWave(int step) {
  wave_ = limitIndex(step, kNumWaves);
  // A counter instead of a flag: several changes between two steps lead to one placement, and the
  // setter never touches the phases itself.
  wavePlacements_ = wavePlacements_ + 1u;
}

void Modulation::setFreeRate(float v) {
  setRate(lfoFreeRateOf(v));
}

void Modulation::setOffset(float v) {
  offset_ = lfoOffsetRadiansOf(v);
  offsetPlacements_ = offsetPlacements_ + 1u;
}

// Switching the mode leaves the rate as it is until setFreeRate or tempoSync sets a new one.
void Modulation::setMode(int step) {
  mode_ = limitIndex(step, kNumRateModes);
}
void Modulation::setNumerator(int step) {
  numerator_ = limitIndex(step, kNumNumerators);
}
void Modulation::setDenominator(int step) {
  denominator_ = limitIndex(step, kNumDenominators);
}

void Modulation::setEnvSpeed(float v) {
  envTimeMs_ = envTimeMsOf(v);
  recomputeEnvelopeCoefficients();
}

void Modulation::setSensitivity(float v) {
  sensitivity_ = sensitivityOf(v);
}

void Modulation::tempoSync(float bpm) {
  if (mode_ != kNoteRate) return;
  const float numerator = kLfoNumerators[numerator_];
  const float denominator = kDenominators[denominator_];
  const float rate = denominator * bpm / (kWholeNoteSecondsAtOneBpm * numerator);
  setRate(std::min(std::max(rate, kMinLfoRateHz), kMaxLfoRateHz));
}

// For example, 3 Hz at 44100 Hz gives about 0.000427 radians per sample.
float Modulation::incrementFor(float rate) const {
  const double increment =
      static_cast<double>(rate) * kTwoPiDouble / static_cast<double>(fs_.load());
  return static_cast<float>(increment);
}

void Modulation::setRate(float rate) {
  rate_ = rate;
  increment_ = incrementFor(rate);
}

// Depends on the envelope time, the sample rate and the window length, so a change to any of them
// must end here. At 100 ms and 44100 Hz, c is about 0.99858.
void Modulation::recomputeEnvelopeCoefficients() {
  const float timeMs = envTimeMs_;
  const float c = std::exp(-(kTwoPi * kMsPerSecond) / (timeMs * fs_.load()));
  envCoeff_ = c;
  envGainPerWindow_ = (1.0f - c) / static_cast<float>(windowLength_.load());
}

// Phase placement ---------------------------------------------------------------

void Modulation::placeChannelPhases() {
  const float offset = offset_;
  left_.phase = wrapPhase(masterPhase_ - offset);
  right_.phase = wrapPhase(masterPhase_ + offset);
}

void Modulation::applyPendingPlacement() {
  const unsigned waves = wavePlacements_;
  const unsigned offsets = offsetPlacements_;
  if (waves == wavePlacementsDone_ && offsets == offsetPlacementsDone_) return;
  // A wave change restarts the cycle; an offset change keeps the master phase.
  if (waves != wavePlacementsDone_) masterPhase_ = 0.0f;
  // Stores the counts loaded at the top, not fresh reads, so a request arriving in between still
  // differs at the next step.
  wavePlacementsDone_ = waves;
  offsetPlacementsDone_ = offsets;
  placeChannelPhases();
}

// Per block and per sample --------------------------------------------------------

void Modulation::startBlock(bool hasSongPosition, double ppq, float bpm) {
  resyncThisBlock_ = false;
  if (!hasSongPosition) return;
  const float position = static_cast<float>(ppq);
  const int span = kQuarterNotesPerWhole * static_cast<int>(kLfoNumerators[numerator_]);
  const float spans = position / static_cast<float>(span) + 1.0f;
  // Written as a negated compare so that NaN is turned away too, before the conversion to int.
  if (!(std::fabs(spans) < kMaxResyncSpans)) return;
  const int nextBoundary = span * static_cast<int>(spans);  // strictly after the position
  const float samples = (static_cast<float>(nextBoundary) - position) * kSecondsPerMinute *
                        static_cast<float>(fsInt_) / bpm;
  // A tempo of 0 gives infinity or NaN here and ends without a re-sync.
  if (!(std::fabs(samples) < kMaxResyncSamples)) return;
  resyncCountdown_ = static_cast<int>(samples);
  resyncThisBlock_ = true;
}

Modulation::EnvelopeSettings Modulation::envelopeSettings() const {
  // (1 - c)/N * sensitivity * N: the factor N cancels.
  const float gain = envGainPerWindow_ * sensitivity_ * static_cast<float>(windowLength_.load());
  const float coeff = envCoeff_;
  float decay = coeff;
  // Repeated squaring: six rounds give coeff to the 64th. This is exact in its count only while
  // kFlushFreeSpan is a power of two.
  for (int steps = 1; steps < kFlushFreeSpan; steps *= 2) decay *= decay;
  return {coeff, gain, decay};
}

// The previous output is the smoothing state of square and saw, so the caller must pass back what
// it last got.
float Modulation::waveValue(int wave, float phase, float output) const {
  switch (wave) {
    case kSine: {
      // The table is entered half a cycle on, so the result is -sin(phase): phase -pi/2 gives
      // index 249 and a value near 1.
      const int index = static_cast<int>((phase + kPi) * kSineTableScale);
      return sine_[limitIndex(index, kSineTableSize)];
    }
    case kSquare: {
      const float target = phase > 0.0f ? 1.0f : -1.0f;
      return smootherL_ * output + smootherH_ * target;  // rounds the edges
    }
    // Runs from 0 at -pi down to -1, up to 1 at pi/2 and back to 0, without a jump at the wrap;
    // 3/4 pi gives q = 1.5 and the value 0.5.
    case kTriangle: {
      const float q = phase / kHalfPi;
      if (phase < -kHalfPi) return -q - 2.0f;
      if (phase > kHalfPi) return 2.0f - q;
      return q;
    }
    case kSaw: {
      const float target = phase / kPi;
      return smootherL_ * output + smootherH_ * target;
    }
    default:
      return output;
  }
}

void Modulation::stepRandom(float increment) {
  // The flag is tested first because the countdown may be left over from an earlier block. Raising
  // the hold to the threshold makes the draw happen in this same call.
  if (resyncThisBlock_ && resyncCountdown_ > 0 && --resyncCountdown_ == 0) hold_ = kRandomHoldPhase;
  if (hold_ >= kRandomHoldPhase) {
    // Subtracting keeps the overshoot, so the draws average exactly four per cycle.
    hold_ -= kRandomHoldPhase;
    left_.output = randomBipolar(random_);
    // Without an offset both channels share one draw.
    right_.output = left_.phase == right_.phase ? left_.output : randomBipolar(random_);
  }
  hold_ += increment;
}

namespace {
// Each phase on its own, not through a list of pointers: the three stay in registers.
float advancedPhase(float phase, float increment) {
  phase += increment;
  // The upper end alone is checked because the increment is positive, and one turn is enough: 15
  // Hz at 44100 Hz moves about 0.002 radians.
  return phase > kPi ? phase - kTwoPi : phase;
}
}  // namespace

void Modulation::advancePhases(float increment) {
  // No waveform reads the master phase; it advances so that an offset change can place both
  // channels around the right point.
  masterPhase_ = advancedPhase(masterPhase_, increment);
  left_.phase = advancedPhase(left_.phase, increment);
  right_.phase = advancedPhase(right_.phase, increment);
}

void Modulation::step(const Envelopes& envelopes, float source, float vcoDepth, float filterDepth,
                      float& factorL, float& factorR, float& cutoffFactor) {
  float exponent;
  stepToCutoffExponent(envelopes, source, vcoDepth, filterDepth, factorL, factorR, exponent);
  cutoffFactor = cutoffFactorOf(exponent);
}

float Modulation::cutoffFactorOf(float cutoffExponent) {
  return std::exp2(cutoffExponent);
}

void Modulation::stepToCutoffExponent(const Envelopes& envelopes, float source, float vcoDepth,
                                      float filterDepth, float& factorL, float& factorR,
                                      float& cutoffExponent) {
  // Must precede the waveforms, so that a new wave starts from its placed phase.
  applyPendingPlacement();
  const float increment = increment_;
  const int wave = wave_;
  if (wave == kRandom) {
    stepRandom(increment);
  } else {
    left_.output = waveValue(wave, left_.phase, left_.output);
    right_.output = waveValue(wave, right_.phase, right_.output);
  }
  advancePhases(increment);

  // The envelope values get no share here, since followEnvelope has already scaled them by source.
  const float lfoShare = 1.0f - source;
  const float lfoL = lfoShare * left_.output;
  const float lfoR = lfoShare * right_.output;
  // Both filters follow the left channel.
  const float envelopeL = envelopes.mod[0], envelopeR = envelopes.mod[1];
  const float cutoffSum = lfoL + envelopeL;
  // The clocks take the envelope divided by the window length and capped; the cutoff sum takes it
  // whole. With N = 4, an envelope value of 4 and an LFO part of 0.4, the clock sum 1.4 is held at
  // 1, so full depth gives a factor of 2, while the cutoff sum is 4.4.
  const float clockL = std::min(envelopeL * inverseWindow_ + lfoL, kMaxClockSum);
  const float clockR = std::min(envelopeR * inverseWindow_ + lfoR, kMaxClockSum);
  factorL = std::exp2(vcoDepth * clockL);
  factorR = std::exp2(vcoDepth * clockR);
  // Left uncapped: the filter compares the exponent with its own ceiling and skips the power of
  // two above it.
  cutoffExponent = kCutoffOctaves * filterDepth * cutoffSum;
}

}  // namespace tyx
