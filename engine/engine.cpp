#include "engine/engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "engine/constants.h"
#include "engine/inline.h"
#include "engine/mappings.h"
#include "engine/parameter_table.h"

namespace tyx {

namespace {

constexpr int kUpdatesToSettle = 3;

std::uint32_t bitsOf(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Bitwise equality, so that -0 and +0 count as different and no NaN slips through.
bool sameBits(const float* a, const float* b, int n) {
  std::uint32_t difference = 0;
  for (int i = 0; i < n; ++i) {
    std::uint32_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    difference |= x ^ y;
  }
  return difference == 0;
}

// Input as the engine takes it: NaN and infinities as 0, and magnitudes below
// the smallest normal float as a zero of the same sign. A non-finite sample
// would otherwise circulate in the feedback loop for good, and subnormal ones
// make every stage many times slower.
inline float cleanInput(float x) {
  constexpr std::uint32_t kSignBit = 0x80000000u;
  constexpr std::uint32_t kExponentBits = 0x7f800000u;
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const std::uint32_t exponent = bits & kExponentBits;
  // Selects rather than branches, so runs of samples are cleaned as vectors.
  const std::uint32_t keep =
      exponent == kExponentBits ? 0u : (exponent == 0 ? kSignBit : ~std::uint32_t{0});
  bits &= keep;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// Divided by 1 when within: exact, and without a branch.
float limitMagnitudeToOne(float tap) {
  const float magnitude = std::fabs(tap);
  return tap / (magnitude > 1.0f ? magnitude : 1.0f);
}

// The same on the per-sample loop, where a taken branch is rare and a
// division by 1 would add its latency to every sample.
float limitMagnitudeToOneOnChain(float tap) {
  const float magnitude = std::fabs(tap);
  if (__builtin_expect(magnitude > 1.0f, 0)) return tap / magnitude;
  return tap;
}

// x times a polarity of +1 or -1, as a flip of the sign: the same value, without
// a multiplication on the loop.
float withPolarity(float x, float polarity) {
  return polarity < 0.0f ? -x : x;
}

// A short copy inline, where a call into the library would cost as much as the copy.
void copyRun(const float* from, float* to, int frames) {
  int j = 0;
  for (; j + 4 <= frames; j += 4) _mm_storeu_ps(to + j, _mm_loadu_ps(from + j));
  for (; j < frames; ++j) to[j] = from[j];
}

const __m128 kMagnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));

// The taps a run of line outputs gives, with the polarity and, without the
// drive, the limit to a magnitude of 1 (max(m, 1) is m > 1 ? m : 1, as above).
template <bool kLimit>
void tapsOfRun(const float* delayed, float sign, float* taps, int frames) {
  const __m128 signs = _mm_set1_ps(sign), one = _mm_set1_ps(1.0f);
  int j = 0;
  for (; j + 4 <= frames; j += 4) {
    __m128 tap = _mm_mul_ps(_mm_loadu_ps(delayed + j), signs);
    if (kLimit) tap = _mm_div_ps(tap, _mm_max_ps(_mm_and_ps(tap, kMagnitudeMask), one));
    _mm_storeu_ps(taps + j, tap);
  }
  for (; j < frames; ++j) {
    const float tap = delayed[j] * sign;
    taps[j] = kLimit ? limitMagnitudeToOne(tap) : tap;
  }
}

}  // namespace

// The switches in the order of SwitchSlot.
Relaxed<bool> Engine::*const Engine::kSwitches[] = {
    &Engine::bypass_, &Engine::filterOn_, &Engine::driveOn_,
    &Engine::modOn_,  &Engine::vcoOn_,    &Engine::reverbOn_,
};

Engine::Engine() {
  computeSmootherCoefficients();
  filter_.setSampleRate(fs_);
  drive_.setWindowLength(Drive::windowLengthFor(fsInt_));
  modulation_.setSampleRate(fs_, smoothL_, smoothH_, drive_.windowLength());
  meterL_.assign(kDefaultMeterLength, 0.0f);
  meterR_.assign(kDefaultMeterLength, 0.0f);
  for (int i = 0; i < kNumEngineParams; ++i) {
    ParameterChanges ignored;
    applyParameter(i, 0.0f, ignored);
  }
  for (int i = 0; i < kNumEngineParams; ++i) {
    const float value = kParameterTable[i].constructionValue;
    if (value != 0.0f) setParameter(i, value);
  }
  for (int i = 0; i < kNumSmoothed; ++i) current_[i] = smootherTarget(i);
  currentsChangedFromOutside();
  suspend();
}

ParameterChanges Engine::setParameter(int index, float value) {
  ParameterChanges changes;
  if (index < 0 || index >= kNumEngineParams) return changes;
  applyParameter(index, limitToUnit(value), changes);
  settingsChanged();
  return changes;
}

void Engine::applyParameter(int index, float v, ParameterChanges& changes) {
  const ParameterRow& row = kParameterTable[index];
  const int step = row.steps > 0 ? stepIndex(v, row.steps) : 0;
  const float sign = step == 1 ? -1.0f : 1.0f;
  switch (row.drives) {
    case Drives::kSmoother:
      return setSmootherTarget(row.slot, row.curve(v, fs_));
    case Drives::kFeedbackSign:
      feedbackSign_[row.slot] = sign;
      return;
    case Drives::kOutputSign:
      outputSign_[row.slot] = sign;
      return;
    case Drives::kSwitch:
      this->*kSwitches[row.slot] = step == 1;
      return;
    case Drives::kFilterMode:
      filterMode_ = step;
      return;
    case Drives::kReverbMode:
      reverbOut_ = step;
      return;
    case Drives::kFilterType:
      return filter_.setType(step);
    case Drives::kLfoWave:
      return modulation_.setWave(step);
    case Drives::kLfoRate:
      return modulation_.setFreeRate(v);
    case Drives::kLfoOffset:
      return modulation_.setOffset(v);
    case Drives::kEnvSpeed:
      return modulation_.setEnvSpeed(v);
    case Drives::kSensitivity:
      return modulation_.setSensitivity(v);
    case Drives::kVcoManual:
      return delay_.setManual(v);
    case Drives::kReverbDamping:
      return reverb_.setDamping(v);
    case Drives::kReverbAmount:
      return reverb_.setAmount(v);
    case Drives::kReverbType:
      return reverb_.setType(step);
    case Drives::kLfoMode:
    case Drives::kLfoNumerator:
    case Drives::kLfoDenominator:
      return applyLfoSetting(index, step);
    case Drives::kDelayMode:
    case Drives::kDelayNumerator:
    case Drives::kDelayDenominator:
    case Drives::kDelayRange:
    case Drives::kDelayTime:
      return applyDelaySetting(index, v, step, changes);
  }
}

// Tempo-sync settings of the LFO: a new note value or the switch to note mode
// recalculates its rate.
void Engine::applyLfoSetting(int index, int step) {
  switch (kParameterTable[index].drives) {
    case Drives::kLfoMode:
      modulation_.setMode(step);
      if (step == 1) tempoSync(kSyncLfo);
      return;
    case Drives::kLfoNumerator:
      modulation_.setNumerator(step);
      return tempoSync(kSyncLfo);
    default:
      modulation_.setDenominator(step);
      return tempoSync(kSyncLfo);
  }
}

// Delay time settings: a range change rescales the time value, time mode takes
// the range that holds the time, note mode follows the tempo.
void Engine::applyDelaySetting(int index, float v, int step, ParameterChanges& changes) {
  const int ch = kParameterTable[index].slot;
  const int part = ch == 0 ? kSyncLeftDelay : kSyncRightDelay;
  const auto reportTimeValue = [&] { changes.add(kDlyLTime + ch, delay_.timeValue(ch)); };
  switch (kParameterTable[index].drives) {
    case Drives::kDelayMode:
      delay_.setMode(ch, step, bpm_);
      if (step == 1) return tempoSync(part);
      changes.add(kDlyLRange + ch, stepCentre(delay_.rangeIndex(ch), kNumDelayRanges));
      return reportTimeValue();
    case Drives::kDelayNumerator:
      delay_.setNumerator(ch, step);
      return tempoSync(part);
    case Drives::kDelayDenominator:
      delay_.setDenominator(ch, step);
      return tempoSync(part);
    case Drives::kDelayRange:
      delay_.setRange(ch, step, bpm_);
      reportTimeValue();
      return tempoSync(part);
    default:
      return delay_.setTimeValue(ch, v);
  }
}

// Tempo ---------------------------------------------------------------------

void Engine::tempoSync(int parts) {
  const float bpm = bpm_;
  if ((parts & kSyncLfo) && modulation_.mode() == 1) modulation_.tempoSync(bpm);
  if (parts & kSyncLeftDelay) delay_.tempoSync(0, bpm);
  if (parts & kSyncRightDelay) delay_.tempoSync(1, bpm);
  if (listener_) listener_->tempoChanged(bpm);
}

void Engine::setTempoValue(float t) {
  tempoValue_ = t;
  bpm_ = kMinBpm + kBpmSpan * t;
  tempoSync(kSyncAll);
  settingsChanged();
}

void Engine::setHostTempoAtResume(double tempo) {
  float bpm = static_cast<float>(tempo);
  if (!(bpm >= kMinBpm)) bpm = kMinBpm;
  if (bpm > kMaxBpm) bpm = kMaxBpm;
  bpm_ = bpm;
  tempoValue_ = (bpm - kMinBpm) / kBpmSpan;
  tempoSync(kSyncAll);
}

void Engine::applyHostTempo(const BlockHostInfo& host) {
  if (!host.hasTempo) return;
  const float tempo = static_cast<float>(host.tempo);
  if (tempo == bpm_ || !(tempo >= kMinBpm && tempo <= kMaxBpm)) return;
  bpm_ = tempo;
  tempoValue_ = (tempo - kMinBpm) / kBpmSpan;
  tempoSync(kSyncAll);
}

// Life cycle ----------------------------------------------------------------

void Engine::computeSmootherCoefficients() {
  smoothL_ = std::exp(-kTwoPi * kSmootherHz / fs_);
  smoothH_ = 1.0f - smoothL_;
}

float Engine::acceptedSampleRate(float hostRate) {
  return hostRate >= kMinSampleRate && hostRate <= kMaxSampleRate ? hostRate : kDefaultSampleRate;
}

int Engine::acceptedMeterLength(int latency) {
  return latency >= 1 && latency <= kMaxMeterLength ? latency : kDefaultMeterLength;
}

void Engine::changeSampleRate(float fs) {
  fs_ = fs;
  fsInt_ = static_cast<int>(fs);
  computeSmootherCoefficients();
  filter_.setSampleRate(fs_);
  reverb_.setSampleRate(fs_);
  reverb_.setType(reverb_.type());
  delay_.setSampleRate(fs_);
  drive_.setWindowLength(Drive::windowLengthFor(fsInt_));
  modulation_.setSampleRate(fs_, smoothL_, smoothH_, drive_.windowLength());
}

void Engine::setMeterLength(int length) {
  if (length == meterLength()) return;
  meterL_.assign(length, 0.0f);
  meterR_.assign(length, 0.0f);
  meterIndex_ = 0;
}

void Engine::reset() {
  reverb_.reset();
  filter_.reset();
  std::fill(meterL_.begin(), meterL_.end(), 0.0f);
  std::fill(meterR_.begin(), meterR_.end(), 0.0f);
  meterMaxL_ = meterMinL_ = meterMaxR_ = meterMinR_ = 0.0f;
  delay_.reset();
  drive_.reset();
  modulation_.reset();
  tapL_ = tapR_ = 0.0f;
}

void Engine::suspend() {
  for (int i = 0; i < kNumSmoothed; ++i) current_[i] = smootherTarget(i);
  currentsChangedFromOutside();
  delay_.prepareSuspend();
  reset();
}

// Processing ----------------------------------------------------------------

void Engine::readMeters(float& left, float& right) {
  const float maxL = meterMaxL_, minL = meterMinL_, maxR = meterMaxR_, minR = meterMinR_;
  left = maxL > -minL ? maxL : -minL;
  right = maxR > -minR ? maxR : -minR;
  meterMaxL_ = meterMinL_ = meterMaxR_ = meterMinR_ = 0.0f;
}

void Engine::currentsChangedFromOutside() {
  smoothersSettled_ = false;
  computedInARow_ = 0;
}

void Engine::setSmootherTarget(int which, float target) {
  targetBits_[which] = bitsOf(target);
}

float Engine::smootherTarget(int which) const {
  const std::uint32_t bits = targetBits_[which];
  float target;
  std::memcpy(&target, &bits, sizeof target);
  return target;
}

bool Engine::targetsAsInCycle() const {
  std::uint32_t difference = 0;
#pragma GCC unroll 16
  for (int i = 0; i < kNumSmoothed; ++i) difference |= targetBits_[i] ^ bitsOf(cycleTarget_[i]);
  return difference == 0;
}

inline const float* Engine::updateSmoothers(std::uint32_t generation, float guard) {
  const int sign = guard > 0.0f ? 1 : 0;
  float* const cycle = cycle_[sign];
  if (smoothersSettled_) {
    // The targets cannot have moved while the generation stands still.
    const bool targetsKnown = targetsGenerationValid_ && targetsGeneration_ == generation;
    if (targetsKnown || targetsAsInCycle()) {
      targetsGeneration_ = generation;
      targetsGenerationValid_ = true;
      currentsInCycle_ = true;  // read in place; current_ catches up at the chunk's end
      return cycle;
    }
  }
  // The previous sample's values, if they were replayed.
  if (currentsInCycle_) {
    std::memcpy(current_, cycle_[1 - sign], sizeof current_);
    currentsInCycle_ = false;
  }
  // Targets first into plain floats, so the update itself can run as vectors.
  alignas(16) float target[kSmootherLanes] = {};
  for (int i = 0; i < kNumSmoothed; ++i) target[i] = smootherTarget(i);
  const float l = smoothL_, h = smoothH_, g = guard;
  for (int i = 0; i < kSmootherLanes; ++i) current_[i] = l * current_[i] + h * target[i] + g;
  // Settled when this update gave what the one two samples ago gave, with the
  // same targets in both updates since and no outside change in the three
  // updates: from here on the two values alternate.
  if (computedInARow_ < kUpdatesToSettle) ++computedInARow_;
  smoothersSettled_ = computedInARow_ == kUpdatesToSettle &&
                      sameBits(target, cycleTarget_, kSmootherLanes) &&
                      sameBits(current_, cycle, kSmootherLanes);
  targetsGeneration_ = generation;  // the targets just read were read after this generation
  targetsGenerationValid_ = smoothersSettled_;
  std::memcpy(cycle, current_, sizeof current_);
  std::memcpy(cycleTarget_, target, sizeof target);
  return current_;
}

inline const float* Engine::smoothedValues(std::uint32_t generation, RunState& st) {
  // The guard alternates in sign, and so does the half of the cycle replayed.
  if (st.replaying) return cycle_[st.replayHalf ^= 1];
  const float* const current = updateSmoothers(generation, st.smoothingGuard);
  st.replaying = currentsInCycle_;
  st.replayHalf = st.smoothingGuard > 0.0f ? 1 : 0;
  return current;
}

// Settled smoothers whose targets are known not to have moved since the last
// update replay their cycle from the chunk's first sample, as updateSmoothers
// would have them do at that sample.
void Engine::resumeReplay(std::uint32_t generation, RunState& st) {
  if (!smoothersSettled_ || !targetsGenerationValid_ || targetsGeneration_ != generation) return;
  currentsInCycle_ = true;
  st.replaying = true;
  st.replayHalf = st.smoothingGuard > 0.0f ? 1 : 0;  // the half of the last sample
}

void Engine::catchUpCurrents() {
  if (!currentsInCycle_) return;
  std::memcpy(current_, cycle_[smoothingGuard_ > 0.0f ? 1 : 0], sizeof current_);
  currentsInCycle_ = false;
}

// The peaks of a run, merged into the shared ones once at its end: the same
// result as sample by sample (a new maximum is never also a new minimum), and a
// reset from the editor during the run keeps every sample after it.
void Engine::mergeMeterPeaks(const MeterPeaks& peaks) {
  if (peaks.maxL > meterMaxL_) meterMaxL_ = peaks.maxL;
  if (peaks.minL < meterMinL_) meterMinL_ = peaks.minL;
  if (peaks.maxR > meterMaxR_) meterMaxR_ = peaks.maxR;
  if (peaks.minR < meterMinR_) meterMinR_ = peaks.minR;
}

// The meters over a run. While the ring is longer than the run, every value
// the run reads back was written before it: the peaks of those come first, as
// vectors, then the run's values go in.
void Engine::meterRun(MeterCursor& m, const float* left, const float* right, int frames) {
  if (m.length <= frames) return meterRunSampleBySample(m, left, right, frames);
  const MeterPeaks peaks = peaksReadBack(m, frames);
  writeMeterRings(m, left, right, frames);
  mergeMeterPeaks(peaks);
}

// A ring no longer than the run reads back values of the run itself.
TYX_ALWAYS_INLINE void Engine::meterRunSampleBySample(MeterCursor& m, const float* left,
                                                      const float* right, int frames) {
  MeterPeaks peaks;
  for (int j = 0; j < frames; ++j) {
    m.left[m.index] = left[j];
    m.right[m.index] = right[j];
    if (++m.index >= m.length) m.index = 0;
    peaks.maxL = std::max(peaks.maxL, m.left[m.index]);
    peaks.minL = std::min(peaks.minL, m.left[m.index]);
    peaks.maxR = std::max(peaks.maxR, m.right[m.index]);
    peaks.minR = std::min(peaks.minR, m.right[m.index]);
  }
  mergeMeterPeaks(peaks);
}

// The peaks of the `frames` values the run will read back, the oldest of the
// rings, from the entry after the write index on. Peaks are exact in any
// order; the operand order keeps +0 as the start value where a lane meets -0.
TYX_ALWAYS_INLINE Engine::MeterPeaks Engine::peaksReadBack(const MeterCursor& m, int frames) {
  __m128 maxL = _mm_setzero_ps(), minL = maxL, maxR = maxL, minR = maxL;
  MeterPeaks peaks;
  int from = m.index + 1 == m.length ? 0 : m.index + 1;
  for (int remaining = frames; remaining > 0;) {
    const int count = std::min(remaining, m.length - from);
    const float* const oldL = m.left + from;
    const float* const oldR = m.right + from;
    int k = 0;
    for (; k + 4 <= count; k += 4) {
      const __m128 l = _mm_loadu_ps(oldL + k), r = _mm_loadu_ps(oldR + k);
      maxL = _mm_max_ps(l, maxL);
      minL = _mm_min_ps(l, minL);
      maxR = _mm_max_ps(r, maxR);
      minR = _mm_min_ps(r, minR);
    }
    for (; k < count; ++k) {
      peaks.maxL = std::max(peaks.maxL, oldL[k]);
      peaks.minL = std::min(peaks.minL, oldL[k]);
      peaks.maxR = std::max(peaks.maxR, oldR[k]);
      peaks.minR = std::min(peaks.minR, oldR[k]);
    }
    remaining -= count;
    from = 0;
  }
  alignas(16) float lanes[4][4];
  _mm_store_ps(lanes[0], maxL);
  _mm_store_ps(lanes[1], minL);
  _mm_store_ps(lanes[2], maxR);
  _mm_store_ps(lanes[3], minR);
  for (int k = 0; k < 4; ++k) {
    peaks.maxL = std::max(peaks.maxL, lanes[0][k]);
    peaks.minL = std::min(peaks.minL, lanes[1][k]);
    peaks.maxR = std::max(peaks.maxR, lanes[2][k]);
    peaks.minR = std::min(peaks.minR, lanes[3][k]);
  }
  return peaks;
}

// The run's values into the rings from the write index on, which then stands
// after them.
TYX_ALWAYS_INLINE void Engine::writeMeterRings(MeterCursor& m, const float* left,
                                               const float* right, int frames) {
  for (int remaining = frames, to = m.index; remaining > 0;) {
    const int count = std::min(remaining, m.length - to);
    copyRun(left, m.left + to, count);
    copyRun(right, m.right + to, count);
    left += count;
    right += count;
    remaining -= count;
    to = 0;
  }
  m.index = (m.index + frames) % m.length;
}

Engine::Switches Engine::readSwitches() const {
  return Switches{filterOn_,
                  driveOn_,
                  modOn_,
                  vcoOn_,
                  reverbOn_,
                  bypass_,
                  filterMode_,
                  reverbOut_ == 1,
                  {feedbackSign_[0], feedbackSign_[1]},
                  {outputSign_[0], outputSign_[1]},
                  modulation_.envelopeSettings()};
}

unsigned Engine::Switches::sections() const {
  return (filterOn ? kSectionFilter : 0u) | (driveOn ? kSectionDrive : 0u) |
         (modOn ? kSectionMod : 0u) | (vcoOn ? kSectionVco : 0u) | (reverbOn ? kSectionReverb : 0u);
}

Engine::RunState Engine::takeRunState() {
  return RunState{{meterL_.data(), meterR_.data(), static_cast<int>(meterL_.size()), meterIndex_},
                  delay_.cursor(),
                  drive_.windows(),
                  modulation_.envelopes(),
                  smoothingGuard_,
                  reverbGuard_,
                  tapL_,
                  tapR_,
                  lineInL_,
                  lineInR_,
                  factorL_,
                  factorR_,
                  cutoffFactor_,
                  false,
                  0,
                  0.0f,
                  false};
}

void Engine::storeRunState(const RunState& st) {
  meterIndex_ = st.meters.index;
  delay_.storeCursor(st.lines);
  drive_.storeWindows(st.drive);
  modulation_.storeEnvelopes(st.envelopes);
  smoothingGuard_ = st.smoothingGuard;
  reverbGuard_ = st.reverbGuard;
  tapL_ = st.tapL;
  tapR_ = st.tapR;
  lineInL_ = st.lineInL;
  lineInR_ = st.lineInR;
  factorL_ = st.factorL;
  factorR_ = st.factorR;
  cutoffFactor_ =
      st.cutoffAsExponent ? Modulation::cutoffFactorOf(st.cutoffExponent) : st.cutoffFactor;
}

// Samples from begin until end or until the settings generation moves; returns
// where it stopped.
template <unsigned kSections>
__attribute__((flatten)) int Engine::runChunk(const float* inL, const float* inR, float* outL,
                                              float* outR, int begin, int end, const Switches& sw,
                                              std::uint32_t generation) {
  // Copies, so that the stores into the output buffers cannot force them to be reloaded.
  const Switches settings = sw;
  RunState state = takeRunState();
  resumeReplay(generation, state);
  [[maybe_unused]] StagedValues staged;
  [[maybe_unused]] bool stagedFilled = false;
  RunTail tail;
  int i = begin;
  while (i < end) {
    if (settingsGeneration() != generation) break;
    const int limit = std::min(end - i, kStageFrames);
    const float reverbGuard = state.reverbGuard;
    if constexpr (stageable(kSections)) {
      // Once the smoothers replay their settled cycle, runs of samples go
      // through the stages one stage at a time. A run takes a microsecond or
      // so; a setting written meanwhile lands at the next run, as it would
      // had it been written that much later.
      const int frames = std::min(limit, delay_.blockReach(state.lines));
      if (state.replaying && frames > 1) {
        if (!stagedFilled) fillStagedValues(staged);
        stagedFilled = true;
        processStaged<kSections>(inL + i, inR + i, frames, settings, staged, state, tail);
        const int phase = state.replayHalf ^ (frames & 1) ^ 1;  // of the run's first sample
        finishRun<kSections>(tail, staged.mix + phase, staged.outputGain + phase, frames,
                             reverbGuard, settings, outL + i, outR ? outR + i : nullptr);
        i += frames;
        continue;
      }
    }
    cleanRun(inL + i, inR + i, limit, tail);
    int n = 0;
    do {
      processSample<kSections>(n, settings, generation, state, tail);
      ++n;
      if constexpr (stageable(kSections)) {
        if (state.replaying && delay_.blockReach(state.lines) > 1) break;
      }
    } while (n < limit && settingsGeneration() == generation);
    meterRun(state.meters, tail.dryL, tail.dryR, n);
    finishRun<kSections>(tail, tail.mix, tail.outputGain, n, reverbGuard, settings, outL + i,
                         outR ? outR + i : nullptr);
    i += n;
  }
  storeRunState(state);
  catchUpCurrents();
  // Without the clock the line inputs are what the lines wrote: the write
  // histories are filled from there once, instead of being shifted every sample.
  if ((kSections & kSectionVco) == 0) delay_.historiesFromLastWrites(i - begin);
  return i;
}

void Engine::process(const float* inL, const float* inR, float* outL, float* outR, int frames,
                     const BlockHostInfo& host) {
  if (frames <= 0) return;
  if (!host.rightInputConnected || !inR) inR = inL;
  drive_.recomputeSums();
  applyHostTempo(host);
  modulation_.startBlock(host.hasSongPosition, host.songPositionPpq, bpm_);
  if (current_[kSmCutoff] > fs_ * 0.5f) {
    current_[kSmCutoff] = fs_ * 0.5f;
    currentsChangedFromOutside();
  }

  static constexpr auto kRunners = chunkRunners(std::make_index_sequence<kSectionCombinations>{});
  int done = 0;
  while (done < frames) {
    // The generation first, so that any setting written after it moves it again.
    const std::uint32_t generation = settingsGeneration();
    const Switches sw = readSwitches();
    done = (this->*kRunners[sw.sections()])(inL, inR, outL, outR, done, frames, sw, generation);
  }
  if (!vcoOn_) delay_.fillAntiAliasStates(lineInL_, lineInR_);
}

// cleanInput four samples at a time: the bits kept are all but those of an
// infinity or NaN, and all but the sign where the exponent is 0.
inline __m128 cleanInputs(__m128 x) {
  const __m128i exponentBits = _mm_set1_epi32(0x7f800000);
  const __m128i bits = _mm_castps_si128(x);
  const __m128i exponent = _mm_and_si128(bits, exponentBits);
  const __m128i nonFinite = _mm_cmpeq_epi32(exponent, exponentBits);
  const __m128i tiny = _mm_cmpeq_epi32(exponent, _mm_setzero_si128());
  const __m128i dropped =
      _mm_or_si128(nonFinite, _mm_and_si128(tiny, _mm_castps_si128(kMagnitudeMask)));
  return _mm_castsi128_ps(_mm_andnot_si128(dropped, bits));
}

void Engine::cleanRun(const float* inL, const float* inR, int frames, RunTail& tail) {
  int j = 0;
  for (; j + 4 <= frames; j += 4) {
    _mm_store_ps(tail.cleanL + j, cleanInputs(_mm_loadu_ps(inL + j)));
    _mm_store_ps(tail.cleanR + j, cleanInputs(_mm_loadu_ps(inR + j)));
  }
  for (; j < frames; ++j) {
    tail.cleanL[j] = cleanInput(inL[j]);
    tail.cleanR[j] = cleanInput(inR[j]);
  }
}

void Engine::fillStagedValues(StagedValues& v) const {
  const std::pair<float*, int> sequences[] = {
      {v.inputGain, kSmInputGain}, {v.outputGain, kSmOutputGain}, {v.mix, kSmMix},
      {v.feedbackL, kSmFeedbackL}, {v.feedbackR, kSmFeedbackR},   {v.panL, kSmPanL},
      {v.panR, kSmPanR},           {v.driveGain, kSmDriveGain}};
  for (const auto& [values, which] : sequences) {
    const float even = cycle_[0][which], odd = cycle_[1][which];
    const __m128 pairs = _mm_setr_ps(even, odd, even, odd);
    for (int k = 0; k + 4 <= kStageFrames; k += 4) _mm_storeu_ps(values + k, pairs);
    values[kStageFrames] = even;  // kStageFrames is even
  }
}

// The inputs of a run as taken, and with the input gain.
void Engine::takeInputs(const float* inL, const float* inR, const float* inputGain, int frames,
                        RunTail& tail) {
  const int n = frames;
  float* const dryL = tail.dryL;
  float* const dryR = tail.dryR;
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    const __m128 gain = _mm_loadu_ps(inputGain + j);
    const __m128 cleanL = cleanInputs(_mm_loadu_ps(inL + j));
    const __m128 cleanR = cleanInputs(_mm_loadu_ps(inR + j));
    _mm_store_ps(tail.cleanL + j, cleanL);
    _mm_store_ps(tail.cleanR + j, cleanR);
    _mm_store_ps(dryL + j, _mm_mul_ps(gain, cleanL));
    _mm_store_ps(dryR + j, _mm_mul_ps(gain, cleanR));
  }
  for (; j < n; ++j) {
    tail.cleanL[j] = cleanInput(inL[j]);
    tail.cleanR[j] = cleanInput(inR[j]);
    dryL[j] = inputGain[j] * tail.cleanL[j];
    dryR[j] = inputGain[j] * tail.cleanR[j];
  }
}

