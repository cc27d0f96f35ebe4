#include "engine/flush.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace tyx {
namespace {

float fromBits(std::uint32_t bits) {
  float x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

std::uint32_t bitsOf(float x) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

float plainFlush(float x) {
  return (x + kFlush) - kFlush;
}

float plainFlushThroughDouble(float x) {
  const float raised = static_cast<float>(static_cast<double>(x) + kFlushDouble);
  return static_cast<float>(static_cast<double>(raised) - kFlushDouble);
}

// Every float of both signs whose exponent lies within `below` binades under
// the identity threshold and `above` binades over it, and the extremes.
template <typename Check>
void forFloatsAroundThreshold(int below, int above, Check check) {
  const int thresholdExponent = -34 + 127;
  for (int exponent = thresholdExponent - below; exponent <= thresholdExponent + above;
       ++exponent) {
    for (std::uint32_t mantissa = 0; mantissa < (1u << 23); ++mantissa) {
      const std::uint32_t bits = (static_cast<std::uint32_t>(exponent) << 23) | mantissa;
      check(fromBits(bits));
      check(fromBits(bits | 0x80000000u));
    }
  }
}

TEST(Flush, FastFormGivesTheSameBitsAsTheTwoAdditions) {
  int differences = 0;
  forFloatsAroundThreshold(3, 3, [&](float x) {
    differences += bitsOf(flushed(x)) != bitsOf(plainFlush(x));
    differences += bitsOf(flushedThroughDouble(x)) != bitsOf(plainFlushThroughDouble(x));
  });
  EXPECT_EQ(differences, 0);
}

TEST(Flush, SpecialAndTinyValuesAsTheTwoAdditions) {
  const float cases[] = {0.0f,     -0.0f,  1.0e-45f, -1.0e-45f, 1.0e-38f, 1.0e-20f, -3.0e-19f,
                         1.0e-18f, 0.999f, 1.0e30f,  -1.0e30f,  INFINITY, -INFINITY};
  for (float x : cases) {
    EXPECT_EQ(bitsOf(flushed(x)), bitsOf(plainFlush(x))) << x;
    EXPECT_EQ(bitsOf(flushedThroughDouble(x)), bitsOf(plainFlushThroughDouble(x))) << x;
  }
  EXPECT_TRUE(std::isnan(flushed(NAN)));
  EXPECT_TRUE(std::isnan(flushedThroughDouble(NAN)));
}

// The threshold is the lowest binade from which the flush is the identity:
// just below it, some values move (so it is not set needlessly high either).
TEST(Flush, JustBelowTheThresholdTheFlushMovesValues) {
  bool moved = false;
  forFloatsAroundThreshold(1, -1, [&](float x) { moved |= plainFlush(x) != x; });
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace tyx
