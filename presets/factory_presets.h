#pragma once

// The factory contents of the preset store: 61 named sounds in preset order.

#include "presets/preset_record.h"

namespace tyx {

constexpr int kNumFactoryPresets = kNumPresets;
constexpr int kNumFactoryValues = kNumPresetValues;

struct FactoryPreset {
  const char* name;
  double values[kNumFactoryValues];  // parameters 0..47, each within 0..1
};

extern const FactoryPreset kFactoryPresets[kNumFactoryPresets];

namespace preset_values {

// Stepped values as their step centres, named after what they select.
constexpr double centre(int step, int steps) {
  return (step + 0.5) / steps;
}

inline constexpr double kOff = centre(0, 2), kOn = centre(1, 2);
inline constexpr double kTime = kOff, kNote = kOn;     // DlyL Mode, DlyR Mode
inline constexpr double kFreq = kOff;                  // Mod LfoMode (kNote for tempo sync)
inline constexpr double kRvbFx = kOff, kRvbOut = kOn;  // Rvb Mode
inline constexpr double kSpring = kOff, kPlate = kOn;  // Rvb Type
inline constexpr double kSin = centre(0, 5), kSqr = centre(1, 5), kTri = centre(2, 5),
                        kSaw = centre(3, 5), kRnd = centre(4, 5);
inline constexpr double kLpf = centre(0, 3), kBpf = centre(1, 3), kHpf = centre(2, 3);
inline constexpr double kFltIn = centre(0, 3), kFltFb = centre(1, 3), kFltFx = centre(2, 3);
inline constexpr double kR100 = centre(0, 3), kR1000 = centre(1, 3), kR5000 = centre(2, 3);
// Delay numerators 1, 3, 5, 7, 9 and LFO numerators 1, 2, 3, 4, 8.
inline constexpr double kN1 = centre(0, 5), kN3 = centre(1, 5), kN5 = centre(2, 5),
                        kN7 = centre(3, 5), kN9 = centre(4, 5);
inline constexpr double kL1 = centre(0, 5), kL2 = centre(1, 5), kL3 = centre(2, 5),
                        kL4 = centre(3, 5), kL8 = centre(4, 5);
inline constexpr double kD1 = centre(0, 13), kD2 = centre(1, 13), kD3 = centre(2, 13),
                        kD4 = centre(3, 13), kD6 = centre(4, 13), kD8 = centre(5, 13),
                        kD12 = centre(6, 13), kD16 = centre(7, 13), kD24 = centre(8, 13),
                        kD32 = centre(9, 13), kD48 = centre(10, 13), kD64 = centre(11, 13),
                        kD96 = centre(12, 13);

}  // namespace preset_values

}  // namespace tyx
