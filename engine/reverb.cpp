#include "engine/reverb.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <new>
#include <type_traits>

#include "engine/flush.h"
#include "engine/inline.h"

namespace tyx {

namespace {

// A line's nominal length is K·m in units of the type's scale s.
struct LineLength {
  double k;
  double m;
};

struct TypeTable {
  LineLength lines[Reverb::kLineCount];  // A0..A5, B0..B5, C0..C3; k = 0 for unused
  double bandPassW;                      // centre as angular frequency, rad/s
  double bandPassD;                      // bandwidth divisor of the band-pass
  double outputGain;                     // level of the band-passed reverb in the output
  float tapSpan;                         // tap low-pass coefficient k = (1 − v)·span + floor
  float tapFloor;
};

constexpr TypeTable kSpringTable = {{{32767.0, 0.5},
                                     {32767.0, 0.5},
                                     {39513.06570839413, 0.5},
                                     {39513.06570839413, 0.5},
                                     {47647.92275589291, 0.5},
                                     {47647.92275589291, 0.5},
                                     {515.4478875, 1.0},
                                     {515.4478875, 1.0},
                                     {427.4463375, 1.0},
                                     {427.4463375, 1.0},
                                     {389.250225, 1.0},
                                     {389.250225, 1.0},
                                     {2606.01705, 1.0},
                                     {2568.42495, 1.0},
                                     {2129.11335, 1.0},
                                     {2160.07155, 1.0}},
                                    5026.4,  // 800 Hz
                                    0.2,
                                    0.1625,
                                    0.52f,
                                    0.2f};

constexpr TypeTable kPlateTable = {{{0.0, 0.0},
                                    {0.0, 0.0},
                                    {0.0, 0.0},
                                    {0.0, 0.0},
                                    {0.0, 0.0},
                                    {0.0, 0.0},
                                    {3182331.04, 0.5},
                                    {2662541.5656, 0.5},
                                    {3295698.3066, 0.5},
                                    {2506079.1406, 0.5},
                                    {3064032.3399, 0.5},
                                    {2924267.9781, 0.5},
                                    {417287.745, 0.75},
                                    {156341.1871, 0.75},
                                    {304978.8525, 0.75},
                                    {117807.1951, 0.75}},
                                   12566.0,  // 2000 Hz
                                   0.12,
                                   0.3,
                                   0.4f,
                                   0.4f};

const TypeTable& tableFor(int type) {
  return type == Reverb::kPlate ? kPlateTable : kSpringTable;
}

// The line lengths K·m count units of their own. Spring: 6.875 units to a
// sample at 44100 Hz. Plate: 32767 units to 5 ms at any rate, fs·44.1/44100
// being the samples in a millisecond.
constexpr double kSpringUnitsPerSecond = 44100.0 * 6.875;  // 303187.5
constexpr double kPlateUnitsPerFiveMs = 32767.0;
constexpr double kPlateDivisor = 44100.0 * kPlateUnitsPerFiveMs;  // 1445024700

// Samples per unit of K·m.
double scaleFor(int type, float fs) {
  if (type == Reverb::kPlate) return static_cast<double>(fs) * 44.1 * 5.0 / kPlateDivisor;
  return static_cast<double>(fs) / kSpringUnitsPerSecond;
}

unsigned maskFor(float fs) {
  if (fs < 50000.0f) return 32767;
  if (fs < 100000.0f) return 65535;
  return 131071;
}

// Rings start a little more than a power of two apart, so that the sixteen
// writes at one shared index do not all land in the same cache set.
constexpr unsigned kRingPadding = 16;

constexpr float kDefaultDamping = 0.1f;
// Spring loop gains: the cross term k1 and the direct term k0 split 3:7 of √0.56·a.
constexpr float kSpringLoopGain = 0.56f;
constexpr float kSpringDirectShare = 0.7f;
constexpr float kSpringCrossShare = 0.3f;
constexpr double kSpringAllpassGain = 0.7071;
constexpr double kSpringFeedback2 = 0.975;  // extra loss of the A2/A3 loop
constexpr double kSpringFeedback4 = 0.95;   // extra loss of the A4/A5 loop
constexpr double kPlateAllpassGain = 0.7;   // times k1 (diffusers) or k0 (tank)

// y = d − g·x out, x + g·y written.
inline float allpassPositive(float* ring, unsigned read, unsigned write, float x, double g) {
  const double y = static_cast<double>(ring[read]) - g * x;
  ring[write] = static_cast<float>(x + g * y);
  return static_cast<float>(y);
}

// y = d + g·x out, x − g·y written.
inline float allpassNegative(float* ring, unsigned read, unsigned write, float x, double g) {
  const double y = static_cast<double>(ring[read]) + g * x;
  ring[write] = static_cast<float>(x - g * y);
  return static_cast<float>(y);
}

inline float onePole(float state, float in, float k) {
  return state + (in - state) * k;
}

// Loop gain from `Rvb Damp`: 0.9931 at 0, 0.5 at 1, steeper towards the top.
float loopGainFor(float damping) {
  return std::pow(0.5f, 0.01f * std::pow(100.0f, damping));
}

// Part of a vector of four at either end of a span.
inline __m128 loadPart(const float* p, int count) {
  if (count >= 4) return _mm_loadu_ps(p);
  alignas(16) float v[4] = {};
  for (int i = 0; i < count; ++i) v[i] = p[i];
  return _mm_load_ps(v);
}

inline void storePart(float* p, __m128 v, int count) {
  if (count >= 4) {
    _mm_storeu_ps(p, v);
    return;
  }
  alignas(16) float part[4];
  _mm_store_ps(part, v);
  for (int i = 0; i < count; ++i) p[i] = part[i];
}

// Two double pairs as one vector of floats.
inline __m128 lowPair(__m128d lo, __m128d hi) {
  return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

// Two floats in the low lanes, the upper two zero.
inline __m128 loadPair(const float* p) {
  return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

inline void storePair(float* p, __m128 v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
}

inline void storePairPart(float* p, __m128 v, int count) {
  if (count >= 2) {
    storePair(p, v);
  } else {
    _mm_store_ss(p, v);
  }
}

// allpassPositive (kPositive) or allpassNegative on four samples in double
// lanes: x as floats, y left in double (low pair, high pair) for the caller to
// round. Reads may run three past `count`.
template <bool kPositive>
inline void allpassFour(const float* read, float* write, __m128 x, __m128d g, int count,
                        __m128d& lo, __m128d& hi) {
  const __m128 d = _mm_loadu_ps(read);
  const __m128d dLo = _mm_cvtps_pd(d);
  const __m128d dHi = _mm_cvtps_pd(_mm_movehl_ps(d, d));
  const __m128d xLo = _mm_cvtps_pd(x);
  const __m128d xHi = _mm_cvtps_pd(_mm_movehl_ps(x, x));
  __m128d yLo;
  __m128d yHi;
  __m128d wLo;
  __m128d wHi;
  if (kPositive) {
    yLo = _mm_sub_pd(dLo, _mm_mul_pd(g, xLo));
    yHi = _mm_sub_pd(dHi, _mm_mul_pd(g, xHi));
    wLo = _mm_add_pd(xLo, _mm_mul_pd(g, yLo));
    wHi = _mm_add_pd(xHi, _mm_mul_pd(g, yHi));
  } else {
    yLo = _mm_add_pd(dLo, _mm_mul_pd(g, xLo));
    yHi = _mm_add_pd(dHi, _mm_mul_pd(g, xHi));
    wLo = _mm_sub_pd(xLo, _mm_mul_pd(g, yLo));
    wHi = _mm_sub_pd(xHi, _mm_mul_pd(g, yHi));
  }
  storePart(write, lowPair(wLo, wHi), count);
  lo = yLo;
  hi = yHi;
}

// One diffuser over a span, x and y local and padded to a multiple of four.
template <bool kPositive>
void allpassSpan(const float* read, float* write, const float* x, float* y, int n, __m128d g) {
  const auto four = [&](int j, int count) {
    __m128d lo;
    __m128d hi;
    allpassFour<kPositive>(read + j, write + j, _mm_load_ps(x + j), g, count, lo, hi);
    _mm_store_ps(y + j, lowPair(lo, hi));
  };
  int j = 0;
  for (; j + 4 <= n; j += 4) four(j, 4);
  if (j < n) four(j, n - j);
}

// Two floats in the low lanes of a vector, the upper two zero.
inline __m128 lowLanes(float low, float high) {
  return _mm_setr_ps(low, high, 0.0f, 0.0f);
}

inline float laneOf(__m128 v, int i) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return f[i];
}

// A span's length padded to whole vectors of four.
inline int roundedUpToFour(int n) {
  return (n + 3) & ~3;
}

// Two of the plate tank's damped allpasses at once, from their low-passed reads
// t (low lanes) and the input w3: t + g·w3 or t − g·w3 in, w3 − g·z or w3 + g·z
// written, the gain's sign per lane (negating a factor is exact).
inline __m128 tankAllpassPair(__m128 t, __m128d w3, __m128d gainIn, __m128d gainOut) {
  const __m128d z = _mm_add_pd(_mm_cvtps_pd(t), _mm_mul_pd(gainIn, w3));
  return _mm_cvtpd_ps(_mm_add_pd(w3, _mm_mul_pd(gainOut, z)));
}

// out = x + v·(gain·y − x) for a (left, right) pair in the low lanes.
inline __m128 amountMixPair(__m128 x, __m128 y, __m128d gain, __m128d v) {
  const __m128d xd = _mm_cvtps_pd(x);
  return _mm_cvtpd_ps(
      _mm_add_pd(xd, _mm_mul_pd(v, _mm_sub_pd(_mm_mul_pd(gain, _mm_cvtps_pd(y)), xd))));
}

size_t ringStride(unsigned mask) {
  return static_cast<size_t>(mask) + 1 + kRingPadding;
}

}  // namespace

Reverb::Reverb() {
  allocateRings();
  dampingValue_ = kDefaultDamping;
  setType(kSpring);
}

void Reverb::setSampleRate(float fs) {
  fs_ = fs;
  mask_ = maskFor(fs);
  allocateRings();
  // Keep every length in step with the new rate even before the type is applied again.
  setType(type_);
}

void Reverb::allocateRings() {
  storage_.reset();
  std::fill(std::begin(ring_), std::end(ring_), nullptr);
  const size_t stride = ringStride(mask_);
  storage_.reset(new (std::nothrow) float[stride * kLineCount]());
  if (!storage_) return;  // no rings: the reverb passes its input
  for (int line = 0; line < kLineCount; ++line) ring_[line] = storage_.get() + stride * line;
}

void Reverb::reset() {
  if (storage_) {
    std::fill(storage_.get(), storage_.get() + ringStride(mask_) * kLineCount, 0.0f);
  }
  std::fill(std::begin(tap_), std::end(tap_), 0.0f);
  bandL_ = BandPassState{};
  bandR_ = BandPassState{};
}

void Reverb::setType(int step) {
  type_ = step >= kPlate ? kPlate : kSpring;
  scale_ = static_cast<float>(scaleFor(type_, fs_));
  placeIndices();
  computeBandPass();
  computeDamping();
}

void Reverb::placeIndices() {
  const TypeTable& table = tableFor(type_);
  write_ = mask_;
  shortestLine_ = mask_;
  for (int line = 0; line < kLineCount; ++line) {
    const double nominal = static_cast<double>(scale_) * table.lines[line].k * table.lines[line].m;
    const unsigned read = static_cast<unsigned>(std::trunc(static_cast<double>(mask_) - nominal));
    length_[line] = mask_ - read;
    if (table.lines[line].k != 0.0) shortestLine_ = std::min(shortestLine_, length_[line]);
  }
  shortestLine_ = std::max(shortestLine_, 1u);
}

void Reverb::computeBandPass() {
  const TypeTable& table = tableFor(type_);
  const float omega = static_cast<float>(table.bandPassW / fs_);
  const float alpha = static_cast<float>(std::sin(static_cast<double>(omega)) / table.bandPassD);
  const double norm = 1.0 + alpha;
  b0_ = static_cast<float>(alpha / norm);
  b2_ = static_cast<float>(-alpha / norm);
  a1_ = static_cast<float>(-2.0 * std::cos(static_cast<double>(omega)) / norm);
  a2_ = static_cast<float>((1.0 - alpha) / norm);
}

void Reverb::setDamping(float v) {
  dampingValue_ = v;
  computeDamping();
}

void Reverb::computeDamping() {
  const float v = dampingValue_;
  const float a = loopGainFor(v);
  const TypeTable& table = tableFor(type_);
  if (type_ == kPlate) {
    k0_ = a;
    k1_ = std::sqrt(std::sqrt(a));  // the diffusers lose less than the tank
  } else {
    const float root = std::sqrt(kSpringLoopGain);
    k0_ = kSpringDirectShare * root * a;
    k1_ = kSpringCrossShare * root * a;
  }
  k_ = (1.0f - v) * table.tapSpan + table.tapFloor;
}

void Reverb::setAmount(float v) {
  amount_ = v;
}

inline float Reverb::bandPass(const Run& r, BandPassState& st, float u) {
  const float y = r.b0 * u + r.b2 * st.x2 - r.a1 * st.y1 - r.a2 * st.y2;
  st.y2 = st.y1;
  st.y1 = flushPlain(y);
  st.x2 = st.x1;
  st.x1 = u;
  return y;
}

Reverb::Run Reverb::startRun() const {
  Run r;
  r.write = write_;
  r.mask = mask_;
  std::copy(std::begin(tap_), std::end(tap_), std::begin(r.tap));
  r.bandL = bandL_;
  r.bandR = bandR_;
  r.b0 = b0_;
  r.b2 = b2_;
  r.a1 = a1_;
  r.a2 = a2_;
  r.k0 = k0_;
  r.k1 = k1_;
  r.k = k_;
  r.amount = amount_;
  r.gain = tableFor(type_).outputGain;
  return r;
}

void Reverb::endRun(const Run& r) {
  write_ = r.write;
  std::copy(std::begin(r.tap), std::end(r.tap), std::begin(tap_));
  bandL_ = r.bandL;
  bandR_ = r.bandR;
}

inline void Reverb::processSample(Run& r, int type, float xL, float xR, float& outL,
                                  float& outR) const {
  const float x = xL + xR;
  float uL;
  float uR;
  if (type == kPlate) {
    runPlate(r, x, uL, uR);
  } else {
    runSpring(r, x, uL, uR);
  }
  const double gain = r.gain;
  const double v = r.amount;
  const float yL = bandPass(r, r.bandL, uL);
  const float yR = bandPass(r, r.bandR, uR);
  outL = static_cast<float>(xL + v * (gain * yL - xL));
  outR = static_cast<float>(xR + v * (gain * yR - xR));
  r.write = (r.write + 1) & r.mask;
}

void Reverb::process(float xL, float xR, float& outL, float& outR) {
  processRun(&xL, &xR, &outL, &outR, 1);
}

void Reverb::processRun(const float* xL, const float* xR, float* outL, float* outR, int frames) {
  if (!storage_) {
    std::copy(xL, xL + frames, outL);
    std::copy(xR, xR + frames, outR);
    return;
  }
  const int type = type_;
  Run run = startRun();
  if (type == kPlate) {
    int j = 0;
    while (j < frames) {
      const int n = plateSpanLength(run, frames - j);
      // The few samples up to a ring's end, and single calls, go one by one.
      if (n >= 4) {
        runPlateSpan(run, xL + j, xR + j, outL + j, outR + j, n);
      } else {
        for (int i = j; i < j + n; ++i) processSample(run, kPlate, xL[i], xR[i], outL[i], outR[i]);
      }
      j += n;
    }
  } else {
    for (int j = 0; j < frames; ++j) processSample(run, kSpring, xL[j], xR[j], outL[j], outR[j]);
  }
  endRun(run);
}

// The loops over the six lines of a bank are unrolled: fixed count, short bodies.
void Reverb::runSpring(Run& r, float x, float& uL, float& uR) const {
  const float k0 = r.k0;
  const float k1 = r.k1;
  const float k = r.k;
  const unsigned w = r.write;
  float* const* ring = ring_;
  float* a[kTapCount];
#pragma GCC unroll 6
  for (int j = 0; j < kTapCount; ++j) a[j] = ring[kBankA + j];

  // Bank A taps: the even lines low-passed, the odd ones as they are.
  float t[kTapCount];
#pragma GCC unroll 6
  for (int j = 0; j < kTapCount; j += 2) {
    t[j] = onePole(r.tap[j], a[j][readIndex(r, kBankA + j)], k);
    t[j + 1] = a[j + 1][readIndex(r, kBankA + j + 1)];
  }
  std::copy(std::begin(t), std::end(t), std::begin(r.tap));
  float e[kTapCount];
#pragma GCC unroll 6
  for (int j = 0; j < kTapCount; ++j) {
    e[j] = allpassPositive(ring[kBankB + j], readIndex(r, kBankB + j), w, t[j], kSpringAllpassGain);
  }

  const float a1 = e[0] + k0 * e[1];
  const float a3 = static_cast<float>(e[2] + static_cast<double>(k0) * e[3] * kSpringFeedback2);
  const float a5 = static_cast<float>(e[4] + static_cast<double>(k0) * e[5] * kSpringFeedback4);
  a[0][w] = (e[0] + k1 * e[1]) * k0 + x;
  a[1][w] = a1;
  a[2][w] = static_cast<float>(static_cast<double>((e[2] + k1 * e[3]) * k0) * kSpringFeedback2 + x);
  a[3][w] = a3;
  a[4][w] = static_cast<float>(static_cast<double>((e[4] + k1 * e[5]) * k0) * kSpringFeedback4 + x);
  a[5][w] = a5;

  // The input enters A0, A2, A4 and the outputs take A1, A3, A5.
  const unsigned tail = readIndex(r, kBankA + 1);
  const float sL = a[3][tail] + a1 + a5;
  const float sR = a[1][tail] + a3 + a5;

  const float cL =
      allpassPositive(ring[kBankC + 0], readIndex(r, kBankC + 0), w, sL, kSpringAllpassGain);
  uL = allpassPositive(ring[kBankC + 2], readIndex(r, kBankC + 2), w, cL, kSpringAllpassGain);
  const float cR =
      allpassPositive(ring[kBankC + 1], readIndex(r, kBankC + 1), w, sR, kSpringAllpassGain);
  uR = allpassPositive(ring[kBankC + 3], readIndex(r, kBankC + 3), w, cR, kSpringAllpassGain);
}

void Reverb::runPlate(Run& r, float x, float& uL, float& uR) const {
  const double gc = kPlateAllpassGain * r.k1;
  const double gb = kPlateAllpassGain * r.k0;
  const float k = r.k;
  const unsigned w = r.write;
  float* const* ring = ring_;

  // Four diffusers in series, alternating in sign.
  const float w0 = allpassPositive(ring[kBankC + 0], readIndex(r, kBankC + 0), w, x, gc);
  const float w1 = allpassNegative(ring[kBankC + 1], readIndex(r, kBankC + 1), w, w0, gc);
  const float w2 = allpassPositive(ring[kBankC + 2], readIndex(r, kBankC + 2), w, w1, gc);
  const float w3 = allpassNegative(ring[kBankC + 3], readIndex(r, kBankC + 3), w, w2, gc);

  // Six damped allpasses in parallel, alternating in sign: the low-passes as
  // float lanes (four and two), the allpasses as double pairs (even, odd) with
  // the gain's sign per lane. Negating a factor is exact, so each lane gives
  // what t + g·w3, t − g·w3, w3 − g·z and w3 + g·z give one by one.
  const __m128 kLanes = _mm_set1_ps(k);
  const __m128 in0123 = _mm_setr_ps(
      ring[kBankB + 0][readIndex(r, kBankB + 0)], ring[kBankB + 1][readIndex(r, kBankB + 1)],
      ring[kBankB + 2][readIndex(r, kBankB + 2)], ring[kBankB + 3][readIndex(r, kBankB + 3)]);
  const __m128 in45 = _mm_setr_ps(ring[kBankB + 4][readIndex(r, kBankB + 4)],
                                  ring[kBankB + 5][readIndex(r, kBankB + 5)], 0.0f, 0.0f);
  const __m128 tap0123 = _mm_loadu_ps(r.tap);
  const __m128 tap45 = _mm_setr_ps(r.tap[4], r.tap[5], 0.0f, 0.0f);
  const __m128 t0123 = _mm_add_ps(tap0123, _mm_mul_ps(_mm_sub_ps(in0123, tap0123), kLanes));
  const __m128 t45 = _mm_add_ps(tap45, _mm_mul_ps(_mm_sub_ps(in45, tap45), kLanes));
  const __m128d w3d = _mm_set1_pd(w3);
  const __m128d gainIn = _mm_setr_pd(gb, -gb);
  const __m128d gainOut = _mm_setr_pd(-gb, gb);
  const __m128 written01 = tankAllpassPair(t0123, w3d, gainIn, gainOut);
  const __m128 written23 = tankAllpassPair(_mm_movehl_ps(t0123, t0123), w3d, gainIn, gainOut);
  const __m128 written45 = tankAllpassPair(t45, w3d, gainIn, gainOut);
  alignas(16) float written[8];
  _mm_store_ps(written, _mm_movelh_ps(written01, written23));
  _mm_store_ps(written + 4, written45);
#pragma GCC unroll 6
  for (int j = 0; j < kTapCount; ++j) ring[kBankB + j][w] = written[j];
  alignas(16) float t45Out[4];
  _mm_storeu_ps(r.tap, t0123);
  _mm_store_ps(t45Out, t45);
  r.tap[4] = t45Out[0];
  r.tap[5] = t45Out[1];

  // The tank is read at the diffusers' positions, plus what was just written.
  uL = ring[kBankB + 3][readIndex(r, kBankC + 2)] + ring[kBankB + 0][readIndex(r, kBankC + 0)] +
       written[4];
  uR = ring[kBankB + 2][readIndex(r, kBankC + 3)] + ring[kBankB + 1][readIndex(r, kBankC + 1)] +
       written[5];
}

// As many samples as can run stage by stage: no longer than the shortest
// line, and no index wrapping inside, so every span is contiguous.
int Reverb::plateSpanLength(const Run& r, int frames) const {
  const unsigned size = r.mask + 1;
  unsigned n = std::min({static_cast<unsigned>(frames), static_cast<unsigned>(kSpanFrames),
                         shortestLine_, size - r.write});
  for (int line = kBankB; line < kLineCount; ++line) {
    n = std::min(n, size - readIndex(r, line));
  }
  return static_cast<int>(n);
}

// The stage steps of runPlateSpan, each over the whole span: a nested class, so
// that they may take the reverb's own types. All are forced inline, so the span
// stays one function to the compiler, its recurrences' vectors in registers.
struct Reverb::PlateSpanStages {
  // Where the span reads and writes the rings of banks B and C.
  struct Rings {
    const float* diffuserIn[4];
    float* diffuserOut[4];
    const float* tankIn[kTapCount];
    float* tankOut[kTapCount];
  };
  // The tank's tap low-passes: lines 0..3 in one vector, 4 and 5 in the low
  // lanes of another.
  struct Taps {
    __m128 t0123;
    __m128 t45;
  };
  // The band-passes' last two outputs, (left, right) in the low lanes.
  struct BandOutputs {
    __m128 y1;
    __m128 y2;
  };

