/*
 * Turns pointer positions into values or positions, and normalised values into frame numbers,
 * without drawing or reporting. A linear drag keeps state between calls, so begin must come before
 * valueAt; the free functions depend on their arguments alone. Linear results are unclamped, so
 * the caller limits them.
 */
#include "platform/gui/control_behaviour.h"

#include <algorithm>
#include <cmath>

namespace gui {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kKnobStartAngle = -135.0;  // degrees clockwise from twelve o'clock
constexpr double kKnobAngleRange = 270.0;

}  // namespace

void LinearDrag::begin(const CPoint& where, float value, int32_t buttons, float span,
                       const DragSpeeds& speeds) {
  start_ = where;
  entryValue_ = value;
  span_ = span;
  speeds_ = speeds;
  buttons_ = buttons;
  coefficient_ = coefficientFor(buttons, speeds.finePixelsAtPress);
}

float LinearDrag::coefficientFor(int32_t buttons, float finePixels) const {
  return span_ / ((buttons & kShift) ? finePixels : speeds_.rangePixels);
}

float LinearDrag::valueAt(const CPoint& where, int32_t buttons) {
  const float distance =
      float((start_.y - where.y) + (where.x - start_.x) * speeds_.rightwardWeight);
  // Moves the entry value so both speeds agree at this distance: from 0 with span 1, 100 pixels at
  // 1/200 give 0.5; changing to 1/300 adds 0.167, and 0.167 + 0.333 is 0.5 again.
  if (buttons != buttons_) {
    const float coefficient = coefficientFor(buttons, speeds_.finePixelsDuringDrag);
    entryValue_ += distance * (coefficient_ - coefficient);
    coefficient_ = coefficient;
    buttons_ = buttons;
  }
  return entryValue_ + distance * coefficient_;
}

float circularValue(const CRect& area, const CPoint& where) {
  const CPoint centre = area.getCenter();
  const double degrees = std::atan2(where.x - centre.x, centre.y - where.y) * 180.0 / kPi;
  const double value = (degrees - kKnobStartAngle) / kKnobAngleRange;
  // The angle runs from −180 to 180, which splits the gap: 150 degrees gives 1.06 and snaps to 1,
  // −150 gives −0.06 and becomes 0.
  if (value > 1.0) return degrees > 0 ? 1.0f : 0.0f;
  return float(std::max(0.0, value));
}

int bandIndex(CCoord offset, CCoord total, int count) {
  if (count <= 0 || total <= 0) return 0;
  const int index = int(std::floor(offset / total * count));
  return std::clamp(index, 0, count - 1);
}

int roundedFrame(float normalised, int count) {
  if (count <= 1) return 0;
  return std::clamp(int(normalised * float(count - 1) + 0.5f), 0, count - 1);
}

int flooredFrame(float normalised, int count) {
  if (count <= 1) return 0;
  return std::clamp(int(std::floor(normalised * float(count - 1))), 0, count - 1);
}

}  // namespace gui
