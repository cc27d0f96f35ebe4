#pragma once

#include <cstdint>

namespace tyx {

// Uniform 15-bit integers 0..32767 from a 32-bit linear congruential generator.
// The draw is the top 15 bits of the state: the low bits of such a generator
// repeat with short periods, the high ones do not. One per user, no global state.
class Random15 {
 public:
  static constexpr int kMax = 32767;

  explicit Random15(std::uint32_t seed = kDefaultSeed) : state_(seed) {}
  void seed(std::uint32_t seed) { state_ = seed; }

  int next() {
    state_ = state_ * kMultiplier + kIncrement;
    return static_cast<int>(state_ >> kDropBits);
  }

 private:
  static constexpr std::uint32_t kDefaultSeed = 0x2718281u;
  static constexpr std::uint32_t kMultiplier = 1664525u;  // full period modulo 2^32
  static constexpr std::uint32_t kIncrement = 1013904223u;
  static constexpr int kDropBits = 32 - 15;

  std::uint32_t state_;
};

}  // namespace tyx