  static TYX_ALWAYS_INLINE Rings ringsOf(const Reverb& reverb, const Run& r) {
    float* const* ring = reverb.ring_;
    Rings rings;
    for (int i = 0; i < 4; ++i) {
      rings.diffuserIn[i] = ring[kBankC + i] + reverb.readIndex(r, kBankC + i);
      rings.diffuserOut[i] = ring[kBankC + i] + r.write;
    }
    for (int i = 0; i < kTapCount; ++i) {
      rings.tankIn[i] = ring[kBankB + i] + reverb.readIndex(r, kBankB + i);
      rings.tankOut[i] = ring[kBankB + i] + r.write;
    }
    return rings;
  }

  // The input sum through the first three diffusers in series, each over the
  // whole span; the third one's output ends in `b`. Ring reads may run three
  // past the span, into the ring's padding.
  static TYX_ALWAYS_INLINE void firstDiffusers(const Rings& rings, const float* xL, const float* xR,
                                               int n, __m128d gc, float* a, float* b) {
    for (int i = 0; i < n; i += 4) {
      _mm_store_ps(a + i, _mm_add_ps(loadPart(xL + i, n - i), loadPart(xR + i, n - i)));
    }
    allpassSpan<true>(rings.diffuserIn[0], rings.diffuserOut[0], a, b, n, gc);
    allpassSpan<false>(rings.diffuserIn[1], rings.diffuserOut[1], b, a, n, gc);
    allpassSpan<true>(rings.diffuserIn[2], rings.diffuserOut[2], a, b, n, gc);
  }

