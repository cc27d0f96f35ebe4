/*
 * Holds the window's layout as data: one row per control with its tag, kind, rectangle, picture
 * strip and starting default, plus the order in which the bitmaps load. The editor walks the rows
 * from top to bottom to create the controls, so moving a row changes what lies on top as well as
 * where it stands in the list. In rows with a frame height, that height equals bottom minus top,
 * as in 65 - 29 = 36 for tag 3; a rectangle and its strip must change together. Drag areas have no
 * picture and carry 0 for bitmap, frames and frame height.
 */
#include "editor/control_table.h"

namespace tyx {

using K = ControlKind;

// In creation order: a later control lies above earlier ones and gets the mouse
// first where they overlap (the tempo drag area over the value display).
const ControlRow kControlTable[kNumControls] = {
    // tag, kind, left, top, right, bottom, bitmap, frames, frame height, default, role
    {3, K::kKnob, 162, 29, 199, 65, 130, 101, 36, 0.0f, "DlyL Fb"},
    {5, K::kKnob, 209, 29, 246, 65, 130, 101, 36, 0.0f, "DlyL FbPan"},
    {4, K::kKnob, 162, 93, 199, 129, 131, 101, 36, 0.0f, "DlyR Fb"},
    {6, K::kKnob, 209, 93, 246, 129, 131, 101, 36, 1.0f, "DlyR FbPan"},
    {16, K::kKnob, 486, 29, 522, 65, 132, 101, 36, 0.0f, "Flt Res"},
    {15, K::kKnob, 440, 28, 476, 65, 133, 101, 37, 1.0f, "Flt Cutoff"},
    {13, K::kKnob, 533, 29, 569, 65, 134, 101, 36, 0.5f, "Flt Mod"},
    {11, K::kKnob, 392, 93, 428, 130, 135, 101, 37, 0.5f, "Mod LfoOffset"},
    {12, K::kKnob, 439, 93, 475, 130, 136, 101, 37, 1.0f, "Mod Source"},
    {47, K::kKnob, 486, 93, 523, 130, 137, 101, 37, 11.0f / 111.0f, "Mod Sens"},
    {22, K::kKnob, 532, 93, 569, 130, 137, 101, 37, 11.0f / 111.0f, "Mod EnvSpeed"},
    {21, K::kKnob, 600, 29, 636, 65, 138, 101, 36, 0.0f, "Drv Gain"},
    {0, K::kKnob, 672, 29, 709, 65, 139, 101, 36, 0.5f, "Main In"},
    {2, K::kKnob, 719, 29, 756, 65, 139, 101, 36, 0.5f, "Main Mix"},
    {1, K::kKnob, 766, 29, 803, 65, 139, 101, 36, 0.5f, "Main Out"},
    {17, K::kKnob, 599, 93, 635, 129, 140, 101, 36, 0.5f, "Vco Manual"},
    {18, K::kKnob, 646, 93, 682, 129, 141, 101, 36, 0.5f, "Vco Mod"},
    {39, K::kKnob, 758, 93, 795, 129, 142, 101, 36, 0.5f, "Rvb Damp"},
    {40, K::kKnob, 805, 93, 841, 129, 143, 101, 36, 0.0f, "Rvb Amt"},
    {41, K::kOnOffButton, 814, 44, 839, 66, 144, 2, 22, 0.0f, "Main Bypass"},
    {50, K::kOnOffButton, 67, 70, 91, 90, 149, 2, 20, 0.0f, "link button"},
    {19, K::kOnOffButton, 258, 54, 282, 74, 145, 2, 20, 0.0f, "DlyL DlyInv"},
    {20, K::kOnOffButton, 258, 118, 282, 138, 146, 2, 20, 0.0f, "DlyR DlyInv"},
    {7, K::kOnOffButton, 258, 27, 282, 47, 147, 2, 20, 0.0f, "DlyL FbInv"},
    {8, K::kOnOffButton, 258, 91, 282, 111, 148, 2, 20, 0.0f, "DlyR FbInv"},
    {24, K::kSwitch, 87, 25, 114, 38, 150, 2, 13, 0.0f, "DlyL Mode (time, note)"},
    {25, K::kSwitch, 87, 89, 114, 102, 150, 2, 13, 0.0f, "DlyR Mode"},
    {30, K::kSwitch, 122, 25, 152, 38, 153, 3, 13, 1.0f, "DlyL Range (0.1, 1, 5 s)"},
    {31, K::kSwitch, 122, 89, 152, 102, 153, 3, 13, 1.0f, "DlyR Range"},
    {32, K::kSwitch, 321, 89, 343, 101, 151, 2, 12, 0.0f, "Mod LfoMode (frequency, note)"},
    {23, K::kSwitch, 397, 25, 428, 36, 154, 3, 11, 0.0f, "Flt Mode (in, feedback, effect)"},
    {14, K::kSwitch, 397, 55, 428, 66, 154, 3, 11, 0.0f, "Flt Type (low, band, high pass)"},
    {37, K::kSwitch, 721, 89, 744, 101, 152, 2, 12, 0.0f, "Rvb Mode (effect, output)"},
    {38, K::kSwitch, 721, 120, 744, 132, 152, 2, 12, 0.0f, "Rvb Type (spring, plate)"},
    {42, K::kOnOffButton, 382, 19, 388, 44, 158, 2, 25, 0.0f, "Flt On"},
    {43, K::kOnOffButton, 585, 19, 592, 44, 157, 2, 25, 0.0f, "Drv On"},
    {51, K::kIndicator, 657, 18, 664, 53, 159, 2, 35, 0.0f, "main-section lamp"},
    {44, K::kOnOffButton, 290, 82, 298, 108, 160, 2, 26, 0.0f, "Mod On"},
    {45, K::kOnOffButton, 584, 83, 592, 109, 155, 2, 26, 0.0f, "Vco On"},
    {46, K::kOnOffButton, 697, 82, 704, 108, 161, 2, 26, 0.0f, "Rvb On"},
    {52, K::kIndicator, 298, 26, 311, 42, 165, 13, 16, 0.0f, "display digit 1 (leftmost)"},
    {53, K::kIndicator, 314, 26, 327, 42, 164, 11, 16, 0.0f, "display digit 2"},
    {54, K::kIndicator, 330, 26, 343, 42, 164, 11, 16, 0.0f, "display digit 3"},
    {55, K::kIndicator, 347, 26, 360, 42, 164, 11, 16, 0.0f, "display digit 4"},
    {56, K::kIndicator, 311, 40, 314, 42, 163, 2, 2, 0.0f, "decimal point after digit 1"},
    {57, K::kIndicator, 327, 40, 330, 42, 163, 2, 2, 0.0f, "decimal point after digit 2"},
    {58, K::kIndicator, 343, 40, 346, 42, 163, 2, 2, 0.0f, "decimal point after digit 3"},
    {59, K::kIndicator, 311, 30, 314, 38, 166, 2, 8, 0.0f, "colon after digit 1"},
    {60, K::kIndicator, 327, 30, 330, 38, 166, 2, 8, 0.0f, "colon after digit 2"},
    {61, K::kIndicator, 344, 30, 347, 38, 166, 2, 8, 0.0f, "colon after digit 3"},
    {62, K::kKickButton, 91, 50, 110, 69, 168, 2, 19, 0.0f,
     "left delay: decrease time / next numerator"},
    {63, K::kKickButton, 127, 50, 147, 69, 167, 2, 19, 0.0f,
     "left delay: increase time / next denominator"},
    {64, K::kKickButton, 91, 114, 110, 133, 170, 2, 19, 0.0f,
     "right delay: decrease time / next numerator"},
    {65, K::kKickButton, 128, 114, 147, 133, 169, 2, 19, 0.0f,
     "right delay: increase time / next denominator"},
    {66, K::kKickButton, 305, 114, 324, 133, 172, 2, 19, 0.0f, "LFO: lower rate / next numerator"},
    {10, K::kDragArea, 324, 114, 341, 133, 0, 0, 0, 0.0f, "Mod LfoRate drag area"},
    {67, K::kKickButton, 341, 114, 360, 133, 171, 2, 19, 0.0f,
     "LFO: raise rate / next denominator"},
    {9, K::kSwitchVert, 370, 81, 386, 137, 174, 5, 56, 0.0f, "Mod LfoWave"},
    {35, K::kDragArea, 113, 48, 124, 70, 0, 0, 0, 0.0f, "DlyL Time drag area"},
    {36, K::kDragArea, 113, 112, 124, 134, 0, 0, 0, 0.0f, "DlyR Time drag area"},
    {49, K::kDragArea, 293, 21, 364, 46, 0, 0, 0, 0.0f, "tempo drag area over the value display"},
    {68, K::kIndicator, 43, 23, 50, 68, 173, 21, 45, 0.0f, "left meter"},
    {69, K::kIndicator, 43, 87, 50, 132, 173, 21, 45, 0.0f, "right meter"},
    {70, K::kAbout, 307, 51, 352, 75, 129, 0, 0, 0.0f, "about-view trigger over the logo"},
};

// Each id stands here once, however many rows share it: 139 serves three knobs and 164 three
// digits. The order is independent of the rows, since the editor looks a bitmap up by id and not
// by position. A row whose id is absent here would get a null bitmap, so a new picture needs an
// entry and a higher kNumWindowBitmaps. Raising the count without adding the entry leaves a 0 at
// the end, which would then be loaded as an id. 128 is the one id that no row names.
const int kWindowBitmapLoadOrder[kNumWindowBitmaps] = {
    128, 131, 132, 133, 134, 135, 137, 130, 136, 138, 139, 140, 141, 142, 143,
    144, 149, 145, 146, 147, 148, 150, 153, 151, 154, 152, 158, 157, 159, 160,
    155, 161, 164, 165, 163, 166, 168, 167, 170, 169, 172, 171, 174, 173, 129};

// Searches from the top, so the first row would win if two shared a tag; at present the tags are
// unique. They do not follow the row order, which is why a tag cannot serve as an index into the
// table: tag 0 is the thirteenth row. The pointer leads into the constant table, so it stays valid
// and must not be deleted.
const ControlRow* controlRowOfTag(int tag) {
  for (const ControlRow& row : kControlTable)
    if (row.tag == tag) return &row;
  // The tags have gaps, for example 26 to 29 and 48, so a number inside the range can still end
  // here and callers must expect null.
  return nullptr;
}

}  // namespace tyx
