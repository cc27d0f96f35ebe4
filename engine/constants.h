#pragma once

// Circle constants, in the precisions the engine and the texts compute with.

namespace tyx {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2.0f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr double kTwoPiDouble = 6.283185307179586;

}  // namespace tyx
