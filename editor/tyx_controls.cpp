/*
 * Draws the editor's custom controls and turns mouse input into values for their listener. Each
 * gesture changes value_ and reports it between beginEdit and endEdit. The drag area and the
 * horizontal switch keep that edit open from press to release, with a flag that makes stray moves
 * and releases count as not handled. The vertical switch, the two-state button and the step button
 * finish their edit within the press. Images are chosen by decoding value_ into a band, so they
 * follow values set from outside too.
 */
#include "editor/tyx_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/parameter_ids.h"

namespace {

// Upward movement counts fully, rightward half; 1000 pixels for the range,
// Shift 4 times slower when held at the press, 5 times when pressed during the drag.
constexpr gui::DragSpeeds kDragAreaSpeeds{0.5f, 1000.0f, 4000.0f, 5000.0f};
// Both are changes per unit of wheel distance: a distance of 2 moves the value by 0.01, or by
// 0.0006 with Shift.
constexpr float kWheelStep = 0.005f;
constexpr float kFineWheelStep = 0.0003f;

// The band of n equal bands of 0–1 a value falls in: the effect's own decoding.
int bandOf(float value, int n) {
  return tyx::stepIndex(value, n);
}

}  // namespace

// --- drag area ---

CInvisibleSlider::CInvisibleSlider(const CRect& size, CControlListener* listener, int32_t tag)
    : CControl(size, listener, tag) {}

bool CInvisibleSlider::isTypeOf(const char* name) const {
  return std::strcmp(name, "CInvisibleSlider") == 0 || CControl::isTypeOf(name);
}

// What the user sees is the value display.
void CInvisibleSlider::draw(CDrawContext*) {
  // There is nothing to paint, but the dirty mark still has to be cleared.
  setDirty(false);
}

CMouseEventResult CInvisibleSlider::onMouseDown(CPoint& where, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  beginEdit();
  dragging_ = true;
  drag_.begin(where, value_, buttons, max_ - min_, kDragAreaSpeeds);
  // The press runs through the move handler, so it already reports a value. dragging_ and drag_
  // must be set up before this, since onMouseMoved refuses to act without the flag and computes
  // from the stored start.
  return onMouseMoved(where, buttons);
}

CMouseEventResult CInvisibleSlider::onMouseMoved(CPoint& where, int32_t buttons) {
  if (!dragging_ || !(buttons & kLButton)) return kMouseEventNotHandled;
  // Limited to the control's range here, whatever the drag calculation returns.
  value_ = std::min(std::max(drag_.valueAt(where, buttons), min_), max_);
  redraw();
  reportValue();
  return kMouseEventHandled;
}

CMouseEventResult CInvisibleSlider::onMouseUp(CPoint&, int32_t) {
  // Ends only an edit that a press began, which keeps beginEdit and endEdit paired.
  if (!dragging_) return kMouseEventNotHandled;
  dragging_ = false;
  endEdit();
  return kMouseEventHandled;
}

bool CInvisibleSlider::onWheel(const CPoint&, float distance, int32_t buttons) {
  const float step = (buttons & kShift) ? kFineWheelStep : kWheelStep;
  value_ = std::min(std::max(value_ + distance * step, min_), max_);
  // Each wheel event is a complete edit of its own. Without a listener the value still moves, but
  // nothing is reported.
  if (listener_) {
    beginEdit();
    reportValue();
    endEdit();
  }
  redraw();
  return true;
}

// --- horizontal switch ---

TyxSwitch::TyxSwitch(const CRect& size, CControlListener* listener, int32_t tag,
                     const CFrameStrip& strip, CBitmap* bitmap, const CPoint& offset)
    : CHorizontalSwitch(size, listener, tag, strip.frames, strip.frameHeight, strip.frames, bitmap,
                        offset) {}

void TyxSwitch::draw(CDrawContext* context) {
  drawStripFrame(context, background_, size_, backOffset_, strip_.frameHeight,
                 bandOf(value_, strip_.frames));
  setDirty(false);
}