// The wet pair of samples begin..end of a run, with the mix; the dry share
// too when the reverb sits on the output.
inline void Engine::wetOfRun(const float* delayedL, const float* delayedR, const float* mix,
                             const float* dryL, const float* dryR, const Switches& sw,
                             RunTail& tail, int begin, int end) {
  for (int j = begin; j < end; ++j) {
    tail.wetL[j] = delayedL[j] * sw.outputSign[0] * mix[j];
    tail.wetR[j] = delayedR[j] * sw.outputSign[1] * mix[j];
  }
  if (sw.reverbOut) {
    for (int j = begin; j < end; ++j) {
      tail.wetL[j] += (1.0f - mix[j]) * dryL[j];
      tail.wetR[j] += (1.0f - mix[j]) * dryR[j];
    }
  }
}

// The staged values as a run reads them: sample j of the run takes entry j +
// phase, the cycle half the replay would give it.
TYX_ALWAYS_INLINE Engine::RunSequences Engine::runSequences(const StagedValues& values, int phase) {
  return RunSequences{values.inputGain + phase, values.mix + phase,  values.feedbackL + phase,
                      values.feedbackR + phase, values.panL + phase, values.panR + phase,
                      values.driveGain + phase};
}

// The lines' outputs over the run, and the feedback taps they give: entry j
// of a tap sequence feeds sample j, entry 0 coming from the sample before the
// run. Without the drive the taps are limited to a magnitude of 1.
template <bool kLimitTaps>
TYX_ALWAYS_INLINE void Engine::delayedAndTapsOfRun(RunState& st, const Switches& sw, int n,
                                                   float* scratchL, float* scratchR,
                                                   const float*& delayedL, const float*& delayedR,
                                                   float* tapL, float* tapR) const {
  delayedL = delay_.readSpan(st.lines, 0, scratchL, n);
  delayedR = delay_.readSpan(st.lines, 1, scratchR, n);
  tapL[0] = st.tapL;
  tapR[0] = st.tapR;
  tapsOfRun<kLimitTaps>(delayedL, sw.feedbackSign[0], tapL + 1, n);
  tapsOfRun<kLimitTaps>(delayedR, sw.feedbackSign[1], tapR + 1, n);
}

