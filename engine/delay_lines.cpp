#include "engine/delay_lines.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <emmintrin.h>

#include "engine/constants.h"
#include "engine/flush.h"
#include "engine/inline.h"
#include "engine/mappings.h"
#include "engine/parameter_ids.h"

namespace tyx {

namespace {

constexpr float kSqrt2 = 1.4142135f;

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

// The same for four points in the lanes of a, b, c, d (oldest first).
inline __m128 catmullRomOf(__m128 a, __m128 b, __m128 c, __m128 d, __m128 t) {
  const __m128 two = _mm_set1_ps(2.0f), three = _mm_set1_ps(3.0f);
  const __m128 t2 = _mm_mul_ps(t, t);
  const __m128 t3 = _mm_mul_ps(t2, t);
  __m128 w = _mm_add_ps(_mm_mul_ps(t, _mm_sub_ps(c, a)), _mm_mul_ps(two, b));
  const __m128 square =
      _mm_sub_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(two, a), _mm_mul_ps(_mm_set1_ps(5.0f), b)),
                            _mm_mul_ps(_mm_set1_ps(4.0f), c)),
                 d);
  w = _mm_add_ps(w, _mm_mul_ps(t2, square));
  const __m128 minusA = _mm_xor_ps(a, _mm_set1_ps(-0.0f));
  const __m128 cube =
      _mm_add_ps(_mm_sub_ps(_mm_add_ps(minusA, _mm_mul_ps(three, b)), _mm_mul_ps(three, c)), d);
  w = _mm_add_ps(w, _mm_mul_ps(t3, cube));
  return _mm_mul_ps(_mm_set1_ps(0.5f), w);
}

// The same for the lanes of four history rows (oldest first).
inline __m128 catmullRomLanes(const float (*h)[4], __m128 t) {
  return catmullRomOf(_mm_load_ps(h[0]), _mm_load_ps(h[1]), _mm_load_ps(h[2]), _mm_load_ps(h[3]),
                      t);
}

// Where the mask is set, the rows move one older and v comes in as the newest.
inline void shiftInWhere(float (*h)[4], __m128 v, __m128 mask) {
  for (int k = 0; k < DelayLines::kHistory; ++k) {
    const __m128 row = _mm_load_ps(h[k]);
    const __m128 in = k + 1 < DelayLines::kHistory ? _mm_load_ps(h[k + 1]) : v;
    _mm_store_ps(h[k], _mm_or_ps(_mm_and_ps(mask, in), _mm_andnot_ps(mask, row)));
  }
}

// One lane of four history rows.
inline void shiftInLane(float (*h)[4], int lane, float v) {
  h[0][lane] = h[1][lane];
  h[1][lane] = h[2][lane];
  h[2][lane] = h[3][lane];
  h[3][lane] = v;
}

inline float catmullRomLane(const float (*h)[4], int lane, float t) {
  const float points[DelayLines::kHistory] = {h[0][lane], h[1][lane], h[2][lane], h[3][lane]};
  return catmullRom(points, t);
}

inline void shiftIn(float* h, float v) {
  h[0] = h[1];
  h[1] = h[2];
  h[2] = h[3];
  h[3] = v;
}

// A line that ticks writes its interpolated value; one that does not writes
// back what its write position holds.
TYX_ALWAYS_INLINE void writeWhereTicked(DelayLines::Cursor& c, __m128 tick, __m128 interpolated) {
  float* const bufferL = c.buffer[0];
  float* const bufferR = c.buffer[1];
  const int writeL = c.writePos[0], writeR = c.writePos[1];
  const __m128 held = _mm_setr_ps(bufferL[writeL], bufferR[writeR], 0.0f, 0.0f);
  const __m128 written = _mm_or_ps(_mm_and_ps(tick, interpolated), _mm_andnot_ps(tick, held));
  bufferL[writeL] = _mm_cvtss_f32(written);
  bufferR[writeR] = _mm_cvtss_f32(_mm_shuffle_ps(written, written, _MM_SHUFFLE(1, 1, 1, 1)));
}

