#pragma once

// How a layout table describes a control: its rectangle in the window's own
// coordinates, and the bitmap strip it shows.

#include "platform/gui/gui_types.h"

namespace gui {

struct LayoutRect {
  double left, top, right, bottom;

  constexpr double width() const { return right - left; }
  constexpr double height() const { return bottom - top; }
  CRect toCRect() const { return CRect(left, top, right, bottom); }
  CPoint topLeft() const { return CPoint(left, top); }
};

struct LayoutPoint {
  double x, y;

  CPoint toCPoint() const { return CPoint(x, y); }
};

// A bitmap resource of `frames` images stacked vertically, frame k at k × frameHeight.
struct StripLayout {
  int bitmap;  // resource id, 0 for none
  int frames;
  int frameHeight;
};
constexpr StripLayout kNoStrip{0, 0, 0};

}  // namespace gui