// The line inputs before the drive, the dry pair plus the feedback, straight
// into the rings where they do not wrap.
TYX_ALWAYS_INLINE void Engine::feedbackMatrixOfRun(const RunState& st, const RunSequences& seq,
                                                   const RunTail& tail, const float* tapL,
                                                   const float* tapR, int n, float* scratchL,
                                                   float* scratchR, float*& lineL,
                                                   float*& lineR) const {
  lineL = delay_.writeSpan(st.lines, 0, scratchL, n);
  lineR = delay_.writeSpan(st.lines, 1, scratchR, n);
  delay_.addFeedbackRun(tail.dryL, tail.dryR, lineL, lineR, tapL, tapR, seq.feedbackL,
                        seq.feedbackR, seq.panL, seq.panR, n);
}

// With the drive on, the recurrences of the run: drive windows and gain, and
// the envelopes from the magnitudes before the gain, in one loop so that
// their chains overlap.
TYX_ALWAYS_INLINE void Engine::driveAndEnvelopesOfRun(RunState& st, const Switches& sw,
                                                      const float* driveGain, float* lineL,
                                                      float* lineR, float* magnitudeL,
                                                      float* magnitudeR, int n) {
  for (int j = 0; j < n; ++j) {
    magnitudeL[j] = std::fabs(lineL[j]);
    magnitudeR[j] = std::fabs(lineR[j]);
    drive_.updateWindows(st.drive, magnitudeL[j], magnitudeR[j], driveGain[j]);
    drive_.apply(st.drive, lineL[j], lineR[j]);
    Modulation::updateEnvelope<false>(st.envelopes, magnitudeL[j], magnitudeR[j], 0.0f,
                                      sw.envelope);
  }
}

