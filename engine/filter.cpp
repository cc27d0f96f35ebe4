#include "engine/filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <iterator>

#include "engine/constants.h"
#include "engine/flush.h"
#include "engine/inline.h"

namespace tyx {

namespace {

// The two passes run at twice the sample rate; the ceiling keeps F below the
// range where the Chamberlin structure turns unstable.
constexpr float kCeilingDivisor = 2.75f;
constexpr float kQuarter = 0.25f;  // pi*fc/(2*fs) from (2*pi/fs)*fc
constexpr float kMaxDamping = 2.0f;
constexpr float kDampingLimitFreeF = 0.8f;
constexpr float kBandSaturation = 0.075f;
// Past |b| = sqrt(2/0.075) ≈ 5.16 the cubic term throws the band state back
// further than it came, and a hot input makes the filter diverge to infinity.
// The state is held at 4, where the cubic still pulls it back inside.
constexpr float kBandLimit = 4.0f;
constexpr double kCeilingExponentMargin = 1.0e-3;

template <int kType>
__m128 selectOutput(__m128 low, __m128 band, __m128 high) {
  if (kType == Filter::kBandPass) return band;
  if (kType == Filter::kHighPass) return high;
  return low;
}

// One pass on both channels (left and right in the low lanes): low from the
// old band, high from the new low, band from the old band with its soft cubic
// saturation.
template <int kType>
__m128 runPass(__m128& low, __m128& band, __m128 x, __m128 f, __m128 q) {
  low = _mm_add_ps(low, _mm_mul_ps(f, band));
  const __m128 high = _mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(q, band)), low);
  const __m128 old = band;
  const __m128 cube = _mm_mul_ps(_mm_mul_ps(old, old), old);
  band = _mm_sub_ps(_mm_add_ps(old, _mm_mul_ps(f, high)),
                    _mm_mul_ps(_mm_set1_ps(kBandSaturation), cube));
  // max and min as written give the band back where it is NaN, as the compares did.
  band = _mm_min_ps(_mm_set1_ps(kBandLimit), _mm_max_ps(_mm_set1_ps(-kBandLimit), band));
  return selectOutput<kType>(low, band, high);
}

bool sameBits(float a, float b) {
  std::uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

}  // namespace

void Filter::setSampleRate(float fs) {
  fs_ = fs;
  ceiling_ = fs / kCeilingDivisor;
  radiansPerHz_ = kTwoPiDouble / static_cast<double>(fs_);
  frequencyValid_ = false;
  ceilingExponentValid_ = false;
}

void Filter::reset() {
  std::fill(std::begin(low_), std::end(low_), 0.0f);
  std::fill(std::begin(band_), std::end(band_), 0.0f);
  f_ = 0.0f;
  q_ = 0.0f;
  frequencyValid_ = false;
  dampingValid_ = false;
}

void Filter::setType(int step) {
  type_ = step < 0 ? 0 : std::min(step, kNumTypes - 1);
}

// F follows the cutoff alone and the damping the resonance alone: with the
// cutoff modulated, the roots are still taken only when the resonance moves.
void Filter::computeCoefficients(float cutoffHz, float resonance, float cutoffFactor) {
  setCoefficients(std::min(cutoffFactor * cutoffHz, ceiling_), resonance);
}

void Filter::computeCoefficientsForExponent(float cutoffHz, float resonance, float cutoffExponent) {
  if (!(ceilingExponentValid_ && sameBits(cutoffHz, ceilingCutoff_))) {
    ceilingExponentValid_ = true;
    ceilingCutoff_ = cutoffHz;
    // With a margin far beyond the error of the power of two and of the
    // product: from here up the product always exceeds the ceiling.
    const double ratio = static_cast<double>(ceiling_) / static_cast<double>(cutoffHz);
    ceilingExponent_ = cutoffHz > 0.0f && std::isfinite(ratio) && ratio > 0.0
                           ? static_cast<float>(std::log2(ratio) + kCeilingExponentMargin)
                           : NAN;
  }
  if (cutoffExponent >= ceilingExponent_) return setCoefficients(ceiling_, resonance);
  setCoefficients(std::min(std::exp2(cutoffExponent) * cutoffHz, ceiling_), resonance);
}

inline void Filter::setCoefficients(float fc, float resonance) {
  const bool newFrequency = !(frequencyValid_ && sameBits(fc, lastFc_));
  const bool newDamping = !(dampingValid_ && sameBits(resonance, lastResonance_));
  if (!newFrequency && !newDamping) return;
  if (newFrequency) {
    frequencyValid_ = true;
    lastFc_ = fc;
    const float omega = static_cast<float>(radiansPerHz_ * fc);
    f_ = 2.0f * std::sin(omega * kQuarter);
  }
  if (newDamping) {
    dampingValid_ = true;
    lastResonance_ = resonance;
    // r^0.25 as two square roots: the same value but for the last bit, far cheaper than powf.
    float q = 2.0f * (1.0f - std::sqrt(std::sqrt(resonance)));
    if (q > kMaxDamping) q = kMaxDamping;
    damping_ = q;
  }
  const float f = f_;
  float q = damping_;
  // q_max = 2/F - F/2 exceeds 2 for every F in 0..0.8, so the division is needed
  // only near the ceiling; this keeps it off the per-sample path most of the time.
  if (!(f > 0.0f && f <= kDampingLimitFreeF)) {
    const double fd = f;
    const float qMax = static_cast<float>(2.0 / fd - fd / 2.0);
    if (q > qMax) q = qMax;
  }
  q_ = q;
}