// The lines' outputs, interpolated over the read histories, which take the
// read in the lanes that tick. The output is computed for both outcomes of the
// tick at once (low lanes without it, high lanes with it), so the
// interpolation need not wait for the tick.
TYX_ALWAYS_INLINE __m128 readWhereTicked(DelayLines::Cursor& c, __m128 phase, __m128 tick) {
  const __m128 reads =
      _mm_setr_ps(c.buffer[0][c.readPos[0]], c.buffer[1][c.readPos[1]], 0.0f, 0.0f);
  float(*const h)[4] = c.clocks.readHistory;
  const __m128 h0 = _mm_load_ps(h[0]), h1 = _mm_load_ps(h[1]);
  const __m128 h2 = _mm_load_ps(h[2]), h3 = _mm_load_ps(h[3]);
  const __m128 both = catmullRomOf(
      _mm_movelh_ps(h0, h1), _mm_movelh_ps(h1, h2), _mm_movelh_ps(h2, h3), _mm_movelh_ps(h3, reads),
      _mm_max_ps(_mm_movelh_ps(phase, _mm_sub_ps(phase, _mm_set1_ps(1.0f))), _mm_setzero_ps()));
  const __m128 out =
      _mm_or_ps(_mm_and_ps(tick, _mm_movehl_ps(both, both)), _mm_andnot_ps(tick, both));
  shiftInWhere(h, reads, tick);
  return out;
}

// Read and write positions one on in the lines that ticked (bit 0 left, bit 1 right).
TYX_ALWAYS_INLINE void advanceWhereTicked(DelayLines::Cursor& c, int ticks, int length) {
  const int stepL = ticks & 1, stepR = (ticks >> 1) & 1;
  int& readL = c.readPos[0];
  int& writeL = c.writePos[0];
  int& readR = c.readPos[1];
  int& writeR = c.writePos[1];
  readL = readL + stepL >= length ? 0 : readL + stepL;
  writeL = writeL + stepL >= length ? 0 : writeL + stepL;
  readR = readR + stepR >= length ? 0 : readR + stepR;
  writeR = writeR + stepR >= length ? 0 : writeR + stepR;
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
  std::fill(std::begin(b0Lanes_), std::end(b0Lanes_), b0_);
  std::fill(std::begin(b1Lanes_), std::end(b1Lanes_), b1_);
  std::fill(std::begin(b2Lanes_), std::end(b2Lanes_), b2_);
  std::fill(std::begin(a1Lanes_), std::end(a1Lanes_), a1_);
  std::fill(std::begin(a2Lanes_), std::end(a2Lanes_), a2_);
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
  const __m128 b0 = _mm_load_ps(b0Lanes_), b1 = _mm_load_ps(b1Lanes_), b2 = _mm_load_ps(b2Lanes_);
  const __m128 a1 = _mm_load_ps(a1Lanes_), a2 = _mm_load_ps(a2Lanes_);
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
  float(*const h)[4] = c.clocks.writeHistory;
  for (int k = 0; k + 1 < kHistory; ++k) _mm_store_ps(h[k], _mm_load_ps(h[k + 1]));
  _mm_store_ps(h[kHistory - 1], _mm_setr_ps(left, right, 0.0f, 0.0f));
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
  Clocks& clocks = c.clocks;
  for (int lane = 0; lane < 4; ++lane) {
    clocks.rate[lane] = 1.0f;
    clocks.phase[lane] = 0.0f;
    for (int k = 0; k < kHistory; ++k)
      clocks.writeHistory[k][lane] = clocks.readHistory[k][lane] = 0.0f;
  }
  for (int ch = 0; ch < kChannels; ++ch) {
    c.buffer[ch] = chan_[ch].buffer.data();
    c.writePos[ch] = chan_[ch].writePos;
    c.readPos[ch] = chan_[ch].readPos;
    c.fadeGain[ch] = chan_[ch].fadeGain;
    clocks.rate[ch] = chan_[ch].clockRate;
    clocks.phase[ch] = chan_[ch].clockPhase;
    for (int k = 0; k < kHistory; ++k) {
      clocks.writeHistory[k][ch] = chan_[ch].writeHistory[k];
      clocks.readHistory[k][ch] = chan_[ch].readHistory[k];
    }
  }
  return c;
}

