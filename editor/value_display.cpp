/*
 * Turns the six display cells into frame numbers for the digit strips and lit flags for the points
 * and colons. A zero numerator selects the number form, which splits the value into decimal
 * digits; any other lays out numerator and denominator as a note length.
 */
#include "editor/value_display.h"

#include <cstdlib>

namespace tyx {
namespace {

constexpr int kMaxSeparatorPosition = 3;

// Frame 0 is the blank, so digit 0 sits on frame 1 and digit 9 on frame 10.
int digitFrame(int digit) {
  return digit + 1;
}

void lightSeparator(bool (&row)[kNumSeparators], int position) {
  if (position >= 1 && position <= kMaxSeparatorPosition) row[position - 1] = true;
}

DisplayFrames numberForm(const DisplayCellValues& cells) {
  DisplayFrames frames;
  int value = cells.value;
  int decimalPosition = cells.decimalPosition;
  if (cells.signedFlag) {
    // The sign takes digit 1: one digit less, the point one place further right.
    value /= 10;
    // -5000 with point 1 becomes -500 with point 2, shown as -5.00. A point already at 3 has no
    // place left and goes dark, so -123.4 shows as -123.
    decimalPosition = decimalPosition + 1 > kMaxSeparatorPosition ? 0 : decimalPosition + 1;
    frames.digit[0] = value < 0 ? kMinusDigit : kPlusDigit;
    value = std::abs(value) % 1000;
  } else {
    frames.digit[0] = digitFrame(value / 1000);
    value %= 1000;
  }
  frames.digit[1] = digitFrame(value / 100);
  frames.digit[2] = digitFrame(value / 10 % 10);
  frames.digit[3] = digitFrame(value % 10);
  lightSeparator(frames.colon, cells.colonPosition);
  lightSeparator(frames.point, decimalPosition);
  return frames;
}

DisplayFrames noteForm(const DisplayCellValues& cells) {
  DisplayFrames frames;
  frames.digit[0] = digitFrame(cells.numerator);
  frames.colon[1] = true;
  // A denominator below 10 leaves digit 3 blank as well as digit 2.
  if (cells.denominator >= 10) {
    frames.digit[2] = digitFrame(cells.denominator / 10 % 10);
    frames.digit[3] = digitFrame(cells.denominator % 10);
  } else {
    frames.digit[3] = digitFrame(cells.denominator);
  }
  return frames;
}

}  // namespace

DisplayFrames displayFrames(const DisplayCellValues& cells, bool visible) {
  if (cells.numerator == 0) return numberForm(cells);
  return visible ? noteForm(cells) : DisplayFrames{};
}

}  // namespace tyx
