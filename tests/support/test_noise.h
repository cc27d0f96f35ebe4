#pragma once

#include <cstdint>

namespace tyx::test {

// The tests' one noise source: a linear congruential generator, the same
// numbers on every platform and compiler. Each value takes the top 24 bits of
// the state, which a float holds exactly.
class TestNoise {
 public:
  explicit TestNoise(std::uint32_t seed) : state_(seed) {}

  // Uniform in [-1, 1).
  float bipolar() { return static_cast<float>(next24()) / 8388608.0f - 1.0f; }
  // Uniform in [-0.5, 0.5).
  float half() { return static_cast<float>(next24()) / 16777216.0f - 0.5f; }
  // Uniform in [low, high).
  float uniform(float low, float high) {
    return low + (high - low) * (static_cast<float>(next24()) / 16777216.0f);
  }
  double bipolarDouble() { return static_cast<double>(next24()) / 8388608.0 - 1.0; }

 private:
  std::uint32_t next24() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  std::uint32_t state_;
};

}  // namespace tyx::test