  // The fourth diffuser on `count` samples from i; its output w3 is kept as the
  // double the tank's allpasses take it as.
  static TYX_ALWAYS_INLINE void lastDiffuser(const Rings& rings, const float* b, __m128d gc, int i,
                                             int count, double* w3) {
    __m128d lo;
    __m128d hi;
    allpassFour<false>(rings.diffuserIn[3] + i, rings.diffuserOut[3] + i, _mm_load_ps(b + i), gc,
                       count, lo, hi);
    _mm_store_pd(w3 + i, _mm_cvtps_pd(_mm_cvtpd_ps(lo)));
    _mm_store_pd(w3 + i + 2, _mm_cvtps_pd(_mm_cvtpd_ps(hi)));
  }

  // One sample of the tap low-passes; lines 4 and 5 are stored as a pair, lines
  // 0..3 returned. Lanes 2, 3 of lines 4 and 5 carry finite values nobody reads.
  static TYX_ALWAYS_INLINE __m128 lowPassTaps(Taps& t, __m128 in0123, __m128 in45, __m128 k,
                                              float* taps45) {
    t.t0123 = _mm_add_ps(t.t0123, _mm_mul_ps(_mm_sub_ps(in0123, t.t0123), k));
    t.t45 = _mm_add_ps(t.t45, _mm_mul_ps(_mm_sub_ps(in45, t.t45), k));
    storePair(taps45, t.t45);
    return t.t0123;
  }

