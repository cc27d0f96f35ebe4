#pragma once

// Numbers the engine's stages, the effect and our hosts share, in the
// precisions they compute with.

namespace tyx {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2.0f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr double kTwoPiDouble = 6.283185307179586;

constexpr float kMsPerSecond = 1000.0f;

// The rate until a host sets one, and the rates the engine accepts.
constexpr float kDefaultSampleRate = 44100.0f;
constexpr float kMinSampleRate = 4096.0f;
constexpr float kMaxSampleRate = 200000.0f;

}  // namespace tyx
