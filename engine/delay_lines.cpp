#include "engine/delay_lines.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

#include "engine/constants.h"
#include "engine/flush.h"
#include "engine/mappings.h"
#include "engine/parameter_ids.h"

namespace tyx {

namespace {

constexpr float kSqrt2 = 1.4142135f;
constexpr float kMsPerSecond = 1000.0f;
constexpr float kDefaultSampleRate = 44100.0f;

// The 14000 Hz design turns unstable at and above Nyquist, so low rates get a
// cutoff that stays below it.
constexpr float kAntiAliasCutoffHz = 14000.0f;
constexpr float kAntiAliasMaxCutoffRatio = 0.45f;

// A time change fades to -60 dB over 100 ms before the read position jumps.
constexpr float kFadeFloor = 0.001f;
constexpr float kFadeMs = 100.0f;

int limitIndex(int step, int n) {
  return step < 0 ? 0 : (step >= n ? n - 1 : step);
}

float limitUnit(float v) {
  if (!(v >= 0.0f)) return 0.0f;  // NaN counts as 0
  return v > 1.0f ? 1.0f : v;
}

float limitDelayMs(float ms) {
  if (!(ms >= 0.0f)) return 0.0f;  // NaN counts as 0
  return ms > kMaxDelayMs ? kMaxDelayMs : ms;
}

float limitClockRate(float rate) {
  if (!(rate >= DelayLines::kMinClockRate)) return DelayLines::kMinClockRate;  // NaN too
  return rate > DelayLines::kMaxClockRate ? DelayLines::kMaxClockRate : rate;
}

// Catmull-Rom cubic over four points (oldest first), from h[1] at t = 0 to h[2] at t = 1.
inline float catmullRom(const float* h, float t) {
  const float a = h[0], b = h[1], c = h[2], d = h[3];
  const float t2 = t * t;
  const float t3 = t2 * t;
  float w = t * (c - a) + 2.0f * b;
  w = w + t2 * (2.0f * a - 5.0f * b + 4.0f * c - d);
  w = w + t3 * (-a + 3.0f * b - 3.0f * c + d);
  return 0.5f * w;
}

inline void shiftIn(float* h, float v) {
  h[0] = h[1];
  h[1] = h[2];
  h[2] = h[3];
  h[3] = v;
}

float distanceInSamples(float ms, float fs) {
  return ms * fs / kMsPerSecond;
}

// Long enough for the longest distance even when fs is not a whole number.
int bufferLengthFor(float fs) {
  const int seconds = static_cast<int>(kMaxDelayMs / kMsPerSecond);
  const int wholeSeconds = seconds * static_cast<int>(fs);
  const int longest = static_cast<int>(distanceInSamples(kMaxDelayMs, fs));
  return std::max(wholeSeconds, longest) + 1;
}

}  // namespace

DelayLines::DelayLines() {
  setSampleRate(kDefaultSampleRate);
}

// Life cycle ----------------------------------------------------------------

void DelayLines::setSampleRate(float fs) {
  fs_ = fs;
  fadeFactor_ = std::pow(kFadeFloor, kMsPerSecond / (fs * kFadeMs));
  designAntiAlias(fs);
  bufferLength_ = bufferLengthFor(fs);
  for (Channel& c : chan_) {
    c.buffer = std::vector<float>(static_cast<size_t>(bufferLength_), 0.0f);
    c.writePos = 0;
    c.fading = false;
    placeReadPosition(c);
  }
}

void DelayLines::designAntiAlias(float fs) {
  const float fc = std::min(kAntiAliasCutoffHz, kAntiAliasMaxCutoffRatio * fs);
  const float k = 1.0f / std::tan(kPi * fc / fs);
  const float k2 = k * k;
  const float c = k2 + kSqrt2 * k + 1.0f;
  b0_ = 1.0f / c;
  b1_ = 2.0f / c;
  b2_ = 1.0f / c;
  a1_ = -2.0f * (k2 - 1.0f) / c;
  a2_ = (k2 - kSqrt2 * k + 1.0f) / c;
}

void DelayLines::reset() {
  for (SectionLanes& s : antiAlias_) s = SectionLanes{};
  for (Channel& c : chan_) {
    std::fill(c.buffer.begin(), c.buffer.end(), 0.0f);
    std::fill(std::begin(c.writeHistory), std::end(c.writeHistory), 0.0f);
    std::fill(std::begin(c.readHistory), std::end(c.readHistory), 0.0f);
    c.clockRate = 1.0f;
    c.clockPhase = 0.0f;
  }
}

void DelayLines::prepareSuspend() {
  for (Channel& c : chan_) {
    c.fadeGain = 1.0f;
    c.fading = false;
  }
  placeReadPositions();
}

void DelayLines::placeReadPositions() {
  for (Channel& c : chan_) placeReadPosition(c);
}

// Whatever the time, the read position stays inside the buffer.
int DelayLines::distanceFor(float ms) const {
  const float d = distanceInSamples(ms, fs_);
  const int longest = bufferLength_ - 1;
  if (!(d > 0.0f)) return 0;  // NaN counts as 0
  if (d >= static_cast<float>(longest)) return longest;
  return static_cast<int>(d);
}

void DelayLines::placeReadPosition(Channel& c) {
  c.readPos = placedReadPosition(c, c.writePos);
}

int DelayLines::placedReadPosition(const Channel& c, int writePos) const {
  int pos = writePos - distanceFor(c.timeMs);
  if (pos < 0) pos += bufferLength_;
  return pos;
}

// Per sample ----------------------------------------------------------------

void DelayLines::antiAlias(float& left, float& right) {
  const __m128 b0 = _mm_set1_ps(b0_), b1 = _mm_set1_ps(b1_), b2 = _mm_set1_ps(b2_);
  const __m128 a1 = _mm_set1_ps(a1_), a2 = _mm_set1_ps(a2_);
  const __m128 flush = _mm_set1_ps(kFlush);
  __m128 x = _mm_setr_ps(left, right, 0.0f, 0.0f);
  // Both sections' y1 are flushed: fed with silence the second would otherwise
  // ring down into a limit cycle of the smallest subnormal numbers.
  for (SectionLanes& s : antiAlias_) {
    const __m128 x1 = _mm_load_ps(s.x1), x2 = _mm_load_ps(s.x2);
    const __m128 y1 = _mm_load_ps(s.y1), y2 = _mm_load_ps(s.y2);
    __m128 y = _mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1));
    y = _mm_add_ps(y, _mm_mul_ps(b2, x2));
    y = _mm_sub_ps(y, _mm_mul_ps(a1, y1));
    y = _mm_sub_ps(y, _mm_mul_ps(a2, y2));
    _mm_store_ps(s.x2, x1);
    _mm_store_ps(s.x1, x);
    _mm_store_ps(s.y2, y1);
    _mm_store_ps(s.y1, _mm_sub_ps(_mm_add_ps(y, flush), flush));
    x = y;
  }
  alignas(16) float out[4];
  _mm_store_ps(out, x);
  left = out[0];
  right = out[1];
}