  // Four samples of the tap low-passes from j: the reads turned from lines to
  // samples, and the taps back.
  static TYX_ALWAYS_INLINE void lowPassTapsOfFour(const Rings& rings, int j, __m128 k, Taps& t,
                                                  float (*taps)[kSpanFrames], float* taps45) {
    __m128 r0 = _mm_loadu_ps(rings.tankIn[0] + j);
    __m128 r1 = _mm_loadu_ps(rings.tankIn[1] + j);
    __m128 r2 = _mm_loadu_ps(rings.tankIn[2] + j);
    __m128 r3 = _mm_loadu_ps(rings.tankIn[3] + j);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    const __m128 in4 = _mm_loadu_ps(rings.tankIn[4] + j);
    const __m128 in5 = _mm_loadu_ps(rings.tankIn[5] + j);
    const __m128 lo = _mm_unpacklo_ps(in4, in5);
    const __m128 hi = _mm_unpackhi_ps(in4, in5);
    __m128 t0 = lowPassTaps(t, r0, lo, k, taps45 + 2 * j);
    __m128 t1 = lowPassTaps(t, r1, _mm_movehl_ps(lo, lo), k, taps45 + 2 * (j + 1));
    __m128 t2 = lowPassTaps(t, r2, hi, k, taps45 + 2 * (j + 2));
    __m128 t3 = lowPassTaps(t, r3, _mm_movehl_ps(hi, hi), k, taps45 + 2 * (j + 3));
    _MM_TRANSPOSE4_PS(t0, t1, t2, t3);
    _mm_store_ps(taps[0] + j, t0);
    _mm_store_ps(taps[1] + j, t1);
    _mm_store_ps(taps[2] + j, t2);
    _mm_store_ps(taps[3] + j, t3);
  }