CMouseEventResult TyxSwitch::onMouseDown(CPoint& where, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  beginEdit();
  // The comparison is exact: left button with Ctrl alone restores the default, while Ctrl together
  // with Shift starts ordinary tracking.
  if (buttons == (kLButton | kControl)) {
    if (value_ != default_) {
      value_ = default_;
      redraw();
      reportValue();
    }
    endEdit();
    // The edit is already closed and tracking_ was not set, so no move or release is needed for
    // this gesture.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }
  tracking_ = true;
  // A plain press selects the column under the pointer at once; the edit stays open until
  // onMouseUp.
  followPointer(where);
  return kMouseEventHandled;
}

CMouseEventResult TyxSwitch::onMouseMoved(CPoint& where, int32_t buttons) {
  if (!tracking_ || !(buttons & kLButton)) return kMouseEventNotHandled;
  followPointer(where);
  return kMouseEventHandled;
}

CMouseEventResult TyxSwitch::onMouseUp(CPoint&, int32_t) {
  if (!tracking_) return kMouseEventNotHandled;
  tracking_ = false;
  endEdit();
  return kMouseEventHandled;
}

// The column under the pointer, positions 0, 1/(n-1), ... 1.
void TyxSwitch::followPointer(const CPoint& where) {
  const int frames = strip_.frames;
  const CCoord columnWidth = background_ ? background_->getWidth() / frames : 0;
  // Covers a missing bitmap, whose column width is 0, and a single frame, which would make the
  // divisor frames - 1 zero.
  if (columnWidth <= 0 || frames < 2) return;
  // With 4 frames on an 80 pixel bitmap a column is 20 wide: 45 pixels from the left edge is
  // position 2, value 2/3. Rounding down makes positions left of the switch negative, and the
  // clamp then turns them into 0.
  const int position = static_cast<int>(std::floor((where.x - size_.left) / columnWidth));
  const float value =
      std::min(std::max(static_cast<float>(position) / static_cast<float>(frames - 1), 0.0f), 1.0f);
  // Moves within one column report nothing.
  if (value == value_) return;
  value_ = value;
  reportValue();
  redraw();
}

// --- vertical switch ---

TyxSwitchVert::TyxSwitchVert(const CRect& size, CControlListener* listener, int32_t tag,
                             const CFrameStrip& strip, CBitmap* bitmap, const CPoint& offset)
    : CVerticalSwitch(size, listener, tag, strip.frames, strip.frameHeight, strip.frames, bitmap,
                      offset),
      positions_(strip.frames) {}

void TyxSwitchVert::draw(CDrawContext* context) {
  drawStripFrame(context, background_, size_, backOffset_, strip_.frameHeight,
                 bandOf(value_, positions_));
  setDirty(false);
}

CMouseEventResult TyxSwitchVert::onMouseDown(CPoint& where, int32_t buttons) {
  // The frame height is the divisor below, so a height of zero or less is refused before an edit
  // begins.
  if (!(buttons & kLButton) || strip_.frameHeight <= 0) return kMouseEventNotHandled;
  beginEdit();
  // One frame's height is divided among the positions: with a height of 60 and 3 positions, 45
  // pixels down gives 2.25, so index 2.
  const int index = static_cast<int>(
      std::floor((where.y - size_.top) / strip_.frameHeight * static_cast<double>(positions_)));
  // The divisor is the number of positions, not one less as in TyxSwitch: the last of 3 positions
  // is 2/3 here, not 1.
  const float value = static_cast<float>(index) / static_cast<float>(positions_);
  if (value != value_) {
    value_ = value;
    reportValue();
  }
  redraw();
  endEdit();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// --- two-state button ---

TyxOnOffButton::TyxOnOffButton(const CRect& size, CControlListener* listener, int32_t tag,
                               CBitmap* bitmap)
    : COnOffButton(size, listener, tag, bitmap, 0) {}

void TyxOnOffButton::draw(CDrawContext* context) {
  if (background_) {
    // The bitmap holds the off and on images one above the other, each half its height.
    const CCoord frameHeight = std::floor(background_->getHeight() * 0.5);
    background_->drawFrame(context, size_, CPoint(0, 0), frameHeight, bandOf(value_, 2));
  }
  setDirty(false);
}

CMouseEventResult TyxOnOffButton::onMouseDown(CPoint&, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  beginEdit();
  // Toggles by band rather than by exact value, so any value in the upper half counts as on and
  // switches to kOffValue.
  value_ = bandOf(value_, 2) == 0 ? kOnValue : kOffValue;
  reportValue();
  endEdit();
  redraw();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// --- step button ---

TyxKickButton::TyxKickButton(const CRect& size, CControlListener* listener, int32_t tag,
                             CCoord frameHeight, CBitmap* bitmap, const CPoint& offset)
    : CKickButton(size, listener, tag, frameHeight, bitmap, offset) {
  value_ = 0;
}

// The step is reported at the press; moves only press and release the image.
CMouseEventResult TyxKickButton::onMouseDown(CPoint&, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  value_ = max_;
  // step_ must be final before reportValue, because EditorSync asks for the step while handling
  // the report. Ctrl is tested last and wins when Shift is held too.
  step_ = kPlainStep;
  if (buttons & kShift) step_ = kShiftStep;
  if (buttons & kControl) step_ = kCtrlStep;
  pressed_ = true;
  beginEdit();
  redraw();
  reportValue();
  endEdit();
  return kMouseEventHandled;
}

CMouseEventResult TyxKickButton::onMouseUp(CPoint&, int32_t) {
  pressed_ = false;
  // The release restores the image without reporting, so one click makes one step.
  value_ = min_;
  redraw();
  return kMouseEventHandled;
}