// Without the drive the envelope follower's chain is the one recurrence left:
// each group of four samples does its vector work, the magnitudes and the
// wet pair, in the shadow of the chain's four steps.
TYX_ALWAYS_INLINE void Engine::envelopesAndWetOfRun(RunState& st, const Switches& sw,
                                                    const float* mix, const float* lineL,
                                                    const float* lineR, const float* delayedL,
                                                    const float* delayedR, float* magnitudeL,
                                                    float* magnitudeR, RunTail& tail, int n) {
  const bool flushFree = Modulation::flushFreeFor(st.envelopes, sw.envelope);
  const __m128 envelopeGain = _mm_set1_ps(sw.envelope.gain);
  alignas(16) float inputL[4], inputR[4];
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    const __m128 magnitudesL = _mm_and_ps(_mm_loadu_ps(lineL + j), kMagnitudeMask);
    const __m128 magnitudesR = _mm_and_ps(_mm_loadu_ps(lineR + j), kMagnitudeMask);
    _mm_store_ps(magnitudeL + j, magnitudesL);
    _mm_store_ps(magnitudeR + j, magnitudesR);
    _mm_store_ps(inputL, _mm_mul_ps(envelopeGain, magnitudesL));
    _mm_store_ps(inputR, _mm_mul_ps(envelopeGain, magnitudesR));
    wetOfRun(delayedL, delayedR, mix, tail.dryL, tail.dryR, sw, tail, j, j + 4);
    if (flushFree) {
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) {
        Modulation::updateEnvelopeFromInputs<false>(st.envelopes, inputL[k], inputR[k],
                                                    sw.envelope);
      }
    } else {
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) {
        Modulation::updateEnvelopeFromInputs(st.envelopes, inputL[k], inputR[k], sw.envelope);
      }
    }
  }
  for (; j < n; ++j) {
    magnitudeL[j] = std::fabs(lineL[j]);
    magnitudeR[j] = std::fabs(lineR[j]);
    Modulation::updateEnvelope<false>(st.envelopes, magnitudeL[j], magnitudeR[j], 0.0f,
                                      sw.envelope);
  }
  wetOfRun(delayedL, delayedR, mix, tail.dryL, tail.dryR, sw, tail, n & ~3, n);
}