  // The last diffuser and the tank's tap low-passes in one loop, so that the
  // taps' recurrence runs in the shadow of the diffuser's work. The taps are
  // kept line by line for 0..3 and in pairs for 4, 5, the last vector's spare
  // lanes zero.
  static TYX_ALWAYS_INLINE void lastDiffuserAndTaps(const Rings& rings, const float* b, __m128d gc,
                                                    __m128 k, int n, Taps& t, double* w3,
                                                    float (*taps)[kSpanFrames], float* taps45) {
    int j = 0;
    for (; j + 4 <= n; j += 4) {
      lastDiffuser(rings, b, gc, j, 4, w3);
      lowPassTapsOfFour(rings, j, k, t, taps, taps45);
    }
    if (j < n) lastDiffuser(rings, b, gc, j, n - j, w3);
    for (; j < n; ++j) {
      const __m128 in0123 = _mm_setr_ps(rings.tankIn[0][j], rings.tankIn[1][j], rings.tankIn[2][j],
                                        rings.tankIn[3][j]);
      const __m128 in45 = lowLanes(rings.tankIn[4][j], rings.tankIn[5][j]);
      alignas(16) float out[4];
      _mm_store_ps(out, lowPassTaps(t, in0123, in45, k, taps45 + 2 * j));
      for (int i = 0; i < 4; ++i) taps[i][j] = out[i];
    }
    const int rounded = roundedUpToFour(n);
    for (int line = 0; line < 4; ++line) std::fill(taps[line] + n, taps[line] + rounded, 0.0f);
    std::fill(taps45 + 2 * n, taps45 + 2 * rounded, 0.0f);
  }

