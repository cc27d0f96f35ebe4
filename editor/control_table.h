#pragma once

// The window's 64 controls as data: what each is, where it lies, what it shows.
// The editor's open walks this table; nothing else holds a coordinate.

namespace tyx {

constexpr int kWindowWidth = 875;
constexpr int kWindowHeight = 171;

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
  int left, top, right, bottom;
  int bitmap;  // resource id, 0 for none
  int frames;
  int frameHeight;
  float defaultValue;  // what Ctrl+click restores on knobs and switches
  const char* role;
};

constexpr int kNumControls = 64;
extern const ControlRow kControlTable[kNumControls];

// Bitmaps in the order the window loads them.
constexpr int kNumWindowBitmaps = 45;
extern const int kWindowBitmapLoadOrder[kNumWindowBitmaps];

constexpr int kBackgroundBitmap = 128;
constexpr int kAboutBitmap = 129;
constexpr int kKnobFrames = 101;
constexpr float kKnobZoomFactor = 5.0f;
constexpr float kKnobWheelIncrement = 0.03125f;

// The row of a tag, or none.
const ControlRow* controlRowOfTag(int tag);

}  // namespace tyx
