#pragma once

// The arithmetic of the plain controls' mouse handling, apart from any
// drawing: what a drag, a click position or a wheel notch makes of a value.

#include <cstdint>

#include "platform/gui/gui_types.h"

namespace gui {

// Pixels of upward plus rightward drag that cover a knob's whole range.
constexpr float kKnobLinearRange = 200.0f;

// A linear knob drag: the value follows the drag distance since the press;
// Shift makes it zoom times slower. A modifier change during the drag moves
// the anchor so the value does not jump.
class LinearDrag {
 public:
  void begin(const CPoint& where, float value, int32_t buttons, float span, float zoom);
  float valueAt(const CPoint& where, int32_t buttons);

 private:
  float coefficientFor(int32_t buttons) const;

  CPoint start_;
  float entryValue_ = 0;
  float coefficient_ = 0;
  float span_ = 1;
  float zoom_ = 1;
  int32_t buttons_ = 0;
};

// Circular dragging: the value is the pointer's angle around the centre, from
// half past seven (0) clockwise over 270 degrees to half past four (1); the
// gap at the bottom snaps to the nearer end.
float circularValue(const CRect& area, const CPoint& where);

// Which of count equal parts of length total a coordinate falls in, kept
// inside 0 … count − 1.
int bandIndex(CCoord offset, CCoord total, int count);

// The image of a strip of count frames that a normalised value shows.
int roundedFrame(float normalised, int count);  // value × (count − 1), rounded
int flooredFrame(float normalised, int count);  // ⌊value × (count − 1)⌋

}  // namespace gui