template <bool kOnChain>
void DelayLines::addFeedback(float& left, float& right, float tapL, float tapR, float levelL,
                             float levelR, float panL, float panR) const {
  const float pL =
      kOnChain ? flushedThroughDouble(levelL * tapL) : flushThroughDouble(levelL * tapL);
  const float pR =
      kOnChain ? flushedThroughDouble(levelR * tapR) : flushThroughDouble(levelR * tapR);
  const float toR = pL * panL + pR * panR;
  const float toL = pL + pR - toR;
  left = left + toL;
  right = right + toR;
}

template void DelayLines::addFeedback<false>(float&, float&, float, float, float, float, float,
                                             float) const;
template void DelayLines::addFeedback<true>(float&, float&, float, float, float, float, float,
                                            float) const;

void DelayLines::pushHistories(Cursor& c, float left, float right) const {
  shiftIn(c.clock[0].writeHistory, left);
  shiftIn(c.clock[1].writeHistory, right);
}

void DelayLines::historiesFromLastWrites(int samples) {
  const int count = std::min(samples, kHistory);
  for (Channel& c : chan_) {
    int pos = c.writePos - count;
    if (pos < 0) pos += bufferLength_;
    for (int k = 0; k < count; ++k) {
      shiftIn(c.writeHistory, c.buffer[pos]);
      pos = next(pos);
    }
  }
}

DelayLines::Cursor DelayLines::cursor() {
  Cursor c;
  for (int ch = 0; ch < kChannels; ++ch) {
    c.buffer[ch] = chan_[ch].buffer.data();
    c.writePos[ch] = chan_[ch].writePos;
    c.readPos[ch] = chan_[ch].readPos;
    c.fadeGain[ch] = chan_[ch].fadeGain;
    Clock& clock = c.clock[ch];
    clock.rate = chan_[ch].clockRate;
    clock.phase = chan_[ch].clockPhase;
    std::copy(std::begin(chan_[ch].writeHistory), std::end(chan_[ch].writeHistory),
              std::begin(clock.writeHistory));
    std::copy(std::begin(chan_[ch].readHistory), std::end(chan_[ch].readHistory),
              std::begin(clock.readHistory));
  }
  return c;
}