// The run's line inputs into the lines, the last kept for the anti-alias fill.
TYX_ALWAYS_INLINE void Engine::commitLinesOfRun(RunState& st, const float* lineL,
                                                const float* lineR, int n) const {
  st.lineInL = lineL[n - 1];
  st.lineInR = lineR[n - 1];
  delay_.commitWrite(st.lines, 0, lineL, n);
  delay_.commitWrite(st.lines, 1, lineR, n);
}

// What the run's last sample leaves for the next: its taps, unit factors (the
// modulation is off), and the guards and cycle half after n samples.
TYX_ALWAYS_INLINE void Engine::endOfStagedRun(RunState& st, float tapL, float tapR, int n) {
  st.tapL = tapL;
  st.tapR = tapR;
  st.factorL = st.factorR = st.cutoffFactor = 1.0f;
  if (n & 1) {
    st.smoothingGuard = -st.smoothingGuard;
    st.reverbGuard = -st.reverbGuard;
    st.replayHalf ^= 1;
  }
}

// The same arithmetic as processSample, per sample and in the same order, but
// stage by stage over the run: the element-wise stages become vector loops and
// only the true recurrences (meters, drive windows, envelopes, reverb) stay
// sample by sample.
template <unsigned kSections>
inline void Engine::processStaged(const float* inL, const float* inR, int n, const Switches& sw,
                                  const StagedValues& values, RunState& st, RunTail& tail) {
  constexpr bool kDriveOn = (kSections & kSectionDrive) != 0;
  const RunSequences seq = runSequences(values, st.replayHalf ^ 1);
  alignas(16) float scratch[4][kStageFrames];  // for the spans that wrap round a ring
  alignas(16) float tapL[kStageFrames + 1], tapR[kStageFrames + 1];
  alignas(16) float magnitudeL[kStageFrames], magnitudeR[kStageFrames];

  takeInputs(inL, inR, seq.inputGain, n, tail);
  const float *delayedL, *delayedR;
  delayedAndTapsOfRun<!kDriveOn>(st, sw, n, scratch[0], scratch[1], delayedL, delayedR, tapL, tapR);
  float *lineL, *lineR;
  feedbackMatrixOfRun(st, seq, tail, tapL, tapR, n, scratch[2], scratch[3], lineL, lineR);
  meterRun(st.meters, tail.dryL, tail.dryR, n);
  if constexpr (kDriveOn) {
    driveAndEnvelopesOfRun(st, sw, seq.driveGain, lineL, lineR, magnitudeL, magnitudeR, n);
    wetOfRun(delayedL, delayedR, seq.mix, tail.dryL, tail.dryR, sw, tail, 0, n);
  } else {
    envelopesAndWetOfRun(st, sw, seq.mix, lineL, lineR, delayedL, delayedR, magnitudeL, magnitudeR,
                         tail, n);
    // Nobody reads the drive's gain within the run: the windows just take the
    // run's last entries.
    drive_.skipWindows(st.drive, magnitudeL, magnitudeR, seq.driveGain, n);
  }
  commitLinesOfRun(st, lineL, lineR, n);
  endOfStagedRun(st, tapL[n], tapR[n], n);
}

