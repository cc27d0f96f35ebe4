/*
 * Holds the panel's layout as constant data and finds a control's row by its tag. The rows are not
 * in tag order, so a tag must be looked up and can't serve as an index.
 */
#include "presets/panel/panel_table.h"

namespace tyx {

using P = PanelKind;

// For the buttons and the rocker, the rectangle is exactly one image of the bitmap. Bitmap 995 is
// 30 by 65 with 5 images, so one image is 30 by 13, matching 372 - 342 and 169 - 156. Change a
// rectangle, bitmap or image count only together.
const PanelRow kPanelTable[kNumPanelControls] = {
    // tag, kind, left, top, right, bottom, bitmap, images, role
    {kTagNameField, P::kNameField, 210, 156.5, 322, 169.5, 128, 1, "name field"},
    {kTagPresetList, P::kPresetList, 322, 157, 335, 169, 128, 1, "preset list"},
    {kTagPresetRocker, P::kRocker, 342, 156, 372, 169, 995, 5, "preset rocker"},
    {kTagBankLoad, P::kSaveLoadButton, 87, 156, 104, 171, 990, 3, "bank load"},
    {kTagBankSave, P::kSaveLoadButton, 36, 156, 53, 171, 991, 3, "bank save"},
    {kTagBankLabel, P::kDoubleClickButton, 53, 156, 85, 169, 992, 3, "bank label"},
    {kTagPresetLoad, P::kSaveLoadButton, 179, 156, 196, 171, 990, 3, "preset load"},
    {kTagPresetSave, P::kSaveLoadButton, 116, 156, 133, 171, 991, 3, "preset save"},
    {kTagPresetLabel, P::kDoubleClickButton, 134, 156, 178, 169, 993, 3, "preset label"},
    {kTagMemoARecall, P::kKickButton, 423, 156, 440, 171, 990, 3, "memo A recall"},
    {kTagMemoAStore, P::kKickButton, 390, 156, 407, 171, 991, 3, "memo A store"},
    {kTagMemoBRecall, P::kKickButton, 488, 156, 505, 171, 990, 3, "memo B recall"},
    {kTagMemoBStore, P::kKickButton, 454, 156, 471, 171, 991, 3, "memo B store"},
    {kTagControllerDisplay, P::kControllerDisplay, 692, 157, 782, 169, 128, 1,
     "controller display"},
    {kTagLearn, P::kOnOffButton, 790, 155, 814, 171, 998, 3, "learn"},
    {kTagMidiLoad, P::kSaveLoadButton, 660, 156, 677, 171, 990, 3, "MIDI load"},
    {kTagMidiSave, P::kSaveLoadButton, 612, 156, 629, 171, 991, 3, "MIDI save"},
    {kTagMidiLabel, P::kDoubleClickButton, 630, 156, 658, 169, 994, 3, "MIDI label"},
    {kTagUnlearn, P::kOnOffButton, 815, 155, 839, 171, 999, 3, "unlearn"},
};

// Searches the rows in turn. The result points into the constant table, and is null for a tag
// without a row, such as -1 for the background.
const PanelRow* panelRowOfTag(int tag) {
  for (const PanelRow& row : kPanelTable)
    if (row.tag == tag) return &row;
  return nullptr;
}

}  // namespace tyx
