#include "engine/engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <cstdint>
#include <cstring>

#include "engine/constants.h"
#include "engine/mappings.h"
#include "engine/parameter_table.h"

namespace tyx {

namespace {

constexpr int kUpdatesToSettle = 3;

float limitToUnit(float v) {
  if (!(v >= 0.0f)) return 0.0f;  // NaN counts as 0
  return v > 1.0f ? 1.0f : v;
}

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

// Divided by 1 when within: exact, and without a branch the loops over runs vectorise.
float limitMagnitudeToOne(float tap) {
  const float magnitude = std::fabs(tap);
  return tap / (magnitude > 1.0f ? magnitude : 1.0f);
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

void Engine::catchUpCurrents() {
  if (!currentsInCycle_) return;
  std::memcpy(current_, cycle_[smoothingGuard_ > 0.0f ? 1 : 0], sizeof current_);
  currentsInCycle_ = false;
}

inline void Engine::updateMeters(MeterCursor& m, float left, float right) {
  m.left[m.index] = left;
  m.right[m.index] = right;
  if (++m.index >= m.length) m.index = 0;
  const float oldL = m.left[m.index];
  const float oldR = m.right[m.index];
  if (oldL > meterMaxL_)
    meterMaxL_ = oldL;
  else if (oldL < meterMinL_)
    meterMinL_ = oldL;
  if (oldR > meterMaxR_)
    meterMaxR_ = oldR;
  else if (oldR < meterMinR_)
    meterMinR_ = oldR;
}

// The peaks of a run, merged into the shared ones once at its end: the same
// result as sample by sample (a new maximum is never also a new minimum), and a
// reset from the editor during the run keeps every sample after it.
void Engine::mergeMeterPeaks(float maxL, float minL, float maxR, float minR) {
  if (maxL > meterMaxL_) meterMaxL_ = maxL;
  if (minL < meterMinL_) meterMinL_ = minL;
  if (maxR > meterMaxR_) meterMaxR_ = maxR;
  if (minR < meterMinR_) meterMinR_ = minR;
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

void Engine::cleanRun(const float* inL, const float* inR, int frames, RunTail& tail) {
  for (int j = 0; j < frames; ++j) {
    tail.cleanL[j] = cleanInput(inL[j]);
    tail.cleanR[j] = cleanInput(inR[j]);
  }
}

void Engine::fillStagedValues(StagedValues& v) const {
  for (int k = 0; k <= kStageFrames; ++k) {
    const float* const c = cycle_[k & 1];
    v.inputGain[k] = c[kSmInputGain];
    v.outputGain[k] = c[kSmOutputGain];
    v.mix[k] = c[kSmMix];
    v.feedbackL[k] = c[kSmFeedbackL];
    v.feedbackR[k] = c[kSmFeedbackR];
    v.panL[k] = c[kSmPanL];
    v.panR[k] = c[kSmPanR];
    v.driveGain[k] = c[kSmDriveGain];
  }
}

// The same arithmetic as processSample, per sample and in the same order, but
// stage by stage over the run: the element-wise stages become vector loops and
// only the true recurrences (meters, drive windows, envelopes, reverb) stay
// sample by sample.
template <unsigned kSections>
inline void Engine::processStaged(const float* inL, const float* inR, int frames,
                                  const Switches& sw, const StagedValues& values, RunState& st,
                                  RunTail& tail) {
  constexpr bool kDriveOn = (kSections & kSectionDrive) != 0;
  const int n = frames;
  // Sample j reads the cycle half the replay would give it.
  const int phase = st.replayHalf ^ 1;
  const float* const inputGain = values.inputGain + phase;
  const float* const mix = values.mix + phase;
  const float* const feedbackL = values.feedbackL + phase;
  const float* const feedbackR = values.feedbackR + phase;
  const float* const panL = values.panL + phase;
  const float* const panR = values.panR + phase;
  const float* const driveGain = values.driveGain + phase;

  float* const cleanL = tail.cleanL;
  float* const cleanR = tail.cleanR;
  float* const dryL = tail.dryL;
  float* const dryR = tail.dryR;
  alignas(16) float delayedL[kStageFrames], delayedR[kStageFrames];
  alignas(16) float tapL[kStageFrames + 1], tapR[kStageFrames + 1];  // entry j feeds sample j
  alignas(16) float lineL[kStageFrames], lineR[kStageFrames];

  // Input gain; the lines' outputs and the taps they give the next samples.
  cleanRun(inL, inR, n, tail);
  for (int j = 0; j < n; ++j) {
    dryL[j] = inputGain[j] * cleanL[j];
    dryR[j] = inputGain[j] * cleanR[j];
  }
  delay_.readBlock(st.lines, delayedL, delayedR, n);
  tapL[0] = st.tapL;
  tapR[0] = st.tapR;
  for (int j = 0; j < n; ++j) {
    float l = delayedL[j] * sw.feedbackSign[0];
    float r = delayedR[j] * sw.feedbackSign[1];
    if (!kDriveOn) {
      l = limitMagnitudeToOne(l);
      r = limitMagnitudeToOne(r);
    }
    tapL[j + 1] = l;
    tapR[j + 1] = r;
  }
  // Line inputs with the feedback.
  for (int j = 0; j < n; ++j) {
    float l = dryL[j], r = dryR[j];
    delay_.addFeedback(l, r, tapL[j], tapR[j], feedbackL[j], feedbackR[j], panL[j], panR[j]);
    lineL[j] = l;
    lineR[j] = r;
  }
  // The recurrences: meters, drive windows and gain, envelopes, in one loop so
  // that their chains overlap.
  MeterCursor& m = st.meters;
  float maxL = 0.0f, minL = 0.0f, maxR = 0.0f, minR = 0.0f;
  for (int j = 0; j < n; ++j) {
    m.left[m.index] = dryL[j];
    m.right[m.index] = dryR[j];
    if (++m.index >= m.length) m.index = 0;
    const float oldL = m.left[m.index];
    const float oldR = m.right[m.index];
    maxL = std::max(maxL, oldL);
    minL = std::min(minL, oldL);
    maxR = std::max(maxR, oldR);
    minR = std::min(minR, oldR);
    const float magnitudeL = std::fabs(lineL[j]), magnitudeR = std::fabs(lineR[j]);
    drive_.updateWindows(st.drive, magnitudeL, magnitudeR, driveGain[j]);
    if (kDriveOn) drive_.apply(st.drive, lineL[j], lineR[j]);
    Modulation::updateEnvelope<false>(st.envelopes, magnitudeL, magnitudeR, 0.0f, sw.envelope);
  }
  mergeMeterPeaks(maxL, minL, maxR, minR);
  delay_.writeBlock(st.lines, lineL, lineR, n);

  // Wet pair and mix; the dry share before the reverb when it sits on the output.
  for (int j = 0; j < n; ++j) {
    tail.wetL[j] = delayedL[j] * sw.outputSign[0] * mix[j];
    tail.wetR[j] = delayedR[j] * sw.outputSign[1] * mix[j];
  }
  if (sw.reverbOut) {
    for (int j = 0; j < n; ++j) {
      tail.wetL[j] += (1.0f - mix[j]) * dryL[j];
      tail.wetR[j] += (1.0f - mix[j]) * dryR[j];
    }
  }

  // What the last sample leaves for the next.
  st.tapL = tapL[n];
  st.tapR = tapR[n];
  st.lineInL = lineL[n - 1];
  st.lineInR = lineR[n - 1];
  st.factorL = st.factorR = st.cutoffFactor = 1.0f;
  if (n & 1) {
    st.smoothingGuard = -st.smoothingGuard;
    st.reverbGuard = -st.reverbGuard;
    st.replayHalf ^= 1;
  }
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
  if (!sw.reverbOut) {
    for (int j = 0; j < n; ++j) {
      const float dryShare = 1.0f - mix[j];
      wetL[j] += dryShare * tail.dryL[j];
      wetR[j] += dryShare * tail.dryR[j];
    }
  }
  // One loop per case, so each runs as vectors.
  const float* const left = sw.bypass ? tail.cleanL : wetL;
  const float* const right = sw.bypass ? tail.cleanR : wetR;
  if (!sw.bypass) {
    for (int j = 0; j < n; ++j) {
      wetL[j] = wetL[j] * outputGain[j];
      wetR[j] = wetR[j] * outputGain[j];
    }
  }
  if (outR) {
    std::copy(left, left + n, outL);
    std::copy(right, right + n, outR);
  } else {
    for (int j = 0; j < n; ++j) outL[j] = 0.5f * right[j] + 0.5f * left[j];
  }
}

template <unsigned kSections>
inline void Engine::processSample(int j, const Switches& sw, std::uint32_t generation, RunState& st,
                                  RunTail& tail) {
  constexpr bool kFilterOn = (kSections & kSectionFilter) != 0;
  constexpr bool kDriveOn = (kSections & kSectionDrive) != 0;
  constexpr bool kModOn = (kSections & kSectionMod) != 0;
  constexpr bool kVcoOn = (kSections & kSectionVco) != 0;
  st.smoothingGuard = -st.smoothingGuard;
  st.reverbGuard = -st.reverbGuard;
  const float* const current = smoothedValues(generation, st);

  // Input gain and meters.
  float dryL = current[kSmInputGain] * tail.cleanL[j];
  float dryR = current[kSmInputGain] * tail.cleanR[j];
  updateMeters(st.meters, dryL, dryR);

  // Input filter.
  if (kFilterOn) {
    if (kModOn && st.cutoffAsExponent)
      filter_.computeCoefficientsForExponent(current[kSmCutoff], current[kSmResonance],
                                             st.cutoffExponent);
    else
      filter_.computeCoefficients(current[kSmCutoff], current[kSmResonance], st.cutoffFactor);
    if (sw.filterMode == 0) filter_.process(dryL, dryR, true);
  }

  // Line inputs: anti-alias, feedback, drive.
  float lineL = dryL, lineR = dryR;
  if (kVcoOn) delay_.antiAlias(lineL, lineR);
  delay_.addFeedback<true>(lineL, lineR, st.tapL, st.tapR, current[kSmFeedbackL],
                           current[kSmFeedbackR], current[kSmPanL], current[kSmPanR]);
  const float magnitudeL = std::fabs(lineL), magnitudeR = std::fabs(lineR);
  drive_.updateWindows(st.drive, magnitudeL, magnitudeR, current[kSmDriveGain]);
  if (kDriveOn) drive_.apply(st.drive, lineL, lineR);
  st.lineInL = lineL;
  st.lineInR = lineR;

  // Modulation.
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

  // Delay lines.
  if (kVcoOn) delay_.pushHistories(st.lines, lineL, lineR);
  float delayedL, delayedR;
  if (kVcoOn)
    delay_.runVco(st.lines, st.factorL, st.factorR, current[kSmVcoDepth], delayedL, delayedR);
  else
    delay_.runDirect(st.lines, lineL, lineR, delayedL, delayedR);
  delay_.applyFades(st.lines, delayedL, delayedR);

  // Post filter, feedback taps, wet pair.
  float filteredL = delayedL, filteredR = delayedR;
  const bool postFilter = kFilterOn && sw.filterMode != 0;
  // The band state is flushed in every position: in the feedback loop the
  // states would otherwise decay into subnormal numbers during silence.
  if (postFilter) filter_.process(filteredL, filteredR, true);
  const bool tapFromFiltered = postFilter && sw.filterMode == 1;
  st.tapL = (tapFromFiltered ? filteredL : delayedL) * sw.feedbackSign[0];
  st.tapR = (tapFromFiltered ? filteredR : delayedR) * sw.feedbackSign[1];
  float wetL = (postFilter ? filteredL : delayedL) * sw.outputSign[0];
  float wetR = (postFilter ? filteredR : delayedR) * sw.outputSign[1];
  if (!kDriveOn) {
    st.tapL = limitMagnitudeToOne(st.tapL);
    st.tapR = limitMagnitudeToOne(st.tapR);
  }

  // Mix; the reverb and the output stage follow over the run.
  const float mix = current[kSmMix];
  wetL *= mix;
  wetR *= mix;
  if (sw.reverbOut) {
    const float dryShare = 1.0f - mix;
    wetL += dryShare * dryL;
    wetR += dryShare * dryR;
  }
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
