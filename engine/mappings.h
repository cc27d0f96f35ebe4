#pragma once

// How a normalised parameter value becomes the quantity it sets. The engine and
// the parameter texts share these, so what is shown is what is heard.

#include <cmath>

#include "engine/constants.h"

namespace tyx {

constexpr float kMaxCutoffHz = 16000.0f;
constexpr float kMinLfoRateHz = 0.01f;
constexpr float kMaxLfoRateHz = 15.0f;
constexpr float kLfoRateBase = 16.0f;  // free rate in Hz = 16^v - 1
constexpr float kMinResonance = 0.05f;

inline float bipolar(float v) {
  return (v - 0.5f) * 2.0f;
}
inline float gainOf(float v) {
  return 4.0f * v * v;
}  // Main In, Main Out
inline float driveGainOf(float v) {
  return std::pow(2.0f, 4.0f * v);
}  // 1..16
inline float sensitivityOf(float v) {
  return std::pow(2.0f, 4.0f * v);
}
inline float vcoManualRateOf(float v) {
  return std::pow(2.0f, bipolar(v));
}
inline float envTimeMsOf(float v) {
  return 900.0f * v + 100.0f;
}
inline float resonanceOf(float v) {
  return v < kMinResonance ? kMinResonance : v;
}
// The free LFO rate's curve, 16^v − 1 Hz (0 to 15), and the rate the LFO
// runs at, never below its floor.
inline float lfoRateCurveOf(float v) {
  return std::pow(kLfoRateBase, v) - 1.0f;
}
inline float lfoFreeRateOf(float v) {
  const float rate = lfoRateCurveOf(v);
  return rate < kMinLfoRateHz ? kMinLfoRateHz : rate;
}
// The curve's inverse: the value of a rate, ln(rate + 1) / ln 16.
inline float lfoRateValueOf(float rateHz) {
  return std::log(rateHz + 1.0f) * (1.0f / std::log(kLfoRateBase));
}
// Cutoff target: the exponential mapping, then at most 16000 Hz, then at most fs/2.
inline float cutoffHzOf(float v, float fs) {
  float hz = 64.0f * std::pow(2.0f, 8.0f * v) - 14.0f;
  if (hz > kMaxCutoffHz) hz = kMaxCutoffHz;
  if (hz > fs * 0.5f) hz = fs * 0.5f;
  return hz;
}
inline float lfoOffsetRadiansOf(float v) {
  return (v - 0.5f) * kPi;
}

}  // namespace tyx