// The reverb and the output stage over a run, after its per-sample core.
template <unsigned kSections>
inline void Engine::finishRun(RunTail& tail, const float* mix, const float* outputGain, int n,
                              float reverbGuard, const Switches& sw, float* outL, float* outR) {
  constexpr bool kReverbOn = (kSections & kSectionReverb) != 0;
  float* const wetL = tail.wetL;
  float* const wetR = tail.wetR;
  if (kReverbOn) {
    alignas(16) float guardedL[kStageFrames], guardedR[kStageFrames];
    float guard = reverbGuard;
    for (int j = 0; j < n; ++j) {
      guard = -guard;
      guardedL[j] = wetL[j] + guard;
      guardedR[j] = wetR[j] + guard;
    }
    reverb_.processRun(guardedL, guardedR, wetL, wetR, n);
  }
  // One loop per case, so each runs as vectors, and straight into the outputs.
  if (sw.bypass) {
    if (outR) {
      std::copy(tail.cleanL, tail.cleanL + n, outL);
      std::copy(tail.cleanR, tail.cleanR + n, outR);
    } else {
      for (int j = 0; j < n; ++j) outL[j] = 0.5f * tail.cleanR[j] + 0.5f * tail.cleanL[j];
    }
    return;
  }
  // Stereo goes straight out; mono is mixed down from the pair afterwards.
  float* const toL = outR ? outL : wetL;
  float* const toR = outR ? outR : wetR;
  if (!sw.reverbOut) {
    // The dry share joins the wet pair here, on its way out.
    for (int j = 0; j < n; ++j) {
      const float dryShare = 1.0f - mix[j];
      toL[j] = (wetL[j] + dryShare * tail.dryL[j]) * outputGain[j];
      toR[j] = (wetR[j] + dryShare * tail.dryR[j]) * outputGain[j];
    }
  } else {
    for (int j = 0; j < n; ++j) {
      toL[j] = wetL[j] * outputGain[j];
      toR[j] = wetR[j] * outputGain[j];
    }
  }
  if (!outR) {
    for (int j = 0; j < n; ++j) outL[j] = 0.5f * wetR[j] + 0.5f * wetL[j];
  }
}