void DelayLines::storeCursor(const Cursor& c) {
  for (int ch = 0; ch < kChannels; ++ch) {
    chan_[ch].writePos = c.writePos[ch];
    chan_[ch].readPos = c.readPos[ch];
    chan_[ch].fadeGain = c.fadeGain[ch];
    const Clock& clock = c.clock[ch];
    chan_[ch].clockRate = clock.rate;
    chan_[ch].clockPhase = clock.phase;
    std::copy(std::begin(clock.writeHistory), std::end(clock.writeHistory),
              std::begin(chan_[ch].writeHistory));
    std::copy(std::begin(clock.readHistory), std::end(clock.readHistory),
              std::begin(chan_[ch].readHistory));
  }
}

void DelayLines::runDirect(Cursor& c, float inL, float inR, float& outL, float& outR) const {
  c.buffer[0][c.writePos[0]] = inL;
  c.buffer[1][c.writePos[1]] = inR;
  outR = c.buffer[1][c.readPos[1]];
  outL = c.buffer[0][c.readPos[0]];
  c.readPos[0] = next(c.readPos[0]);
  c.writePos[0] = next(c.writePos[0]);
  c.readPos[1] = next(c.readPos[1]);
  c.writePos[1] = next(c.writePos[1]);
}

// One sample of a clocked line: the ticks that fall within it write values
// interpolated from the line inputs and read the buffer; the output is
// interpolated from the reads.
inline float DelayLines::clockLine(Clock& c, float* buffer, float rate, int& writePos,
                                   int& readPos) const {
  // The time to the next tick, running at the old rate, is kept.
  const float phaseAtLastSample = 1.0f - (1.0f - c.phase) * rate / c.rate;
  float phase = phaseAtLastSample + rate;
  c.rate = rate;
  float untilTick = 1.0f - phaseAtLastSample;

  const float* const inputs = c.writeHistory;
  float* const reads = c.readHistory;
  while (phase >= 1.0f) {
    phase -= 1.0f;
    buffer[writePos] = catmullRom(inputs, untilTick / rate);
    shiftIn(reads, buffer[readPos]);
    readPos = next(readPos);
    writePos = next(writePos);
    untilTick += 1.0f;
  }
  c.phase = phase;
  // After a sudden rise of the rate the next tick can be more than a sample
  // away (negative phase); hold the last point instead of extrapolating.
  return catmullRom(reads, phase > 0.0f ? phase : 0.0f);
}

// Depth and manual setting rarely move, so the power of two is mostly reused.
inline void DelayLines::updateManualRate(float depth) {
  const float exponent = (1.0f - depth) * manual_;
  if (exponent != manualExponent_) {
    manualExponent_ = exponent;
    manualRate_ = std::exp2(exponent);
  }
}

void DelayLines::runVco(Cursor& c, float factorL, float factorR, float depth, float& outL,
                        float& outR) {
  updateManualRate(depth);
  outL = clockLine(c.clock[0], c.buffer[0], limitClockRate(manualRate_ * factorL), c.writePos[0],
                   c.readPos[0]);
  outR = clockLine(c.clock[1], c.buffer[1], limitClockRate(manualRate_ * factorR), c.writePos[1],
                   c.readPos[1]);
}

inline float DelayLines::fadeGain(Channel& c, float gain, int writePos, int& readPos) {
  if (c.fading) {
    gain = gain * fadeFactor_;
    if (gain <= kFadeFloor) {
      c.fading = false;
      readPos = placedReadPosition(c, writePos);
    }
  } else if (gain < 1.0f) {  // at 1 the rise would be limited to 1 anyway
    gain = gain / fadeFactor_;
    if (gain > 1.0f) gain = 1.0f;
  }
  return gain;
}

void DelayLines::applyFades(Cursor& c, float& left, float& right) {
  c.fadeGain[0] = fadeGain(chan_[0], c.fadeGain[0], c.writePos[0], c.readPos[0]);
  c.fadeGain[1] = fadeGain(chan_[1], c.fadeGain[1], c.writePos[1], c.readPos[1]);
  left = left * c.fadeGain[0];
  right = right * c.fadeGain[1];
}

int DelayLines::blockReach(const Cursor& c) const {
  int reach = bufferLength_;
  for (int ch = 0; ch < kChannels; ++ch) {
    if (chan_[ch].fading || c.fadeGain[ch] < 1.0f) return 0;
    int distance = c.writePos[ch] - c.readPos[ch];
    if (distance < 0) distance += bufferLength_;
    reach = std::min(reach, distance);
  }
  return reach;
}

