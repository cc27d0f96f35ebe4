#pragma once

// The window's densities and how the 100 % panel's coordinates map to device
// pixels at each. One rule everywhere (the artwork generator, the tables, the
// toolkit): R(v) = ceil(v − 0.5), the nearest whole pixel with halves rounded
// down, so that at 100 % the panel's half-pixel edges (the name field's 156.5)
// keep the rows they have always had; a position x lands at R(s·x), a length L
// becomes R(s·L), and a rectangle keeps its rounded origin and takes its
// rounded size, so a control's device rectangle is exactly one device frame of
// its bitmap. Coordinates are multiples of 0.25, so the products are exact.

#include <cmath>

namespace gui {

// A density of the window: its artwork set and its device-pixel mapping.
enum class Density : int { k100 = 100, k150 = 150, k200 = 200 };
constexpr Density kDensities[] = {Density::k100, Density::k150, Density::k200};

constexpr int percentOf(Density d) {
  return static_cast<int>(d);
}

constexpr double scaleOf(Density d) {
  return percentOf(d) / 100.0;
}

// 150 and 200 are theirs; anything else is 100 %.
constexpr Density densityOfPercent(int percent) {
  return percent == 150 ? Density::k150 : percent == 200 ? Density::k200 : Density::k100;
}

inline int roundToDevice(double v) {
  return static_cast<int>(std::ceil(v - 0.5));
}

inline int devicePosition(double x, Density d) {
  return roundToDevice(scaleOf(d) * x);
}

inline int deviceLength(double length, Density d) {
  return roundToDevice(scaleOf(d) * length);
}

// A rectangle as the rule makes it: an origin and a size, each rounded on its own.
struct DeviceRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
};

inline DeviceRect deviceRect(double left, double top, double right, double bottom, Density d) {
  return {devicePosition(left, d), devicePosition(top, d), deviceLength(right - left, d),
          deviceLength(bottom - top, d)};
}

}  // namespace gui
