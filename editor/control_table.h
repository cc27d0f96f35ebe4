#pragma once

// The window's 64 controls as data: what each is, where it lies, what it shows.
// The editor's open walks this table. Every coordinate of the window lies here
// or in the panel's table.

#include "engine/parameter_ids.h"
#include "engine/parameter_table.h"
#include "platform/gui/layout.h"
#include "presets/panel/panel_table.h"

namespace tyx {

// Editor functions; tags 0–47 are parameter indices, 71–89 the preset panel's.
enum EditorTag {
  kTagTempo = 49,
  kTagLink = 50,
  kTagLamp = 51,
  kTagDigit1 = 52,  // 52–55, left to right
  kTagPoint1 = 56,  // 56–58, the points after digits 1–3
  kTagColon1 = 59,  // 59–61, the colons after digits 1–3
  kTagLeftDelayDown = 62,
  kTagLeftDelayUp = 63,
  kTagRightDelayDown = 64,
  kTagRightDelayUp = 65,
  kTagLfoDown = 66,
  kTagLfoUp = 67,
  kTagMeterLeft = 68,
  kTagMeterRight = 69,
  kTagAbout = 70,
  kLastEditorTag = 70,
};
constexpr int kNumDigits = 4;
constexpr int kNumSeparators = 3;  // points and colons after digits 1–3
constexpr int kNumEditorTags = kLastEditorTag + 1;

enum class ControlKind {
  kKnob,         // CAnimKnob, 101 frames
  kOnOffButton,  // TyxOnOffButton
  kSwitch,       // TyxSwitch, as many positions as frames
  kSwitchVert,   // TyxSwitchVert, as many positions as frames
  kKickButton,   // TyxKickButton
  kDragArea,     // CInvisibleSlider, no bitmap
  kIndicator,    // CMovieBitmap
  kAbout,        // CAbout over the logo
};

struct ControlRow {
  int tag;
  ControlKind kind;
  gui::LayoutRect rect;
  gui::StripLayout strip;
  float defaultValue;  // what Ctrl+click restores on knobs and switches
  const char* role;    // for a parameter's control, the parameter's name
};

constexpr int kAboutBitmap = 129;
constexpr int kKnobFrames = 101;
constexpr float kKnobZoomFactor = 5.0f;
constexpr float kKnobWheelIncrement = 0.03125f;

// The about view covers the whole window; its version text starts here.
constexpr gui::LayoutRect kWindowRect{0, 0, kWindowWidth, kWindowHeight};
constexpr gui::LayoutPoint kVersionTextPosition{740, 70};

// Where the pointer makes the value display show the LFO rate or a delay's
// time (bounds inclusive), whatever lies under it.
struct PointerArea {
  int left, top, right, bottom;
  constexpr bool contains(int x, int y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};
constexpr PointerArea kLfoRateArea{302, 81, 364, 136};
constexpr PointerArea kLeftDelayArea{88, 19, 150, 74};
constexpr PointerArea kRightDelayArea{88, 82, 150, 137};

constexpr int kNumControls = 64;

namespace control_rows {
using K = ControlKind;
constexpr gui::StripLayout kNoStrip = gui::kNoStrip;

// In creation order: a later control lies above earlier ones and gets the mouse
// first where they overlap (the tempo drag area over the value display).
// clang-format off
inline constexpr ControlRow kRows[kNumControls] = {
    // tag                 kind             rectangle               bitmap, frames, frame height  default    role
    {kDlyLFb,            K::kKnob,        {162, 29, 199, 65},   {130, kKnobFrames, 36}, 0.0f,            "DlyL Fb"},
    {kDlyLFbPan,         K::kKnob,        {209, 29, 246, 65},   {130, kKnobFrames, 36}, 0.0f,            "DlyL FbPan"},
    {kDlyRFb,            K::kKnob,        {162, 93, 199, 129},  {131, kKnobFrames, 36}, 0.0f,            "DlyR Fb"},
    {kDlyRFbPan,         K::kKnob,        {209, 93, 246, 129},  {131, kKnobFrames, 36}, 1.0f,            "DlyR FbPan"},
    {kFltRes,            K::kKnob,        {486, 29, 522, 65},   {132, kKnobFrames, 36}, 0.0f,            "Flt Res"},
    {kFltCutoff,         K::kKnob,        {440, 28, 476, 65},   {133, kKnobFrames, 37}, 1.0f,            "Flt Cutoff"},
    {kFltMod,            K::kKnob,        {533, 29, 569, 65},   {134, kKnobFrames, 36}, 0.5f,            "Flt Mod"},
    {kModLfoOffset,      K::kKnob,        {392, 93, 428, 130},  {135, kKnobFrames, 37}, 0.5f,            "Mod LfoOffset"},
    {kModSource,         K::kKnob,        {439, 93, 475, 130},  {136, kKnobFrames, 37}, 1.0f,            "Mod Source"},
    {kModSens,           K::kKnob,        {486, 93, 523, 130},  {137, kKnobFrames, 37}, 11.0f / 111.0f,  "Mod Sens"},
    {kModEnvSpeed,       K::kKnob,        {532, 93, 569, 130},  {137, kKnobFrames, 37}, 11.0f / 111.0f,  "Mod EnvSpeed"},
    {kDrvGain,           K::kKnob,        {600, 29, 636, 65},   {138, kKnobFrames, 36}, 0.0f,            "Drv Gain"},
    {kMainIn,            K::kKnob,        {672, 29, 709, 65},   {139, kKnobFrames, 36}, 0.5f,            "Main In"},
    {kMainMix,           K::kKnob,        {719, 29, 756, 65},   {139, kKnobFrames, 36}, 0.5f,            "Main Mix"},
    {kMainOut,           K::kKnob,        {766, 29, 803, 65},   {139, kKnobFrames, 36}, 0.5f,            "Main Out"},
    {kVcoManual,         K::kKnob,        {599, 93, 635, 129},  {140, kKnobFrames, 36}, 0.5f,            "Vco Manual"},
    {kVcoMod,            K::kKnob,        {646, 93, 682, 129},  {141, kKnobFrames, 36}, 0.5f,            "Vco Mod"},
    {kRvbDamp,           K::kKnob,        {758, 93, 795, 129},  {142, kKnobFrames, 36}, 0.5f,            "Rvb Damp"},
    {kRvbAmt,            K::kKnob,        {805, 93, 841, 129},  {143, kKnobFrames, 36}, 0.0f,            "Rvb Amt"},
    {kMainBypass,        K::kOnOffButton, {814, 44, 839, 66},   {144, 2, 22},           0.0f,            "Main Bypass"},
    {kTagLink,           K::kOnOffButton, {67, 70, 91, 90},     {149, 2, 20},           0.0f,            "link button"},
    {kDlyLDlyInv,        K::kOnOffButton, {258, 54, 282, 74},   {145, 2, 20},           0.0f,            "DlyL DlyInv"},
    {kDlyRDlyInv,        K::kOnOffButton, {258, 118, 282, 138}, {146, 2, 20},           0.0f,            "DlyR DlyInv"},
    {kDlyLFbInv,         K::kOnOffButton, {258, 27, 282, 47},   {147, 2, 20},           0.0f,            "DlyL FbInv"},
    {kDlyRFbInv,         K::kOnOffButton, {258, 91, 282, 111},  {148, 2, 20},           0.0f,            "DlyR FbInv"},
    {kDlyLMode,          K::kSwitch,      {87, 25, 114, 38},    {150, 2, 13},           0.0f,            "DlyL Mode"},
    {kDlyRMode,          K::kSwitch,      {87, 89, 114, 102},   {150, 2, 13},           0.0f,            "DlyR Mode"},
    {kDlyLRange,         K::kSwitch,      {122, 25, 152, 38},   {153, 3, 13},           1.0f,            "DlyL Range"},
    {kDlyRRange,         K::kSwitch,      {122, 89, 152, 102},  {153, 3, 13},           1.0f,            "DlyR Range"},
    {kModLfoMode,        K::kSwitch,      {321, 89, 343, 101},  {151, 2, 12},           0.0f,            "Mod LfoMode"},
    {kFltMode,           K::kSwitch,      {397, 25, 428, 36},   {154, 3, 11},           0.0f,            "Flt Mode"},
    {kFltType,           K::kSwitch,      {397, 55, 428, 66},   {154, 3, 11},           0.0f,            "Flt Type"},
    {kRvbMode,           K::kSwitch,      {721, 89, 744, 101},  {152, 2, 12},           0.0f,            "Rvb Mode"},
    {kRvbType,           K::kSwitch,      {721, 120, 744, 132}, {152, 2, 12},           0.0f,            "Rvb Type"},
    {kFltOn,             K::kOnOffButton, {382, 19, 388, 44},   {158, 2, 25},           0.0f,            "Flt On"},
    {kDrvOn,             K::kOnOffButton, {585, 19, 592, 44},   {157, 2, 25},           0.0f,            "Drv On"},
    {kTagLamp,           K::kIndicator,   {657, 18, 664, 53},   {159, 2, 35},           0.0f,            "main-section lamp"},
    {kModOn,             K::kOnOffButton, {290, 82, 298, 108},  {160, 2, 26},           0.0f,            "Mod On"},
    {kVcoOn,             K::kOnOffButton, {584, 83, 592, 109},  {155, 2, 26},           0.0f,            "Vco On"},
    {kRvbOn,             K::kOnOffButton, {697, 82, 704, 108},  {161, 2, 26},           0.0f,            "Rvb On"},
    {kTagDigit1,         K::kIndicator,   {298, 26, 311, 42},   {165, 13, 16},          0.0f,            "display digit 1 (leftmost)"},
    {kTagDigit1 + 1,     K::kIndicator,   {314, 26, 327, 42},   {164, 11, 16},          0.0f,            "display digit 2"},
    {kTagDigit1 + 2,     K::kIndicator,   {330, 26, 343, 42},   {164, 11, 16},          0.0f,            "display digit 3"},
    {kTagDigit1 + 3,     K::kIndicator,   {347, 26, 360, 42},   {164, 11, 16},          0.0f,            "display digit 4"},
    {kTagPoint1,         K::kIndicator,   {311, 40, 314, 42},   {163, 2, 2},            0.0f,            "decimal point after digit 1"},
    {kTagPoint1 + 1,     K::kIndicator,   {327, 40, 330, 42},   {163, 2, 2},            0.0f,            "decimal point after digit 2"},
    {kTagPoint1 + 2,     K::kIndicator,   {343, 40, 346, 42},   {163, 2, 2},            0.0f,            "decimal point after digit 3"},
    {kTagColon1,         K::kIndicator,   {311, 30, 314, 38},   {166, 2, 8},            0.0f,            "colon after digit 1"},
    {kTagColon1 + 1,     K::kIndicator,   {327, 30, 330, 38},   {166, 2, 8},            0.0f,            "colon after digit 2"},
    {kTagColon1 + 2,     K::kIndicator,   {344, 30, 347, 38},   {166, 2, 8},            0.0f,            "colon after digit 3"},
    {kTagLeftDelayDown,  K::kKickButton,  {91, 50, 110, 69},    {168, 2, 19},           0.0f,            "left delay: decrease time / next numerator"},
    {kTagLeftDelayUp,    K::kKickButton,  {127, 50, 147, 69},   {167, 2, 19},           0.0f,            "left delay: increase time / next denominator"},
    {kTagRightDelayDown, K::kKickButton,  {91, 114, 110, 133},  {170, 2, 19},           0.0f,            "right delay: decrease time / next numerator"},
    {kTagRightDelayUp,   K::kKickButton,  {128, 114, 147, 133}, {169, 2, 19},           0.0f,            "right delay: increase time / next denominator"},
    {kTagLfoDown,        K::kKickButton,  {305, 114, 324, 133}, {172, 2, 19},           0.0f,            "LFO: lower rate / next numerator"},
    {kModLfoRate,        K::kDragArea,    {324, 114, 341, 133}, kNoStrip,               0.0f,            "Mod LfoRate"},
    {kTagLfoUp,          K::kKickButton,  {341, 114, 360, 133}, {171, 2, 19},           0.0f,            "LFO: raise rate / next denominator"},
    {kModLfoWave,        K::kSwitchVert,  {370, 81, 386, 137},  {174, 5, 56},           0.0f,            "Mod LfoWave"},
    {kDlyLTime,          K::kDragArea,    {113, 48, 124, 70},   kNoStrip,               0.0f,            "DlyL Time"},
    {kDlyRTime,          K::kDragArea,    {113, 112, 124, 134}, kNoStrip,               0.0f,            "DlyR Time"},
    {kTagTempo,          K::kDragArea,    {293, 21, 364, 46},   kNoStrip,               0.0f,            "tempo drag area over the value display"},
    {kTagMeterLeft,      K::kIndicator,   {43, 23, 50, 68},     {173, 21, 45},          0.0f,            "left meter"},
    {kTagMeterRight,     K::kIndicator,   {43, 87, 50, 132},    {173, 21, 45},          0.0f,            "right meter"},
    {kTagAbout,          K::kAbout,       {307, 51, 352, 75},   {kAboutBitmap, 1, kWindowHeight}, 0.0f, "about-view trigger over the logo"},
};
// clang-format on

constexpr bool sameText(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The steps of a parameter a kind of control can show: none for the
// continuous ones, the positions of its strip for the switches.
constexpr bool kindFitsSteps(const ControlRow& row, int steps) {
  switch (row.kind) {
    case K::kKnob:
    case K::kDragArea:
      return steps == 0;
    case K::kOnOffButton:
      return steps == 2;
    case K::kSwitch:
    case K::kSwitchVert:
      return steps == row.strip.frames;
    default:
      return false;  // no parameter has an indicator, step button or about view
  }
}

// A parameter's control carries its name and can show its steps; every other
// control has an editor function's tag.
constexpr bool agreesWithParameterTable(const ControlRow& row) {
  if (row.tag < 0 || row.tag > kLastEditorTag) return false;
  if (row.tag >= kNumEngineParams) return row.tag >= kTagTempo;
  const ParameterRow& parameter = kParameterTable[row.tag];
  return sameText(row.role, parameter.name) && kindFitsSteps(row, parameter.steps);
}

// A control with a bitmap is one frame of it high.
constexpr bool oneFrameHigh(const ControlRow& row) {
  if (row.kind == K::kDragArea || row.kind == K::kAbout) return row.strip.frames <= 1;
  return row.strip.bitmap != 0 && row.rect.height() == row.strip.frameHeight;
}

constexpr bool everyRowConsistent() {
  for (const ControlRow& row : kRows)
    if (!agreesWithParameterTable(row) || !oneFrameHigh(row)) return false;
  return true;
}
static_assert(everyRowConsistent(),
              "each control's tag, name, kind and strip agree with the parameter table");
}  // namespace control_rows

inline constexpr const ControlRow (&kControlTable)[kNumControls] = control_rows::kRows;

// Bitmaps in the order the window loads them.
constexpr int kNumWindowBitmaps = 45;
inline constexpr int kWindowBitmapLoadOrder[kNumWindowBitmaps] = {
    128, 131, 132, 133, 134, 135, 137, 130, 136, 138, 139, 140, 141, 142, 143,
    144, 149, 145, 146, 147, 148, 150, 153, 151, 154, 152, 158, 157, 159, 160,
    155, 161, 164, 165, 163, 166, 168, 167, 170, 169, 172, 171, 174, 173, 129};

// The row of a tag, or none.
constexpr const ControlRow* controlRowOfTag(int tag) {
  for (const ControlRow& row : kControlTable)
    if (row.tag == tag) return &row;
  return nullptr;
}

}  // namespace tyx