// A ring segment at a time, so the copies run without a wrap test per sample.
void DelayLines::copyFromRing(const float* ring, int& pos, float* to, int frames) const {
  while (frames > 0) {
    const int run = std::min(frames, bufferLength_ - pos);
    std::copy(ring + pos, ring + pos + run, to);
    to += run;
    frames -= run;
    pos += run;
    if (pos >= bufferLength_) pos = 0;
  }
}

void DelayLines::copyIntoRing(float* ring, int& pos, const float* from, int frames) const {
  while (frames > 0) {
    const int run = std::min(frames, bufferLength_ - pos);
    std::copy(from, from + run, ring + pos);
    from += run;
    frames -= run;
    pos += run;
    if (pos >= bufferLength_) pos = 0;
  }
}

void DelayLines::readBlock(Cursor& c, float* left, float* right, int frames) const {
  copyFromRing(c.buffer[0], c.readPos[0], left, frames);
  copyFromRing(c.buffer[1], c.readPos[1], right, frames);
}

void DelayLines::writeBlock(Cursor& c, const float* left, const float* right, int frames) const {
  copyIntoRing(c.buffer[0], c.writePos[0], left, frames);
  copyIntoRing(c.buffer[1], c.writePos[1], right, frames);
}

void DelayLines::fillAntiAliasStates(float lastL, float lastR) {
  for (SectionLanes& s : antiAlias_) {
    for (float* state : {s.x1, s.x2, s.y1, s.y2}) {
      state[0] = lastL;
      state[1] = lastR;
    }
  }
}

// Settings ------------------------------------------------------------------

// The time is stored before the flag is raised, so the jump finds it.
void DelayLines::startTimeChange(Channel& c, float ms) {
  c.timeMs = limitDelayMs(ms);
  c.fading = true;
}

void DelayLines::setManual(float v) {
  manual_ = bipolar(v);
}

void DelayLines::setMode(int ch, int step, float bpm) {
  if (limitIndex(step, 2) == kNoteMode) {
    chan_[ch].mode = kNoteMode;
    tempoSync(ch, bpm);
    return;
  }
  chan_[ch].mode = kTimeMode;
  keepTimeChooseRange(ch);
}

// Time mode keeps the time in ms, in the smallest range that holds it, without a fade.
void DelayLines::keepTimeChooseRange(int ch) {
  Channel& c = chan_[ch];
  const float ms = c.timeMs;
  int range = 0;
  while (range < kNumDelayRanges - 1 && ms > kDelayRangeMs[range]) ++range;
  const float value = ms / kDelayRangeMs[range];
  c.range = range;
  c.timeValue = value;
}

void DelayLines::setRange(int ch, int step, float bpm) {
  Channel& c = chan_[ch];
  const int range = limitIndex(step, kNumDelayRanges);
  const float oldMax = kDelayRangeMs[c.range];
  const float newMax = kDelayRangeMs[range];
  const float value = std::min(oldMax * c.timeValue / newMax, 1.0f);
  c.range = range;
  c.timeValue = value;
  startTimeChange(c, newMax * value);
  tempoSync(ch, bpm);
}

void DelayLines::setTimeValue(int ch, float v) {
  Channel& c = chan_[ch];
  if (c.mode == kNoteMode) return;
  const float value = limitUnit(v);
  c.timeValue = value;
  startTimeChange(c, value * kDelayRangeMs[c.range]);
}

void DelayLines::setNumerator(int ch, int step) {
  chan_[ch].numerator = limitIndex(step, kNumNumerators);
}

void DelayLines::setDenominator(int ch, int step) {
  chan_[ch].denominator = limitIndex(step, kNumDenominators);
}

// Stored indices are always within their tables; the time is limited to 5000 ms.
void DelayLines::tempoSync(int ch, float bpm) {
  Channel& c = chan_[ch];
  if (c.mode != kNoteMode) return;
  const float numerator = kDelayNumerators[c.numerator];
  const float denominator = kDenominators[c.denominator];
  startTimeChange(c, numerator * kWholeNoteMsAtOneBpm / (denominator * bpm));
}

std::vector<float> DelayLines::stateSnapshot() const {
  std::vector<float> state;
  for (const Channel& c : chan_) {
    state.insert(state.end(), c.buffer.begin(), c.buffer.end());
    state.insert(state.end(), {c.fadeGain, c.clockRate, c.clockPhase});
    state.insert(state.end(), std::begin(c.writeHistory), std::end(c.writeHistory));
    state.insert(state.end(), std::begin(c.readHistory), std::end(c.readHistory));
    const int ch = static_cast<int>(&c - chan_);
    for (const SectionLanes& section : antiAlias_)
      state.insert(state.end(), {section.x1[ch], section.x2[ch], section.y1[ch], section.y2[ch]});
  }
  return state;
}

}  // namespace tyx
