#pragma once

// The arithmetic of the plain controls' mouse handling, apart from any
// drawing: what a drag, a click position or a wheel notch makes of a value.

#include <cstdint>

#include "platform/gui/gui_types.h"

namespace gui {

// Pixels of upward plus rightward drag that cover a knob's whole range.
constexpr float kKnobLinearRange = 200.0f;

// How far a linear drag goes: the drag distance is the upward movement plus
// the rightward one times a weight, and so many pixels of it cover the range.
struct DragSpeeds {
  float rightwardWeight;
  float rangePixels;
  float finePixelsAtPress;     // Shift held at the press
  float finePixelsDuringDrag;  // Shift pressed during the drag
};

// The knob's: 200 pixels, Shift zoom times slower.
constexpr DragSpeeds knobDragSpeeds(float zoom) {
  return {1.0f, kKnobLinearRange, kKnobLinearRange * zoom, kKnobLinearRange * zoom};
}

// A linear drag: the value follows the drag distance since the press (unclamped).
// A modifier change during the drag moves the anchor so the value does not
// jump; only the speed from there on changes.
class LinearDrag {
 public:
  void begin(const CPoint& where, float value, int32_t buttons, float span,
             const DragSpeeds& speeds);
  float valueAt(const CPoint& where, int32_t buttons);

 private:
  float coefficientFor(int32_t buttons, float finePixels) const;

  CPoint start_;
  float entryValue_ = 0;
  float coefficient_ = 0;
  float span_ = 1;
  DragSpeeds speeds_{1.0f, kKnobLinearRange, kKnobLinearRange, kKnobLinearRange};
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