  // The part of the output sums read before the tank is written: the tank at
  // the diffusers' read positions, paired (left, right) per sample.
  static TYX_ALWAYS_INLINE void outputReads(const Reverb& reverb, const Run& r, int n,
                                            float* sums) {
    float* const* ring = reverb.ring_;
    const float* l0 = ring[kBankB + 3] + reverb.readIndex(r, kBankC + 2);
    const float* l1 = ring[kBankB + 0] + reverb.readIndex(r, kBankC + 0);
    const float* r0 = ring[kBankB + 2] + reverb.readIndex(r, kBankC + 3);
    const float* r1 = ring[kBankB + 1] + reverb.readIndex(r, kBankC + 1);
    for (int i = 0; i < n; i += 4) {
      const __m128 sL = _mm_add_ps(_mm_loadu_ps(l0 + i), _mm_loadu_ps(l1 + i));
      const __m128 sR = _mm_add_ps(_mm_loadu_ps(r0 + i), _mm_loadu_ps(r1 + i));
      _mm_store_ps(sums + 2 * i, _mm_unpacklo_ps(sL, sR));
      _mm_store_ps(sums + 2 * i + 4, _mm_unpackhi_ps(sL, sR));
    }
  }

  // Tank lines 4 and 5 written, two samples at a time; then the output sums
  // u = B3 + B0 + written[4] (left) and B2 + B1 + written[5] (right) into
  // `inputs`, and into `feed` the band-passes' part that does not recur,
  // b0·u + b2·(u two samples back).
  static TYX_ALWAYS_INLINE void lines45AndBandFeed(const Rings& rings, const Run& r, double gb,
                                                   int n, const float* taps45, const double* w3,
                                                   const float* sums, float* inputs, float* feed) {
    const __m128d gainIn = _mm_setr_pd(gb, -gb);
    const __m128d gainOut = _mm_setr_pd(-gb, gb);
    const __m128 b0 = _mm_set1_ps(r.b0);
    const __m128 b2 = _mm_set1_ps(r.b2);
    // u two samples back, for each lane.
    __m128 before = _mm_setr_ps(r.bandL.x2, r.bandR.x2, r.bandL.x1, r.bandR.x1);
    const auto two = [&](int i, int count) {
      const __m128 w45 = _mm_movelh_ps(
          tankAllpassPair(loadPair(taps45 + 2 * i), _mm_load1_pd(w3 + i), gainIn, gainOut),
          tankAllpassPair(loadPair(taps45 + 2 * i + 2), _mm_load1_pd(w3 + i + 1), gainIn, gainOut));
      storePairPart(rings.tankOut[4] + i, _mm_shuffle_ps(w45, w45, _MM_SHUFFLE(2, 0, 2, 0)), count);
      storePairPart(rings.tankOut[5] + i, _mm_shuffle_ps(w45, w45, _MM_SHUFFLE(3, 1, 3, 1)), count);
      const __m128 u = _mm_add_ps(_mm_load_ps(sums + 2 * i), w45);
      _mm_store_ps(inputs + 2 * i, u);
      _mm_store_ps(feed + 2 * i, _mm_add_ps(_mm_mul_ps(b0, u), _mm_mul_ps(b2, before)));
      before = u;
    };
    int i = 0;
    for (; i + 2 <= n; i += 2) two(i, 2);
    if (i < n) two(i, 1);
  }