// Both channels as the two low lanes of one vector.
template <int kType, bool kFlushBand>
TYX_ALWAYS_INLINE void Filter::processPair(float& left, float& right) {
  const __m128 f = _mm_set1_ps(f_), q = _mm_set1_ps(q_);
  __m128 low = _mm_load_ps(low_);
  __m128 band = _mm_load_ps(band_);
  const __m128 x = _mm_setr_ps(left, right, 0.0f, 0.0f);
  if (kFlushBand) band = flushedPair(band);
  const __m128 first = runPass<kType>(low, band, x, f, q);
  if (kFlushBand) band = flushedPair(band);
  const __m128 second = runPass<kType>(low, band, x, f, q);
  _mm_store_ps(low_, low);
  _mm_store_ps(band_, band);
  alignas(16) float out[4];
  _mm_store_ps(out, _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(first, second)));
  left = out[0];
  right = out[1];
}

// Always inlined: the call would keep both samples in memory.
template <int kType>
TYX_ALWAYS_INLINE void Filter::processType(float& left, float& right, bool flushBand) {
  if (flushBand)
    processPair<kType, true>(left, right);
  else
    processPair<kType, false>(left, right);
}

void Filter::process(float& left, float& right, bool flushBand) {
  switch (type_.load()) {
    case kBandPass:
      processType<kBandPass>(left, right, flushBand);
      break;
    case kHighPass:
      processType<kHighPass>(left, right, flushBand);
      break;
    default:
      processType<kLowPass>(left, right, flushBand);
      break;
  }
}

// Drive -------------------------------------------------------------------------

int Drive::windowLengthFor(int fsInt) {
  if (fsInt <= 25000) return 2;
  if (fsInt <= 50000) return 4;
  if (fsInt <= 100000) return 8;
  return 16;
}

void Drive::setWindowLength(int n) {
  n_ = std::min(std::max(n, 1), kMaxWindow);
  std::fill(std::begin(limitSum_), std::end(limitSum_), 2.0f * static_cast<float>(n_));
  std::fill(std::begin(quarterPerWindow_), std::end(quarterPerWindow_),
            0.25f / static_cast<float>(n_));
  windows_.position = 0;
}

void Drive::reset() {
  for (auto& entry : entries_) std::fill(std::begin(entry), std::end(entry), 0.0f);
  for (float& sum : windows_.sum) sum = 0.0f;
}

void Drive::recomputeSums() {
  for (int ch = 0; ch < kChannels; ++ch) windows_.sum[ch] = exactSum(ch);
}

float Drive::exactSum(int ch) const {
  float sum = 0.0f;
  for (int i = 0; i < n_; ++i) sum += entries_[i][ch];
  return sum;
}

void Drive::skipWindows(Windows& w, const float* magnitudeL, const float* magnitudeR,
                        const float* gain, int frames) {
  const int first = std::max(0, frames - n_);
  int position = (w.position + first) % n_;
  for (int j = first; j < frames; ++j) {
    entries_[position][0] = magnitudeL[j] * gain[j];
    entries_[position][1] = magnitudeR[j] * gain[j];
    position = position + 1 >= n_ ? 0 : position + 1;
  }
  w.position = position;
  for (int ch = 0; ch < kChannels; ++ch) w.sum[ch] = exactSum(ch);
}

void Drive::updateWindows(Windows& w, float magnitudeL, float magnitudeR, float gain) {
  const int position = w.position;
  const __m128 entry =
      _mm_mul_ps(_mm_setr_ps(magnitudeL, magnitudeR, 0.0f, 0.0f), _mm_set1_ps(gain));
  const __m128 sum = _mm_sub_ps(_mm_load_ps(w.sum), _mm_load_ps(entries_[position]));
  _mm_store_ps(entries_[position], entry);
  _mm_store_ps(w.sum, _mm_add_ps(sum, entry));
  w.position = position + 1 >= n_ ? 0 : position + 1;
}

// In terms of the window mean M = S/N: 1 - M/4 up to M = 2, 1/M above (no make-up
// gain). Both channels at once; the division, rarely needed, only where a window
// is above the limit, and there it sees the sum.
void Drive::apply(const Windows& w, float& left, float& right) const {
  const __m128 sum = _mm_load_ps(w.sum);
  const __m128 limit = _mm_load_ps(limitSum_);
  const __m128 above = _mm_cmpgt_ps(sum, limit);
  __m128 gain = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(sum, _mm_load_ps(quarterPerWindow_)));
  if (__builtin_expect((_mm_movemask_ps(above) & 3) != 0, 0)) {
    const __m128 divided = _mm_div_ps(_mm_set1_ps(static_cast<float>(n_)), _mm_max_ps(sum, limit));
    gain = _mm_or_ps(_mm_and_ps(above, divided), _mm_andnot_ps(above, gain));
  }
  alignas(16) float out[4];
  _mm_store_ps(out, _mm_mul_ps(_mm_setr_ps(left, right, 0.0f, 0.0f), gain));
  left = out[0];
  right = out[1];
}

}  // namespace tyx