void DelayLines::storeCursor(const Cursor& c) {
  const Clocks& clocks = c.clocks;
  for (int ch = 0; ch < kChannels; ++ch) {
    chan_[ch].writePos = c.writePos[ch];
    chan_[ch].readPos = c.readPos[ch];
    chan_[ch].fadeGain = c.fadeGain[ch];
    chan_[ch].clockRate = clocks.rate[ch];
    chan_[ch].clockPhase = clocks.phase[ch];
    for (int k = 0; k < kHistory; ++k) {
      chan_[ch].writeHistory[k] = clocks.writeHistory[k][ch];
      chan_[ch].readHistory[k] = clocks.readHistory[k][ch];
    }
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
// interpolated from the reads. The way for any number of ticks.
inline float DelayLines::clockLine(Clocks& c, int ch, float* buffer, float rate, int& writePos,
                                   int& readPos) const {
  // The time to the next tick, running at the old rate, is kept.
  const float phaseAtLastSample = 1.0f - (1.0f - c.phase[ch]) * rate / c.rate[ch];
  float phase = phaseAtLastSample + rate;
  c.rate[ch] = rate;
  float untilTick = 1.0f - phaseAtLastSample;

  while (phase >= 1.0f) {
    phase -= 1.0f;
    buffer[writePos] = catmullRomLane(c.writeHistory, ch, untilTick / rate);
    shiftInLane(c.readHistory, ch, buffer[readPos]);
    readPos = next(readPos);
    writePos = next(writePos);
    untilTick += 1.0f;
  }
  c.phase[ch] = phase;
  // After a sudden rise of the rate the next tick can be more than a sample
  // away (negative phase); hold the last point instead of extrapolating.
  return catmullRomLane(c.readHistory, ch, phase > 0.0f ? phase : 0.0f);
}

// Depth and manual setting rarely move, so the power of two is mostly reused.
inline void DelayLines::updateManualRate(float depth) {
  const float exponent = (1.0f - depth) * manual_;
  if (exponent != manualExponent_) {
    manualExponent_ = exponent;
    manualRate_ = std::exp2(exponent);
  }
}

// The two clock rates of this sample: the manual setting's power of two times
// each line's factor from the modulation, limited to the clock's span.
TYX_ALWAYS_INLINE void DelayLines::clockRates(float factorL, float factorR, float depth,
                                              float& rateL, float& rateR) {
  updateManualRate(depth);
  // At the manual setting's centre the rate is the factor itself: a predicted
  // compare keeps the multiplication off the loop.
  const bool manualCentred = manualRate_ == 1.0f;
  rateL = limitClockRate(manualCentred ? factorL : manualRate_ * factorL);
  rateR = limitClockRate(manualCentred ? factorR : manualRate_ * factorR);
}

// Both clocks at once while neither ticks more than once in the sample (a
// rate up to 1 never does): the same arithmetic as clockLine, lane by lane,
// without a branch on whether a line ticks.
void DelayLines::runVco(Cursor& c, float factorL, float factorR, float depth, float& outL,
                        float& outR) {
  float rateL, rateR;
  clockRates(factorL, factorR, depth, rateL, rateR);
  Clocks& k = c.clocks;
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 rate = _mm_setr_ps(rateL, rateR, 1.0f, 1.0f);
  // The clocks one sample on; the time to the next tick, running at the old
  // rate, is kept.
  const __m128 phaseAtLastSample = _mm_sub_ps(
      one,
      _mm_div_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_load_ps(k.phase)), rate), _mm_load_ps(k.rate)));
  const __m128 phase = _mm_add_ps(phaseAtLastSample, rate);
  const __m128 lanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));  // the two clocks
  const __m128 tick = _mm_and_ps(_mm_cmpge_ps(phase, one), lanes);
  const __m128 after = _mm_sub_ps(phase, _mm_and_ps(tick, one));
  if (__builtin_expect((_mm_movemask_ps(_mm_cmpge_ps(after, one)) & 3) != 0, 0)) {
    outL = clockLine(k, 0, c.buffer[0], rateL, c.writePos[0], c.readPos[0]);
    outR = clockLine(k, 1, c.buffer[1], rateR, c.writePos[1], c.readPos[1]);
    return;
  }
  _mm_store_ps(k.rate, rate);
  const int ticks = _mm_movemask_ps(tick);
  const __m128 untilTick = _mm_sub_ps(one, phaseAtLastSample);
  writeWhereTicked(c, tick, catmullRomLanes(k.writeHistory, _mm_div_ps(untilTick, rate)));
  // Read after the write: at a distance of 0 the line reads what it just wrote.
  const __m128 out = readWhereTicked(c, phase, tick);
  advanceWhereTicked(c, ticks, bufferLength_);
  _mm_store_ps(k.phase, _mm_and_ps(after, lanes));  // the spare lanes stay at phase 0
  alignas(16) float outs[4];
  _mm_store_ps(outs, out);
  outL = outs[0];
  outR = outs[1];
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
  // At a gain of 1 the product is the sample itself: a predicted compare keeps
  // the multiplication off the loop.
  if (__builtin_expect(c.fadeGain[0] != 1.0f, 0)) left = left * c.fadeGain[0];
  if (__builtin_expect(c.fadeGain[1] != 1.0f, 0)) right = right * c.fadeGain[1];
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

