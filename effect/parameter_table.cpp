/*
 * Holds one constant row per effect parameter: its name and unit label, the way its value becomes
 * text, and the range or step size a host can ask for. The display kind decides which of a row's
 * two pointers is set: a format for kTwoSided, a name list for kSteps, neither for the rest.
 * Nothing here is computed or changed at run time.
 */
#include "effect/parameter_table.h"

namespace tyx {

namespace {

// The position in a list is the step number, so reordering names changes which step each one
// labels. The lists carry no length: the rows pair two names with kSwitch, three with kThreeSteps
// and five with kFiveSteps, and a changed list has to keep to that.
const char* const kOffOn[] = {"off", "on"};
const char* const kWaves[] = {"sin", "sqr", "tri", "saw", "rnd"};
const char* const kFilterTypes[] = {"LPF", "BPF", "HPF"};
const char* const kFilterModes[] = {"in", "fb", "fx"};
const char* const kDelayModes[] = {"time", "note"};
const char* const kLfoModes[] = {"freq", "note"};
const char* const kReverbModes[] = {"fx", "out"};
const char* const kReverbTypes[] = {"spring", "plate"};

// Each format takes exactly two ints: 70 and 30 give "D:70<>30:W". The table holds them as plain
// pointers, so the compiler cannot check a changed format against its arguments.
constexpr const char* kMixFormat = "D:%d<>%d:W";
constexpr const char* kPanFormat = "L:%d<>%d:R";
constexpr const char* kSourceFormat = "L:%d<>%d:E";

using D = Display;
using P = Properties;

}  // namespace

// A row carries no index, so its position is its only link to a parameter, and a row inserted in
// the middle shifts those after it. Too few rows would still compile and leave null names at the
// end. Each left delay row is directly followed by its right one. The header's extern declaration
// gives this const array external linkage.
const ParameterInfo kParameterTable[kNumEngineParams] = {
    {"Main In", "dB", D::kGainDb, nullptr, nullptr, P::kNone},
    {"Main Out", "dB", D::kGainDb, nullptr, nullptr, P::kNone},
    {"Main Mix", "%", D::kTwoSided, kMixFormat, nullptr, P::kNone},
    {"DlyL Fb", "dB", D::kLevelDb, nullptr, nullptr, P::kNone},
    {"DlyR Fb", "dB", D::kLevelDb, nullptr, nullptr, P::kNone},
    {"DlyL FbPan", "%", D::kTwoSided, kPanFormat, nullptr, P::kNone},
    {"DlyR FbPan", "%", D::kTwoSided, kPanFormat, nullptr, P::kNone},
    {"DlyL FbInv", "", D::kSteps, nullptr, kOffOn, P::kSwitch},
    {"DlyR FbInv", "", D::kSteps, nullptr, kOffOn, P::kSwitch},
    {"Mod LfoWave", "", D::kSteps, nullptr, kWaves, P::kFiveSteps},
    {"Mod LfoRate", "Hz", D::kLfoRate, nullptr, nullptr, P::kNone},
    {"Mod LfoOffset", "deg", D::kOffset, nullptr, nullptr, P::kNone},
    {"Mod Source", "%", D::kTwoSided, kSourceFormat, nullptr, P::kNone},
    {"Flt Mod", "%", D::kSignedBipolar, nullptr, nullptr, P::kNone},
    {"Flt Type", "", D::kSteps, nullptr, kFilterTypes, P::kThreeSteps},
    {"Flt Cutoff", "Hz", D::kCutoff, nullptr, nullptr, P::kNone},
    {"Flt Res", "", D::kTenTimes, nullptr, nullptr, P::kNone},
    {"Vco Manual", "x", D::kVcoManual, nullptr, nullptr, P::kNone},
    {"Vco Mod", "%", D::kSignedBipolar, nullptr, nullptr, P::kNone},
    {"DlyL DlyInv", "", D::kSteps, nullptr, kOffOn, P::kSwitch},
    {"DlyR DlyInv", "", D::kSteps, nullptr, kOffOn, P::kSwitch},
    {"Drv Gain", "dB", D::kDriveDb, nullptr, nullptr, P::kNone},
    {"Mod EnvSpeed", "ms", D::kEnvTime, nullptr, nullptr, P::kEnvSpeed},
    {"Flt Mode", "", D::kSteps, nullptr, kFilterModes, P::kThreeSteps},
    {"DlyL Mode", "", D::kSteps, nullptr, kDelayModes, P::kSwitch},
    {"DlyR Mode", "", D::kSteps, nullptr, kDelayModes, P::kSwitch},
    {"DlyL Num", "", D::kDelayNumerator, nullptr, nullptr, P::kFiveSteps},
    {"DlyR Num", "", D::kDelayNumerator, nullptr, nullptr, P::kFiveSteps},
    {"DlyL Den", "", D::kDenominator, nullptr, nullptr, P::kThirteenSteps},
    {"DlyR Den", "", D::kDenominator, nullptr, nullptr, P::kThirteenSteps},
    {"DlyL Range", "ms", D::kRange, nullptr, nullptr, P::kThreeSteps},
    {"DlyR Range", "ms", D::kRange, nullptr, nullptr, P::kThreeSteps},
    {"Mod LfoMode", "", D::kSteps, nullptr, kLfoModes, P::kSwitch},
    {"Mod LfoNum", "", D::kLfoNumerator, nullptr, nullptr, P::kFiveSteps},
    {"Mod LfoDen", "", D::kDenominator, nullptr, nullptr, P::kThirteenSteps},
    {"DlyL Time", "ms", D::kDelayTime, nullptr, nullptr, P::kDelayTime},
    {"DlyR Time", "ms", D::kDelayTime, nullptr, nullptr, P::kDelayTime},
    {"Rvb Mode", "", D::kSteps, nullptr, kReverbModes, P::kSwitch},
    {"Rvb Type", "", D::kSteps, nullptr, kReverbTypes, P::kSwitch},
    {"Rvb Damp", "%", D::kPercent, nullptr, nullptr, P::kNone},
    {"Rvb Amt", "%", D::kPercent, nullptr, nullptr, P::kNone},
    {"Main Bypass", "", D::kSteps, nullptr, kOffOn, P::kSwitch},
    {"Flt On", "", D::kSteps, nullptr, kOffOn, P::kSwitch},
    {"Drv On", "", D::kSteps, nullptr, kOffOn, P::kSwitch},
    {"Mod On", "", D::kSteps, nullptr, kOffOn, P::kSwitch},
    {"Vco On", "", D::kSteps, nullptr, kOffOn, P::kSwitch},
    {"Rvb On", "", D::kSteps, nullptr, kOffOn, P::kSwitch},
    {"Mod Sens", "%", D::kSignedPlain, nullptr, nullptr, P::kNone},
};

}  // namespace tyx
