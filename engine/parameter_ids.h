#pragma once

#include <cmath>

namespace tyx {

// Indices of the 48 effect parameters; 48 + i carries the controller of i.
enum ParamId : int {
  kMainIn = 0,
  kMainOut = 1,
  kMainMix = 2,
  kDlyLFb = 3,
  kDlyRFb = 4,
  kDlyLFbPan = 5,
  kDlyRFbPan = 6,
  kDlyLFbInv = 7,
  kDlyRFbInv = 8,
  kModLfoWave = 9,
  kModLfoRate = 10,
  kModLfoOffset = 11,
  kModSource = 12,
  kFltMod = 13,
  kFltType = 14,
  kFltCutoff = 15,
  kFltRes = 16,
  kVcoManual = 17,
  kVcoMod = 18,
  kDlyLDlyInv = 19,
  kDlyRDlyInv = 20,
  kDrvGain = 21,
  kModEnvSpeed = 22,
  kFltMode = 23,
  kDlyLMode = 24,
  kDlyRMode = 25,
  kDlyLNum = 26,
  kDlyRNum = 27,
  kDlyLDen = 28,
  kDlyRDen = 29,
  kDlyLRange = 30,
  kDlyRRange = 31,
  kModLfoMode = 32,
  kModLfoNum = 33,
  kModLfoDen = 34,
  kDlyLTime = 35,
  kDlyRTime = 36,
  kRvbMode = 37,
  kRvbType = 38,
  kRvbDamp = 39,
  kRvbAmt = 40,
  kMainBypass = 41,
  kFltOn = 42,
  kDrvOn = 43,
  kModOn = 44,
  kVcoOn = 45,
  kRvbOn = 46,
  kModSens = 47,
};

constexpr int kNumEngineParams = 48;
constexpr int kNumParams = 96;
constexpr int kControllerParamBase = kNumEngineParams;  // 48 + i: the controller of i
static_assert(kNumParams == kControllerParamBase + kNumEngineParams,
              "one assignment per parameter");

// Every parameter value is kept within 0..1; NaN counts as 0.
inline float limitToUnit(float v) {
  if (!(v >= 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

// Step k of n is selected by min(floor(n*v), n-1); (k + 0.5)/n is its centre.
// A negative or NaN value selects step 0, so no table is ever indexed below it.
inline int stepIndex(float v, int n) {
  const float scaled = std::floor(static_cast<float>(n) * v);
  if (!(scaled >= 0.0f)) return 0;
  if (scaled >= static_cast<float>(n - 1)) return n - 1;
  return static_cast<int>(scaled);
}
inline float stepCentre(int k, int n) {
  return (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
}

// The steps of the delay modes and the LFO mode: time (or frequency), then note.
constexpr int kModeSteps = 2;
constexpr int kTimeMode = 0;
constexpr int kNoteMode = 1;

// Note tables: a note value is numerator/denominator of a whole note of four beats.
constexpr int kNumNumerators = 5;
constexpr int kNumDenominators = 13;
constexpr float kDelayNumerators[kNumNumerators] = {1, 3, 5, 7, 9};
constexpr float kLfoNumerators[kNumNumerators] = {1, 2, 3, 4, 8};
constexpr float kDenominators[kNumDenominators] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96};

// The delay time ranges: a time value of 1 is the range's maximum.
constexpr int kNumDelayRanges = 3;
constexpr float kDelayRangeMs[kNumDelayRanges] = {100.0f, 1000.0f, 5000.0f};

constexpr float kMinBpm = 30.0f;
constexpr float kMaxBpm = 400.0f;
constexpr float kBpmSpan = kMaxBpm - kMinBpm;
constexpr float kWholeNoteMsAtOneBpm = 240000.0f;  // four beats of 60000 ms
constexpr float kWholeNoteSecondsAtOneBpm = 240.0f;
constexpr float kMaxDelayMs = 5000.0f;

}  // namespace tyx