  // Tank lines 0..3 written for `count` (1 or 2) samples from i.
  static TYX_ALWAYS_INLINE void lines0123(const Rings& rings, const float (*taps)[kSpanFrames],
                                          const double* w3, __m128d g, int i, int count) {
    const __m128d w3Pair = _mm_load_pd(w3 + i);
    const __m128d p = _mm_mul_pd(g, w3Pair);
#pragma GCC unroll 2
    for (int line = 0; line < 4; line += 2) {
      const __m128d zEven = _mm_add_pd(_mm_cvtps_pd(loadPair(taps[line] + i)), p);
      const __m128d zOdd = _mm_sub_pd(_mm_cvtps_pd(loadPair(taps[line + 1] + i)), p);
      storePairPart(rings.tankOut[line] + i, _mm_cvtpd_ps(_mm_sub_pd(w3Pair, _mm_mul_pd(g, zEven))),
                    count);
      storePairPart(rings.tankOut[line + 1] + i,
                    _mm_cvtpd_ps(_mm_add_pd(w3Pair, _mm_mul_pd(g, zOdd))), count);
    }
  }

  // One band-pass step of both channels at sample i, without the flush; the
  // caller makes the result the new y1.
  static TYX_ALWAYS_INLINE __m128 bandStep(BandOutputs& y, const float* feed, int i, __m128 a1,
                                           __m128 a2, float* bands) {
    const __m128 out =
        _mm_sub_ps(_mm_sub_ps(loadPair(feed + 2 * i), _mm_mul_ps(a1, y.y1)), _mm_mul_ps(a2, y.y2));
    storePair(bands + 2 * i, out);
    y.y2 = y.y1;
    return out;
  }

  // The band-passes sample by sample, with tank lines 0..3 written alongside.
  // The state's flush is the identity while |y| stays at 2^-34 or more (NaN
  // included), so the loop goes without it; only if a smaller y came along, or
  // a zero, do the band-passes go again with the flush at every sample.
  static TYX_ALWAYS_INLINE BandOutputs bandPassesAndLines0123(const Rings& rings, const Run& r,
                                                              double gb, int n,
                                                              const float (*taps)[kSpanFrames],
                                                              const double* w3, const float* feed,
                                                              float* bands) {
    const __m128 a1 = _mm_set1_ps(r.a1);
    const __m128 a2 = _mm_set1_ps(r.a2);
    const BandOutputs start = {lowLanes(r.bandL.y1, r.bandR.y1), lowLanes(r.bandL.y2, r.bandR.y2)};
    BandOutputs y = start;
    const __m128d g = _mm_set1_pd(gb);
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 smallest = _mm_set1_ps(kFlushIdentityFrom);
    const auto two = [&](int i, int count) {
      lines0123(rings, taps, w3, g, i, count);
      y.y1 = bandStep(y, feed, i, a1, a2, bands);
      smallest = _mm_min_ps(smallest, _mm_andnot_ps(sign, y.y1));
      if (count >= 2) {
        y.y1 = bandStep(y, feed, i + 1, a1, a2, bands);
        smallest = _mm_min_ps(smallest, _mm_andnot_ps(sign, y.y1));
      }
    };
    int i = 0;
    for (; i + 2 <= n; i += 2) two(i, 2);
    if (i < n) two(i, 1);
    const int atLeast = _mm_movemask_ps(_mm_cmpge_ps(smallest, _mm_set1_ps(kFlushIdentityFrom)));
    if ((atLeast & 3) != 3) {
      y = start;
      const __m128 flush = _mm_set1_ps(kFlush);
      for (int j = 0; j < n; ++j) {
        y.y1 = _mm_sub_ps(_mm_add_ps(bandStep(y, feed, j, a1, a2, bands), flush), flush);
      }
    }
    std::fill(bands + 2 * n, bands + 2 * roundedUpToFour(n), 0.0f);
    return y;
  }

