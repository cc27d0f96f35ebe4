#pragma once

#include <cmath>
#include <emmintrin.h>

namespace tyx {

// Added and subtracted again so recursive states never turn denormal.
constexpr float kFlush = 1.0e-18f;
constexpr double kFlushDouble = 1.0e-18;

// The flush as written, for loops that run as vectors.
inline float flushPlain(float x) {
  return (x + kFlush) - kFlush;
}

// The flush through double precision (the feedback products).
inline float flushThroughDouble(float x) {
  const float raised = static_cast<float>(static_cast<double>(x) + kFlushDouble);
  return static_cast<float>(static_cast<double>(raised) - kFlushDouble);
}

// From this magnitude up either flush gives the value back unchanged: 1e-18 is
// less than half a unit in the last place of every float from 2^-34 on (2^-59
// at 2^-34 itself, looking downwards).
constexpr float kFlushIdentityFrom = 0x1p-34f;

// The flushes as a recursive state's chain needs them: on the chain only a
// compare that the processor predicts, not two dependent additions. NaN and
// tiny values take the long way and come out as the plain flush gives them.
inline float flushed(float x) {
  if (__builtin_expect(std::fabs(x) >= kFlushIdentityFrom, 1)) return x;
  return flushPlain(x);
}

inline float flushedThroughDouble(float x) {
  if (__builtin_expect(std::fabs(x) >= kFlushIdentityFrom, 1)) return x;
  return flushThroughDouble(x);
}

// flushed() for a left and right pair in the two low lanes of a vector; the
// upper lanes are flushed plainly when the pair takes the long way.
inline __m128 flushedPair(__m128 x) {
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
  const int large = _mm_movemask_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(kFlushIdentityFrom)));
  if (__builtin_expect((large & 3) == 3, 1)) return x;
  const __m128 flush = _mm_set1_ps(kFlush);
  return _mm_sub_ps(_mm_add_ps(x, flush), flush);
}

}  // namespace tyx