// Input gain: the dry pair (the meters follow over the run).
TYX_ALWAYS_INLINE void Engine::inputGainStep(const float* current, float cleanL, float cleanR,
                                             float& dryL, float& dryR) {
  dryL = current[kSmInputGain] * cleanL;
  dryR = current[kSmInputGain] * cleanR;
}

// The filter's coefficients for this sample, from the cutoff factor of the
// sample before; in the input position it filters the dry pair.
template <unsigned kSections>
TYX_ALWAYS_INLINE void Engine::inputFilterStep(const float* current, const Switches& sw,
                                               const RunState& st, float& dryL, float& dryR) {
  constexpr bool kModOn = (kSections & kSectionMod) != 0;
  if (kModOn && st.cutoffAsExponent)
    filter_.computeCoefficientsForExponent(current[kSmCutoff], current[kSmResonance],
                                           st.cutoffExponent);
  else
    filter_.computeCoefficients(current[kSmCutoff], current[kSmResonance], st.cutoffFactor);
  if (sw.filterMode == 0) filter_.process(dryL, dryR, true);
}

// The line inputs before the drive: the dry pair through the anti-alias
// filter when the clock runs, plus the feedback of the sample before.
template <unsigned kSections>
TYX_ALWAYS_INLINE void Engine::feedbackMatrixStep(const float* current, const RunState& st,
                                                  float dryL, float dryR, float& lineL,
                                                  float& lineR) {
  constexpr bool kVcoOn = (kSections & kSectionVco) != 0;
  lineL = dryL;
  lineR = dryR;
  if (kVcoOn) delay_.antiAlias(lineL, lineR);
  delay_.addFeedback<true>(lineL, lineR, st.tapL, st.tapR, current[kSmFeedbackL],
                           current[kSmFeedbackR], current[kSmPanL], current[kSmPanR]);
}

// The drive's windows take the line inputs' magnitudes whether or not it is
// on; on, it scales the line inputs by their gain factors.
template <unsigned kSections>
TYX_ALWAYS_INLINE void Engine::driveStep(const float* current, RunState& st, float& lineL,
                                         float& lineR, float& magnitudeL, float& magnitudeR) {
  constexpr bool kDriveOn = (kSections & kSectionDrive) != 0;
  magnitudeL = std::fabs(lineL);
  magnitudeR = std::fabs(lineR);
  drive_.updateWindows(st.drive, magnitudeL, magnitudeR, current[kSmDriveGain]);
  if (kDriveOn) drive_.apply(st.drive, lineL, lineR);
  st.lineInL = lineL;
  st.lineInR = lineR;
}

