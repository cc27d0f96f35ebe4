#pragma once

// The preset panel's 19 controls along the bottom of the window, as data, in
// the order the panel adds them.

#include "platform/gui/layout.h"

namespace tyx {

// The window the panel lies in, and its background (resource 128, which the
// editor provides): the panel's fields draw its region under their rectangles.
constexpr int kWindowWidth = 875;
constexpr int kWindowHeight = 171;
constexpr int kBackgroundBitmap = 128;
constexpr gui::StripLayout kBackgroundStrip{kBackgroundBitmap, 1, kWindowHeight};

enum PanelTag {
  kTagNameField = 71,
  kTagPresetRocker = 72,
  kTagBankLoad = 73,
  kTagBankSave = 74,
  kTagPresetLoad = 75,
  kTagPresetSave = 76,
  kTagControllerDisplay = 77,
  kTagLearn = 78,
  kTagMidiLoad = 79,
  kTagMidiSave = 80,
  kTagMidiLabel = 81,
  kTagUnlearn = 82,
  kTagPresetList = 83,
  kTagBankLabel = 84,
  kTagPresetLabel = 85,
  kTagMemoAStore = 86,
  kTagMemoBStore = 87,
  kTagMemoARecall = 88,
  kTagMemoBRecall = 89,
  kFirstPanelTag = kTagNameField,
  kLastPanelTag = kTagMemoBRecall,
};

enum class PanelKind {
  kNameField,          // CTextEdit over the background
  kPresetList,         // COptionMenu over the background
  kRocker,             // CPSRockerSwitch
  kSaveLoadButton,     // CSaveLoadButton
  kKickButton,         // CPSKickButton, any click
  kDoubleClickButton,  // CPSKickButton, double clicks only
  kControllerDisplay,  // CParamDisplay over the background
  kOnOffButton,        // CPSOnOffButton
};

struct PanelRow {
  int tag;
  PanelKind kind;
  gui::LayoutRect rect;
  gui::StripLayout strip;  // the background's for the fields
  const char* role;
};

// The strips of the panel's bitmaps.
constexpr gui::StripLayout kLoadArrow{990, 3, 15};
constexpr gui::StripLayout kSaveArrow{991, 3, 15};
constexpr gui::StripLayout kBankLabel{992, 3, 13};
constexpr gui::StripLayout kPresetLabel{993, 3, 13};
constexpr gui::StripLayout kMidiLabel{994, 3, 13};
constexpr gui::StripLayout kRocker{995, 5, 13};
constexpr gui::StripLayout kLearnButton{998, 3, 16};
constexpr gui::StripLayout kUnlearnButton{999, 3, 16};

constexpr int kNumPanelControls = 19;

namespace panel_rows {
using P = PanelKind;
inline constexpr PanelRow kRows[kNumPanelControls] = {
    {kTagNameField, P::kNameField, {210, 156.5, 322, 169.5}, kBackgroundStrip, "name field"},
    {kTagPresetList, P::kPresetList, {322, 157, 335, 169}, kBackgroundStrip, "preset list"},
    {kTagPresetRocker, P::kRocker, {342, 156, 372, 169}, kRocker, "preset rocker"},
    {kTagBankLoad, P::kSaveLoadButton, {87, 156, 104, 171}, kLoadArrow, "bank load"},
    {kTagBankSave, P::kSaveLoadButton, {36, 156, 53, 171}, kSaveArrow, "bank save"},
    {kTagBankLabel, P::kDoubleClickButton, {53, 156, 85, 169}, kBankLabel, "bank label"},
    {kTagPresetLoad, P::kSaveLoadButton, {179, 156, 196, 171}, kLoadArrow, "preset load"},
    {kTagPresetSave, P::kSaveLoadButton, {116, 156, 133, 171}, kSaveArrow, "preset save"},
    {kTagPresetLabel, P::kDoubleClickButton, {134, 156, 178, 169}, kPresetLabel, "preset label"},
    {kTagMemoARecall, P::kKickButton, {423, 156, 440, 171}, kLoadArrow, "memo A recall"},
    {kTagMemoAStore, P::kKickButton, {390, 156, 407, 171}, kSaveArrow, "memo A store"},
    {kTagMemoBRecall, P::kKickButton, {488, 156, 505, 171}, kLoadArrow, "memo B recall"},
    {kTagMemoBStore, P::kKickButton, {454, 156, 471, 171}, kSaveArrow, "memo B store"},
    {kTagControllerDisplay,
     P::kControllerDisplay,
     {692, 157, 782, 169},
     kBackgroundStrip,
     "controller display"},
    {kTagLearn, P::kOnOffButton, {790, 155, 814, 171}, kLearnButton, "learn"},
    {kTagMidiLoad, P::kSaveLoadButton, {660, 156, 677, 171}, kLoadArrow, "MIDI load"},
    {kTagMidiSave, P::kSaveLoadButton, {612, 156, 629, 171}, kSaveArrow, "MIDI save"},
    {kTagMidiLabel, P::kDoubleClickButton, {630, 156, 658, 169}, kMidiLabel, "MIDI label"},
    {kTagUnlearn, P::kOnOffButton, {815, 155, 839, 171}, kUnlearnButton, "unlearn"},
};
}  // namespace panel_rows
inline constexpr const PanelRow (&kPanelTable)[kNumPanelControls] = panel_rows::kRows;

// A field draws the background under its own rectangle.
constexpr bool drawsTheBackground(const PanelRow& row) {
  return row.strip.bitmap == kBackgroundBitmap;
}

// The buttons' rectangles are one frame of their strips.
constexpr bool oneFrameHigh(const PanelRow& row) {
  return drawsTheBackground(row) || row.rect.height() == row.strip.frameHeight;
}
constexpr bool everyPanelButtonOneFrameHigh() {
  for (const PanelRow& row : kPanelTable)
    if (!oneFrameHigh(row)) return false;
  return true;
}
static_assert(everyPanelButtonOneFrameHigh(), "a panel button's rectangle is one frame high");

// The row of a tag, or none.
constexpr const PanelRow* panelRowOfTag(int tag) {
  for (const PanelRow& row : kPanelTable)
    if (row.tag == tag) return &row;
  return nullptr;
}

// The name field's and controller display's look.
struct PanelColour {
  unsigned char red, green, blue, alpha;
};
constexpr PanelColour kNameFieldBackground{189, 207, 218, 255};
constexpr PanelColour kPanelFontColour{36, 36, 32, 255};
constexpr int kPanelFontSize = 9;
constexpr int kPresetListEntriesPerColumn = 16;

}  // namespace tyx