  // What the span leaves for the next: the tap states and the band-passes'
  // inputs and outputs.
  static TYX_ALWAYS_INLINE void storeStates(Run& r, const Taps& t, const BandOutputs& y,
                                            const float* inputs, int n) {
    alignas(16) float tapOut[8];
    _mm_store_ps(tapOut, t.t0123);
    _mm_store_ps(tapOut + 4, t.t45);
    std::copy(tapOut, tapOut + kTapCount, r.tap);
    r.bandL.x2 = n >= 2 ? inputs[2 * n - 4] : r.bandL.x1;
    r.bandR.x2 = n >= 2 ? inputs[2 * n - 3] : r.bandR.x1;
    r.bandL.x1 = inputs[2 * n - 2];
    r.bandR.x1 = inputs[2 * n - 1];
    r.bandL.y1 = laneOf(y.y1, 0);
    r.bandR.y1 = laneOf(y.y1, 1);
    r.bandL.y2 = laneOf(y.y2, 0);
    r.bandR.y2 = laneOf(y.y2, 1);
  }

  // The amount's crossfade between the span's input and the band-passed
  // reverb, four samples at a time.
  static TYX_ALWAYS_INLINE void amountMix(const Run& r, const float* xL, const float* xR,
                                          const float* bands, int n, float* outL, float* outR) {
    const __m128d gain = _mm_set1_pd(r.gain);
    const __m128d v = _mm_set1_pd(r.amount);
    const auto four = [&](int i, int count) {
      const __m128 l = loadPart(xL + i, count);
      const __m128 rr = loadPart(xR + i, count);
      const __m128 x01 = _mm_unpacklo_ps(l, rr);
      const __m128 x23 = _mm_unpackhi_ps(l, rr);
      const __m128 y01 = _mm_load_ps(bands + 2 * i);
      const __m128 y23 = _mm_load_ps(bands + 2 * i + 4);
      const __m128 o01 =
          _mm_movelh_ps(amountMixPair(x01, y01, gain, v),
                        amountMixPair(_mm_movehl_ps(x01, x01), _mm_movehl_ps(y01, y01), gain, v));
      const __m128 o23 =
          _mm_movelh_ps(amountMixPair(x23, y23, gain, v),
                        amountMixPair(_mm_movehl_ps(x23, x23), _mm_movehl_ps(y23, y23), gain, v));
      storePart(outL + i, _mm_shuffle_ps(o01, o23, _MM_SHUFFLE(2, 0, 2, 0)), count);
      storePart(outR + i, _mm_shuffle_ps(o01, o23, _MM_SHUFFLE(3, 1, 3, 1)), count);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) four(i, 4);
    if (i < n) four(i, n - i);
  }
};

// runPlate and the band-pass over a span, stage by stage. The two recurrences
// (the tank's taps, the band-passes) each share their loop with work that does
// not wait on them: the taps with the last diffuser, the band-passes with the
// tank's writes.
void Reverb::runPlateSpan(Run& r, const float* xL, const float* xR, float* outL, float* outR,
                          int n) const {
  using Stages = PlateSpanStages;
  const __m128d gc = _mm_set1_pd(kPlateAllpassGain * r.k1);
  const double gb = kPlateAllpassGain * r.k0;
  const Stages::Rings rings = Stages::ringsOf(*this, r);

  // The diffusers in series; the last one shares the taps' loop.
  alignas(16) float a[kSpanFrames];
  alignas(16) float b[kSpanFrames];
  alignas(16) double w3[kSpanFrames];
  Stages::firstDiffusers(rings, xL, xR, n, gc, a, b);
  alignas(16) float taps[4][kSpanFrames];
  alignas(16) float taps45[2 * kSpanFrames + 4];
  Stages::Taps tapStates = {_mm_loadu_ps(r.tap), lowLanes(r.tap[4], r.tap[5])};
  Stages::lastDiffuserAndTaps(rings, b, gc, _mm_set1_ps(r.k), n, tapStates, w3, taps, taps45);

  // The tank's six damped allpasses, the output sums and the band-passes.
  alignas(16) float sums[2 * kSpanFrames];
  Stages::outputReads(*this, r, n, sums);
  alignas(16) float inputs[2 * kSpanFrames + 4];
  alignas(16) float feed[2 * kSpanFrames + 4];
  Stages::lines45AndBandFeed(rings, r, gb, n, taps45, w3, sums, inputs, feed);
  alignas(16) float bands[2 * kSpanFrames + 4];
  const Stages::BandOutputs y =
      Stages::bandPassesAndLines0123(rings, r, gb, n, taps, w3, feed, bands);
  Stages::storeStates(r, tapStates, y, inputs, n);

  Stages::amountMix(r, xL, xR, bands, n, outL, outR);
  r.write = (r.write + static_cast<unsigned>(n)) & r.mask;
}

std::vector<float> Reverb::stateSnapshot() const {
  std::vector<float> state;
  if (storage_) {
    const size_t size = static_cast<size_t>(mask_) + 1;
    for (const float* ring : ring_) state.insert(state.end(), ring, ring + size);
  }
  state.insert(state.end(), std::begin(tap_), std::end(tap_));
  for (const BandPassState* st : {&bandL_, &bandR_}) {
    state.insert(state.end(), {st->x1, st->x2, st->y1, st->y2});
  }
  return state;
}

}  // namespace tyx