// The envelope follower from the magnitudes before the drive's gain, and with
// the modulation on the LFO: the clock-rate factors and the cutoff factor.
template <unsigned kSections>
TYX_ALWAYS_INLINE void Engine::modulationStep(const float* current, const Switches& sw,
                                              RunState& st, float magnitudeL, float magnitudeR) {
  constexpr bool kModOn = (kSections & kSectionMod) != 0;
  Modulation::updateEnvelope<kModOn>(st.envelopes, magnitudeL, magnitudeR, current[kSmModSource],
                                     sw.envelope);
  if (kModOn) {
    modulation_.stepToCutoffExponent(st.envelopes, current[kSmModSource], current[kSmVcoDepth],
                                     current[kSmFilterDepth], st.factorL, st.factorR,
                                     st.cutoffExponent);
    st.cutoffAsExponent = true;
  } else {
    st.factorL = st.factorR = st.cutoffFactor = 1.0f;
  }
}

// The delayed pair: the lines through the VCO clock or directly, then the
// time-change fades.
template <unsigned kSections>
TYX_ALWAYS_INLINE void Engine::delayLinesStep(const float* current, RunState& st, float lineL,
                                              float lineR, float& delayedL, float& delayedR) {
  constexpr bool kVcoOn = (kSections & kSectionVco) != 0;
  if (kVcoOn) delay_.pushHistories(st.lines, lineL, lineR);
  if (kVcoOn)
    delay_.runVco(st.lines, st.factorL, st.factorR, current[kSmVcoDepth], delayedL, delayedR);
  else
    delay_.runDirect(st.lines, lineL, lineR, delayedL, delayedR);
  delay_.applyFades(st.lines, delayedL, delayedR);
}

// The post filter in the feedback or effect position, the feedback taps for
// the next sample and the wet pair, each with its polarity. Without the
// drive the taps are limited to a magnitude of 1.
template <unsigned kSections>
TYX_ALWAYS_INLINE void Engine::tapsAndWetStep(const Switches& sw, RunState& st, float delayedL,
                                              float delayedR, float& wetL, float& wetR) {
  constexpr bool kFilterOn = (kSections & kSectionFilter) != 0;
  constexpr bool kDriveOn = (kSections & kSectionDrive) != 0;
  float filteredL = delayedL, filteredR = delayedR;
  const bool postFilter = kFilterOn && sw.filterMode != 0;
  // The band state is flushed in every position: in the feedback loop the
  // states would otherwise decay into subnormal numbers during silence.
  if (postFilter) filter_.process(filteredL, filteredR, true);
  const bool tapFromFiltered = postFilter && sw.filterMode == 1;
  st.tapL = withPolarity(tapFromFiltered ? filteredL : delayedL, sw.feedbackSign[0]);
  st.tapR = withPolarity(tapFromFiltered ? filteredR : delayedR, sw.feedbackSign[1]);
  wetL = (postFilter ? filteredL : delayedL) * sw.outputSign[0];
  wetR = (postFilter ? filteredR : delayedR) * sw.outputSign[1];
  if (!kDriveOn) {
    st.tapL = limitMagnitudeToOneOnChain(st.tapL);
    st.tapR = limitMagnitudeToOneOnChain(st.tapR);
  }
}

// The wet pair times the mix; with the reverb on the output the dry share
// joins it here, else after the reverb.
TYX_ALWAYS_INLINE void Engine::mixStep(float mix, const Switches& sw, float dryL, float dryR,
                                       float& wetL, float& wetR) {
  wetL *= mix;
  wetR *= mix;
  if (sw.reverbOut) {
    const float dryShare = 1.0f - mix;
    wetL += dryShare * dryL;
    wetR += dryShare * dryR;
  }
}

// One sample through the stages up to the mix; the meters, the reverb and the
// output stage follow over the run, from what the sample leaves in the tail.
template <unsigned kSections>
inline void Engine::processSample(int j, const Switches& sw, std::uint32_t generation, RunState& st,
                                  RunTail& tail) {
  constexpr bool kFilterOn = (kSections & kSectionFilter) != 0;
  st.smoothingGuard = -st.smoothingGuard;
  st.reverbGuard = -st.reverbGuard;
  const float* const current = smoothedValues(generation, st);

  float dryL, dryR;
  inputGainStep(current, tail.cleanL[j], tail.cleanR[j], dryL, dryR);
  if (kFilterOn) inputFilterStep<kSections>(current, sw, st, dryL, dryR);
  float lineL, lineR, magnitudeL, magnitudeR;
  feedbackMatrixStep<kSections>(current, st, dryL, dryR, lineL, lineR);
  driveStep<kSections>(current, st, lineL, lineR, magnitudeL, magnitudeR);
  modulationStep<kSections>(current, sw, st, magnitudeL, magnitudeR);
  float delayedL, delayedR;
  delayLinesStep<kSections>(current, st, lineL, lineR, delayedL, delayedR);
  float wetL, wetR;
  tapsAndWetStep<kSections>(sw, st, delayedL, delayedR, wetL, wetR);
  const float mix = current[kSmMix];
  mixStep(mix, sw, dryL, dryR, wetL, wetR);

  tail.dryL[j] = dryL;
  tail.dryR[j] = dryR;
  tail.wetL[j] = wetL;
  tail.wetR[j] = wetR;
  tail.mix[j] = mix;
  tail.outputGain[j] = current[kSmOutputGain];
}

std::vector<float> Engine::stateSnapshot() const {
  std::vector<float> state(current_, current_ + kNumSmoothed);
  state.insert(state.end(), {tapL_, tapR_, lineInL_, lineInR_, factorL_, factorR_, cutoffFactor_});
  state.insert(state.end(), meterL_.begin(), meterL_.end());
  state.insert(state.end(), meterR_.begin(), meterR_.end());
  state.insert(state.end(),
               {meterMaxL_.load(), meterMinL_.load(), meterMaxR_.load(), meterMinR_.load()});
  for (int ch = 0; ch < 2; ++ch) {
    state.insert(state.end(), {filter_.lowState(ch), filter_.bandState(ch), drive_.windowSum(ch),
                               modulation_.envelopeState(ch), modulation_.lfoOutput(ch)});
  }
  const std::vector<float> lines = delay_.stateSnapshot();
  state.insert(state.end(), lines.begin(), lines.end());
  const std::vector<float> reverb = reverb_.stateSnapshot();
  state.insert(state.end(), reverb.begin(), reverb.end());
  return state;
}

}  // namespace tyx
