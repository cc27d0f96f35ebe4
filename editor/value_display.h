#pragma once

// The four-digit seven-segment display: which frame each digit, point and colon
// shows for the six value-display cells.

#include "editor/control_table.h"
#include "effect/editor_interfaces.h"

namespace tyx {

// Frames of the digit strips: blank, 0–9, then on digit 1 alone minus and plus.
constexpr int kBlankDigit = 0;
constexpr int kMinusDigit = 11;
constexpr int kPlusDigit = 12;
constexpr int kFirstDigitFrames = 13;
constexpr int kDigitFrames = 11;

struct DisplayFrames {
  int digit[kNumDigits] = {};       // frame of each digit strip
  bool point[kNumSeparators] = {};  // lit point after digits 1–3
  bool colon[kNumSeparators] = {};  // lit colon after digits 1–3
};

// The number form when the numerator cell is 0, else the note form, which stays
// blank while the blink phase hides it.
DisplayFrames displayFrames(const DisplayCellValues& cells, bool visible);

}  // namespace tyx