const float* DelayLines::readSpan(Cursor& c, int ch, float* scratch, int frames) const {
  int& pos = c.readPos[ch];
  if (pos + frames < bufferLength_) {
    const float* const span = c.buffer[ch] + pos;
    pos += frames;
    return span;
  }
  copyFromRing(c.buffer[ch], pos, scratch, frames);
  return scratch;
}

float* DelayLines::writeSpan(const Cursor& c, int ch, float* scratch, int frames) const {
  const int pos = c.writePos[ch];
  return pos + frames < bufferLength_ ? c.buffer[ch] + pos : scratch;
}

void DelayLines::commitWrite(Cursor& c, int ch, const float* span, int frames) const {
  int& pos = c.writePos[ch];
  if (span == c.buffer[ch] + pos) {
    pos += frames;
    return;
  }
  copyIntoRing(c.buffer[ch], pos, span, frames);
}

// Four samples at a time. While all eight products are at least
// kFlushIdentityFrom in magnitude their flush through double gives them back
// unchanged, and the rest of the matrix is the same arithmetic in vectors;
// otherwise the four go one by one.
void DelayLines::addFeedbackRun(const float* inL, const float* inR, float* left, float* right,
                                const float* tapL, const float* tapR, const float* levelL,
                                const float* levelR, const float* panL, const float* panR,
                                int frames) const {
  const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 identityFrom = _mm_set1_ps(kFlushIdentityFrom);
  int j = 0;
  for (; j + 4 <= frames; j += 4) {
    const __m128 pL = _mm_mul_ps(_mm_loadu_ps(levelL + j), _mm_loadu_ps(tapL + j));
    const __m128 pR = _mm_mul_ps(_mm_loadu_ps(levelR + j), _mm_loadu_ps(tapR + j));
    const __m128 small = _mm_or_ps(_mm_cmplt_ps(_mm_and_ps(pL, magnitudeMask), identityFrom),
                                   _mm_cmplt_ps(_mm_and_ps(pR, magnitudeMask), identityFrom));
    if (__builtin_expect(_mm_movemask_ps(small) != 0, 0)) {
      for (int k = j; k < j + 4; ++k) {
        left[k] = inL[k];
        right[k] = inR[k];
        addFeedback(left[k], right[k], tapL[k], tapR[k], levelL[k], levelR[k], panL[k], panR[k]);
      }
      continue;
    }
    const __m128 toR =
        _mm_add_ps(_mm_mul_ps(pL, _mm_loadu_ps(panL + j)), _mm_mul_ps(pR, _mm_loadu_ps(panR + j)));
    const __m128 toL = _mm_sub_ps(_mm_add_ps(pL, pR), toR);
    _mm_storeu_ps(left + j, _mm_add_ps(_mm_loadu_ps(inL + j), toL));
    _mm_storeu_ps(right + j, _mm_add_ps(_mm_loadu_ps(inR + j), toR));
  }
  for (; j < frames; ++j) {
    left[j] = inL[j];
    right[j] = inR[j];
    addFeedback(left[j], right[j], tapL[j], tapR[j], levelL[j], levelR[j], panL[j], panR[j]);
  }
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
