#pragma once

// The 48 effect parameters as the host sees them: names, unit labels, how each
// value is shown, and the properties a host may ask for.

#include "engine/parameter_ids.h"

namespace tyx {

enum class Display {
  kGainDb,         // decibels of 4·v²
  kLevelDb,        // decibels of v
  kTwoSided,       // "D:%d<>%d:W" and friends
  kSteps,          // one name per step
  kLfoRate,        // float text of the LFO's current rate
  kOffset,         // stereo offset in degrees
  kSignedBipolar,  // signed percent of (v − 0.5)·2
  kSignedPlain,    // signed percent of v
  kCutoff,         // integer text of the cutoff in Hz
  kTenTimes,       // float text of 10·v
  kVcoManual,      // float text of 2^u
  kDriveDb,        // decibels of 2^(4·v)
  kEnvTime,        // integer text of the envelope time, rounded
  kDelayNumerator,
  kLfoNumerator,
  kDenominator,
  kRange,      // "%d" of 100, 1000, 5000
  kDelayTime,  // "%f" of the current delay time in ms
  kPercent,    // float text of 100·v
};

enum class Properties {
  kNone,           // false
  kSwitch,         // two-step switch
  kFiveSteps,      // integer 1..5
  kThreeSteps,     // integer 1..3
  kThirteenSteps,  // integer 1..14
  kEnvSpeed,       // float steps of 1/900
  kDelayTime,      // float steps of 0.0001
};

struct ParameterInfo {
  const char* name;
  const char* label;
  Display display;
  const char* format;            // two-sided display format
  const char* const* stepNames;  // step display names
  Properties properties;
};

extern const ParameterInfo kParameterTable[kNumEngineParams];

}  // namespace tyx
