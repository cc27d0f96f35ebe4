#pragma once

// The 48 effect parameters, one row each: what the host, the engine, the texts,
// the editor's value display and the controller assignment know of them. A
// parameter is found and changed here, in one place.

#include "engine/mappings.h"
#include "engine/parameter_ids.h"
#include "engine/smoothed.h"

namespace tyx {

// The quantity a value sets (fs for the cutoff's ceiling at half the rate).
using Curve = float (*)(float v, float fs);

// What a parameter drives in the engine. `slot` names the smoother, the channel
// or the switch.
enum class Drives : unsigned char {
  kSmoother,      // target of smoother `slot`: the curve of v
  kFeedbackSign,  // channel `slot`: inverted on step 1
  kOutputSign,    // channel `slot`: inverted on step 1
  kSwitch,        // on/off switch `slot` (SwitchSlot)
  kFilterMode,
  kFilterType,
  kLfoWave,
  kLfoRate,
  kLfoOffset,
  kEnvSpeed,
  kSensitivity,
  kVcoManual,
  kReverbMode,
  kReverbDamping,
  kReverbAmount,
  // Settings with side effects on other settings.
  kDelayMode,  // channel `slot`
  kDelayNumerator,
  kDelayDenominator,
  kDelayRange,
  kDelayTime,
  kLfoMode,
  kLfoNumerator,
  kLfoDenominator,
  kReverbType,  // moves the reverb's indices: under the processing lock
};

enum SwitchSlot : int {
  kBypassSwitch,
  kFilterSwitch,
  kDriveSwitch,
  kModSwitch,
  kVcoSwitch,
  kReverbSwitch
};

// How the host's display text is made from v.
enum class Text : unsigned char {
  kDecibels,       // decibels of the curve, "-oo" at 0
  kTwoSided,       // `format` with (100 − m, m), m the share of v in 0..100
  kStepName,       // `stepNames` of the step
  kStepNumber,     // "%d" of `stepValues` of the step
  kLfoRate,        // float text of the LFO's current rate
  kOffset,         // stereo offset in degrees, from the curve in radians
  kSignedPercent,  // signed percent of the curve
  kSignedPercentOfValue,
  kWholeNumber,    // integer text of the curve, truncated
  kRoundedNumber,  // integer text of the curve, rounded
  kFloat,          // float text of the curve
  kScaledValue,    // float text of scale·v
  kDelayTime,      // "%f" of the current delay time of channel `slot`
};

// What the editor's four-digit display shows (the quantity x and the signed flag).
enum class Cell : unsigned char {
  kNone,             // x 0, cells unchanged
  kDecibelsFloored,  // 20·log10 of the curve, −100 below 10^−4.9
  kDecibels,         // 20·log10 of the curve
  kTwoSided,         // the two shares with the colon between them
  kLfoRate,          // the LFO's current rate
  kDegrees,          // the curve in radians, as degrees
  kScaledCurve,      // scale · the curve
  kKilo,             // the curve / 1000
  kScaledValue,      // scale·v
  kDelayNote,        // numerator and denominator of delay channel `slot`
  kLfoNote,          // numerator and denominator of the LFO
  kDelayTime,        // the current delay time of channel `slot`
};

// What a host may ask of a parameter's steps.
enum class Properties : unsigned char {
  kNone,           // false
  kSwitch,         // two-step switch
  kFiveSteps,      // integer 1..5
  kThreeSteps,     // integer 1..3
  kThirteenSteps,  // integer 1..14
  kEnvSpeed,       // float steps of 1/900
  kDelayTime,      // float steps of 0.0001
};

struct TextRule {
  Text kind;
  const char* format = nullptr;  // two-sided
  const char* const* stepNames = nullptr;
  const float* stepValues = nullptr;
  float scale = 1.0f;  // scaled value
};

struct CellRule {
  Cell kind;
  float scale = 1.0f;
  int signedFlag = 0;
};

struct ParameterRow {
  const char* name;
  // The LV2 port symbol: a valid LV2 symbol, unique, and never changed once
  // shipped (hosts keep sessions and presets by it).
  const char* symbol;
  const char* label;
  int steps;                // 0 for continuous
  float constructionValue;  // until the first program is applied
  int defaultController;    // MIDI controller after construction
  Curve curve;              // nullptr where no quantity follows from v alone
  Drives drives;
  int slot;
  TextRule text;
  CellRule cell;
  Properties properties;
};

namespace curves {
inline float unit(float v, float) {
  return v;
}
inline float bipolar(float v, float) {
  return tyx::bipolar(v);
}
inline float gain(float v, float) {
  return gainOf(v);
}
inline float driveGain(float v, float) {
  return driveGainOf(v);
}
inline float sensitivity(float v, float) {
  return sensitivityOf(v);
}
inline float vcoManualRate(float v, float) {
  return vcoManualRateOf(v);
}
inline float envTimeMs(float v, float) {
  return envTimeMsOf(v);
}
inline float resonance(float v, float) {
  return resonanceOf(v);
}
inline float lfoFreeRate(float v, float) {
  return lfoFreeRateOf(v);
}
inline float cutoffHz(float v, float fs) {
  return cutoffHzOf(v, fs);
}
inline float lfoOffsetRadians(float v, float) {
  return lfoOffsetRadiansOf(v);
}
}  // namespace curves

namespace rows {
inline constexpr const char* kOffOn[] = {"off", "on"};
inline constexpr const char* kWaves[] = {"sin", "sqr", "tri", "saw", "rnd"};
inline constexpr const char* kFilterTypes[] = {"LPF", "BPF", "HPF"};
inline constexpr const char* kFilterModes[] = {"in", "fb", "fx"};
inline constexpr const char* kDelayModes[] = {"time", "note"};
inline constexpr const char* kLfoModes[] = {"freq", "note"};
inline constexpr const char* kReverbModes[] = {"fx", "out"};
inline constexpr const char* kReverbTypes[] = {"spring", "plate"};

inline constexpr const char* kMixFormat = "D:%d<>%d:W";
inline constexpr const char* kPanFormat = "L:%d<>%d:R";
inline constexpr const char* kSourceFormat = "L:%d<>%d:E";

using D = Drives;
using T = Text;
using C = Cell;
using P = Properties;

constexpr TextRule names(const char* const* stepNames) {
  return {T::kStepName, nullptr, stepNames};
}
constexpr TextRule numbers(const float* stepValues) {
  return {T::kStepNumber, nullptr, nullptr, stepValues};
}
constexpr TextRule twoSided(const char* format) {
  return {T::kTwoSided, format};
}
constexpr TextRule scaled(float scale) {
  return {T::kScaledValue, nullptr, nullptr, nullptr, scale};
}
constexpr CellRule signedCell(Cell kind, float scale = 1.0f) {
  return {kind, scale, 1};
}
constexpr CellRule plainCell(Cell kind, float scale = 1.0f) {
  return {kind, scale, 0};
}
constexpr CellRule kNoCell = {C::kNone};

// 5000 ms: it holds the 2000 ms of the construction time value 0.4.
constexpr float kLongestRange = 2.5f / 3.0f;

// clang-format off
inline constexpr ParameterRow kRows[kNumEngineParams] = {
    // name           symbol            label  steps             constructed    CC   curve                     drives                slot            text                        display cell                         properties
    {"Main In",       "main_in",        "dB",  0,                0.5f,          20,  curves::gain,             D::kSmoother,         kSmInputGain,   {T::kDecibels},             signedCell(C::kDecibelsFloored),     P::kNone},
    {"Main Out",      "main_out",       "dB",  0,                0.5f,          22,  curves::gain,             D::kSmoother,         kSmOutputGain,  {T::kDecibels},             signedCell(C::kDecibelsFloored),     P::kNone},
    {"Main Mix",      "main_mix",       "%",   0,                0.5f,          21,  curves::unit,             D::kSmoother,         kSmMix,         twoSided(kMixFormat),       plainCell(C::kTwoSided),             P::kNone},
    {"DlyL Fb",       "dly_l_fb",       "dB",  0,                0.0f,          23,  curves::unit,             D::kSmoother,         kSmFeedbackL,   {T::kDecibels},             signedCell(C::kDecibelsFloored),     P::kNone},
    {"DlyR Fb",       "dly_r_fb",       "dB",  0,                0.0f,          24,  curves::unit,             D::kSmoother,         kSmFeedbackR,   {T::kDecibels},             signedCell(C::kDecibelsFloored),     P::kNone},
    {"DlyL FbPan",    "dly_l_fb_pan",   "%",   0,                0.0f,          25,  curves::unit,             D::kSmoother,         kSmPanL,        twoSided(kPanFormat),       plainCell(C::kTwoSided),             P::kNone},
    {"DlyR FbPan",    "dly_r_fb_pan",   "%",   0,                0.0f,          26,  curves::unit,             D::kSmoother,         kSmPanR,        twoSided(kPanFormat),       plainCell(C::kTwoSided),             P::kNone},
    {"DlyL FbInv",    "dly_l_fb_inv",   "",    2,                0.0f,          27,  nullptr,                  D::kFeedbackSign,     0,              names(kOffOn),              kNoCell,                             P::kSwitch},
    {"DlyR FbInv",    "dly_r_fb_inv",   "",    2,                0.0f,          28,  nullptr,                  D::kFeedbackSign,     1,              names(kOffOn),              kNoCell,                             P::kSwitch},
    {"Mod LfoWave",   "mod_lfo_wave",   "",    5,                0.0f,          29,  nullptr,                  D::kLfoWave,          0,              names(kWaves),              kNoCell,                             P::kFiveSteps},
    {"Mod LfoRate",   "mod_lfo_rate",   "Hz",  0,                0.5f,          30,  curves::lfoFreeRate,      D::kLfoRate,          0,              {T::kLfoRate},              plainCell(C::kLfoRate),              P::kNone},
    {"Mod LfoOffset", "mod_lfo_offset", "deg", 0,                0.5f,          31,  curves::lfoOffsetRadians, D::kLfoOffset,        0,              {T::kOffset},               signedCell(C::kDegrees),             P::kNone},
    {"Mod Source",    "mod_source",     "%",   0,                1.0f,          41,  curves::unit,             D::kSmoother,         kSmModSource,   twoSided(kSourceFormat),    plainCell(C::kTwoSided),             P::kNone},
    {"Flt Mod",       "flt_mod",        "%",   0,                0.5f,          44,  curves::bipolar,          D::kSmoother,         kSmFilterDepth, {T::kSignedPercent},        signedCell(C::kScaledCurve, 100.0f), P::kNone},
    {"Flt Type",      "flt_type",       "",    3,                0.0f,          45,  nullptr,                  D::kFilterType,       0,              names(kFilterTypes),        kNoCell,                             P::kThreeSteps},
    {"Flt Cutoff",    "flt_cutoff",     "Hz",  0,                1.0f,          46,  curves::cutoffHz,         D::kSmoother,         kSmCutoff,      {T::kWholeNumber},          plainCell(C::kKilo),                 P::kNone},
    {"Flt Res",       "flt_res",        "",    0,                0.0f,          47,  curves::resonance,        D::kSmoother,         kSmResonance,   scaled(10.0f),              plainCell(C::kScaledValue, 10.0f),   P::kNone},
    {"Vco Manual",    "vco_manual",     "x",   0,                0.5f,          48,  curves::vcoManualRate,    D::kVcoManual,        0,              {T::kFloat},                plainCell(C::kScaledCurve),          P::kNone},
    {"Vco Mod",       "vco_mod",        "%",   0,                0.5f,          49,  curves::bipolar,          D::kSmoother,         kSmVcoDepth,    {T::kSignedPercent},        signedCell(C::kScaledCurve, 100.0f), P::kNone},
    {"DlyL DlyInv",   "dly_l_dly_inv",  "",    2,                0.0f,          50,  nullptr,                  D::kOutputSign,       0,              names(kOffOn),              kNoCell,                             P::kSwitch},
    {"DlyR DlyInv",   "dly_r_dly_inv",  "",    2,                0.0f,          51,  nullptr,                  D::kOutputSign,       1,              names(kOffOn),              kNoCell,                             P::kSwitch},
    {"Drv Gain",      "drv_gain",       "dB",  0,                0.0f,          52,  curves::driveGain,        D::kSmoother,         kSmDriveGain,   {T::kDecibels},             signedCell(C::kDecibels),            P::kNone},
    {"Mod EnvSpeed",  "mod_env_speed",  "ms",  0,                0.0f,          53,  curves::envTimeMs,        D::kEnvSpeed,         0,              {T::kRoundedNumber},        plainCell(C::kScaledCurve),          P::kEnvSpeed},
    {"Flt Mode",      "flt_mode",       "",    3,                0.0f,          54,  nullptr,                  D::kFilterMode,       0,              names(kFilterModes),        kNoCell,                             P::kThreeSteps},
    {"DlyL Mode",     "dly_l_mode",     "",    2,                0.0f,          56,  nullptr,                  D::kDelayMode,        0,              names(kDelayModes),         kNoCell,                             P::kSwitch},
    {"DlyR Mode",     "dly_r_mode",     "",    2,                0.0f,          57,  nullptr,                  D::kDelayMode,        1,              names(kDelayModes),         kNoCell,                             P::kSwitch},
    {"DlyL Num",      "dly_l_num",      "",    kNumNumerators,   0.0f,          58,  nullptr,                  D::kDelayNumerator,   0,              numbers(kDelayNumerators),  {C::kDelayNote},                     P::kFiveSteps},
    {"DlyR Num",      "dly_r_num",      "",    kNumNumerators,   0.0f,          59,  nullptr,                  D::kDelayNumerator,   1,              numbers(kDelayNumerators),  {C::kDelayNote},                     P::kFiveSteps},
    {"DlyL Den",      "dly_l_den",      "",    kNumDenominators, 0.0f,          60,  nullptr,                  D::kDelayDenominator, 0,              numbers(kDenominators),     {C::kDelayNote},                     P::kThirteenSteps},
    {"DlyR Den",      "dly_r_den",      "",    kNumDenominators, 0.0f,          61,  nullptr,                  D::kDelayDenominator, 1,              numbers(kDenominators),     {C::kDelayNote},                     P::kThirteenSteps},
    {"DlyL Range",    "dly_l_range",    "ms",  kNumDelayRanges,  kLongestRange, 62,  nullptr,                  D::kDelayRange,       0,              numbers(kDelayRangeMs),     kNoCell,                             P::kThreeSteps},
    {"DlyR Range",    "dly_r_range",    "ms",  kNumDelayRanges,  kLongestRange, 63,  nullptr,                  D::kDelayRange,       1,              numbers(kDelayRangeMs),     kNoCell,                             P::kThreeSteps},
    {"Mod LfoMode",   "mod_lfo_mode",   "",    2,                0.0f,          75,  nullptr,                  D::kLfoMode,          0,              names(kLfoModes),           kNoCell,                             P::kSwitch},
    {"Mod LfoNum",    "mod_lfo_num",    "",    kNumNumerators,   0.0f,          76,  nullptr,                  D::kLfoNumerator,     0,              numbers(kLfoNumerators),    {C::kLfoNote},                       P::kFiveSteps},
    {"Mod LfoDen",    "mod_lfo_den",    "",    kNumDenominators, 0.0f,          77,  nullptr,                  D::kLfoDenominator,   0,              numbers(kDenominators),     {C::kLfoNote},                       P::kThirteenSteps},
    {"DlyL Time",     "dly_l_time",     "ms",  0,                0.4f,          78,  nullptr,                  D::kDelayTime,        0,              {T::kDelayTime},            plainCell(C::kDelayTime),            P::kDelayTime},
    {"DlyR Time",     "dly_r_time",     "ms",  0,                0.4f,          79,  nullptr,                  D::kDelayTime,        1,              {T::kDelayTime},            plainCell(C::kDelayTime),            P::kDelayTime},
    {"Rvb Mode",      "rvb_mode",       "",    2,                0.0f,          85,  nullptr,                  D::kReverbMode,       0,              names(kReverbModes),        kNoCell,                             P::kSwitch},
    {"Rvb Type",      "rvb_type",       "",    2,                0.0f,          86,  nullptr,                  D::kReverbType,       0,              names(kReverbTypes),        kNoCell,                             P::kSwitch},
    {"Rvb Damp",      "rvb_damp",       "%",   0,                0.1f,          87,  curves::unit,             D::kReverbDamping,    0,              scaled(100.0f),             plainCell(C::kScaledValue, 100.0f),  P::kNone},
    {"Rvb Amt",       "rvb_amt",        "%",   0,                0.0f,          88,  curves::unit,             D::kReverbAmount,     0,              scaled(100.0f),             plainCell(C::kScaledValue, 100.0f),  P::kNone},
    {"Main Bypass",   "main_bypass",    "",    2,                0.0f,          89,  nullptr,                  D::kSwitch,           kBypassSwitch,  names(kOffOn),              kNoCell,                             P::kSwitch},
    {"Flt On",        "flt_on",         "",    2,                0.0f,          90,  nullptr,                  D::kSwitch,           kFilterSwitch,  names(kOffOn),              kNoCell,                             P::kSwitch},
    {"Drv On",        "drv_on",         "",    2,                0.0f,          102, nullptr,                  D::kSwitch,           kDriveSwitch,   names(kOffOn),              kNoCell,                             P::kSwitch},
    {"Mod On",        "mod_on",         "",    2,                0.0f,          103, nullptr,                  D::kSwitch,           kModSwitch,     names(kOffOn),              kNoCell,                             P::kSwitch},
    {"Vco On",        "vco_on",         "",    2,                1.0f,          104, nullptr,                  D::kSwitch,           kVcoSwitch,     names(kOffOn),              kNoCell,                             P::kSwitch},
    {"Rvb On",        "rvb_on",         "",    2,                0.0f,          105, nullptr,                  D::kSwitch,           kReverbSwitch,  names(kOffOn),              kNoCell,                             P::kSwitch},
    {"Mod Sens",      "mod_sens",       "%",   0,                0.0f,          106, curves::sensitivity,      D::kSensitivity,      0,              {T::kSignedPercentOfValue}, plainCell(C::kScaledValue, 10.0f),   P::kNone},
};
// clang-format on

}  // namespace rows

inline constexpr const ParameterRow (&kParameterTable)[kNumEngineParams] = rows::kRows;

namespace rows {
// A row whose parts disagree would show the host one thing and do another.
constexpr int stepsFor(Properties properties) {
  switch (properties) {
    case P::kSwitch:
      return 2;
    case P::kThreeSteps:
      return 3;
    case P::kFiveSteps:
      return 5;
    case P::kThirteenSteps:
      return 13;
    default:
      return 0;
  }
}
constexpr bool needsCurve(const ParameterRow& row) {
  const Text t = row.text.kind;
  const Cell c = row.cell.kind;
  return row.drives == D::kSmoother || t == T::kDecibels || t == T::kOffset ||
         t == T::kSignedPercent || t == T::kWholeNumber || t == T::kRoundedNumber ||
         t == T::kFloat || c == C::kDecibelsFloored || c == C::kDecibels || c == C::kDegrees ||
         c == C::kScaledCurve || c == C::kKilo;
}
constexpr bool consistent(const ParameterRow& row) {
  const TextRule& text = row.text;
  const bool stepped = text.kind == T::kStepName || text.kind == T::kStepNumber;
  return row.steps == stepsFor(row.properties) && stepped == (row.steps > 0) &&
         (!needsCurve(row) || row.curve != nullptr) &&
         (text.kind != T::kStepName || text.stepNames != nullptr) &&
         (text.kind != T::kStepNumber || text.stepValues != nullptr) &&
         (text.kind != T::kTwoSided || text.format != nullptr);
}
constexpr bool isLv2Symbol(const char* s) {
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (!s || !letter(*s)) return false;
  for (; *s; ++s)
    if (!letter(*s) && !(*s >= '0' && *s <= '9')) return false;
  return true;
}
constexpr bool sameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
constexpr bool symbolUnique(int index) {
  for (int other = 0; other < index; ++other)
    if (sameText(kRows[other].symbol, kRows[index].symbol)) return false;
  return true;
}
constexpr bool everyRowConsistent() {
  for (int i = 0; i < kNumEngineParams; ++i)
    if (!consistent(kRows[i]) || !isLv2Symbol(kRows[i].symbol) || !symbolUnique(i)) return false;
  return true;
}
static_assert(everyRowConsistent(),
              "steps, properties, texts and curves of a row agree; symbols are unique LV2 symbols");
}  // namespace rows

}  // namespace tyx
