/*
 * Handles clicks, hovering and drawing for the panel's buttons. A press sets value_ and reports it
 * to the listener; the other handlers change what is shown without reporting. Drawing picks one
 * frame of a bitmap strip from value_, pressed_ and the hover state, so handlers update those
 * fields first and then ask for a redraw. The learn buttons keep their new value after a click,
 * while the momentary controls go back to 0 silently. The result a press returns also tells the
 * window whether moves and the release should follow.
 */
#include "presets/panel/panel_buttons.h"

namespace {

// Both enums number the frames of a bitmap strip, so their order has to match the artwork.
enum Image { kNormal = 0, kOver = 1, kPressed = 2 };
enum RockerImage { kRockerNormal = 0, kOverLeft, kOverRight, kPressedLeft, kPressedRight };

}  // namespace

// --- label and memo buttons ---

CPSKickButton::CPSKickButton(const CRect& size, CControlListener* listener, int32_t tag,
                             CCoord imageHeight, CBitmap* bitmap, const CPoint& offset,
                             bool doubleClickOnly)
    : WithMouseOver(size, listener, tag, imageHeight, bitmap, offset),
      doubleClickOnly_(doubleClickOnly) {}

void CPSKickButton::draw(CDrawContext* context) {
  const int image = pressed_ ? kPressed : mouseOver_ ? kOver : kNormal;
  drawStripFrame(context, background_, size_, backOffset_, heightOfOneImage_, image);
  setDirty(false);
}

// One report per press; the release is never heard.
CMouseEventResult CPSKickButton::onMouseDown(CPoint&, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  if (doubleClickOnly_ && !(buttons & kDoubleClick))
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  pressed_ = true;
  // A label gives 0.5 with Ctrl and 1 without, on either side of the 0.75 threshold. A button that
  // takes any click ignores Ctrl and gives 1.
  value_ = doubleClickOnly_ && (buttons & kControl) ? kOtherClickValue : kPlainClickValue;
  reportValue();
  redraw();
  return kMouseEventHandled;
}

CMouseEventResult CPSKickButton::onMouseUp(CPoint&, int32_t) {
  value_ = 0;
  pressed_ = false;
  redraw();
  return kMouseEventHandled;
}

// Swallowing moves keeps the button pressed until the release, even when the pointer slides off
// it.
CMouseEventResult CPSKickButton::onMouseMoved(CPoint&, int32_t) {
  return kMouseEventHandled;
}

// --- load and save buttons ---

CSaveLoadButton::CSaveLoadButton(const CRect& size, CControlListener* listener, int32_t tag,
                                 CCoord imageHeight, CBitmap* bitmap, const CPoint& offset)
    : WithMouseOver(size, listener, tag, imageHeight, bitmap, offset) {}

void CSaveLoadButton::draw(CDrawContext* context) {
  // value_ is nonzero only during the report, so the pressed frame appears when a repaint happens
  // inside it.
  const int image = value_ != 0 ? kPressed : mouseOver_ ? kOver : kNormal;
  drawStripFrame(context, background_, size_, backOffset_, heightOfOneImage_, image);
  setDirty(false);
}

CMouseEventResult CSaveLoadButton::onMouseDown(CPoint&, int32_t buttons) {
  if (!(buttons & (kLButton | kRButton)) || !listener_) return kMouseEventNotHandled;
  // The comparison is exact: the right button together with another flag counts as a plain click.
  value_ = buttons == kRButton ? kOtherClickValue : kPlainClickValue;
  reportValue();
  // This press asks for no release event, so the value has to be cleared here, before the redraw.
  value_ = 0;
  redraw();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// --- learn and unlearn ---

CPSOnOffButton::CPSOnOffButton(const CRect& size, CControlListener* listener, int32_t tag,
                               CBitmap* bitmap)
    : WithMouseOver(size, listener, tag, bitmap, 0) {}

void CPSOnOffButton::draw(CDrawContext* context) {
  // The frame height comes from the bitmap itself: 48 high with 3 images gives 16. Without a
  // bitmap it is 0.
  const CCoord imageHeight = background_ ? background_->getHeight() / kImages : 0;
  // Relies on value_ being exactly 0 or 1; anything between shows the normal frame.
  const int image = mouseOver_ && value_ == 0 ? kOver : value_ == 1 ? kPressed : kNormal;
  drawStripFrame(context, background_, size_, CPoint(0, 0), imageHeight, image);
  setDirty(false);
}

CMouseEventResult CPSOnOffButton::onMouseDown(CPoint&, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  value_ = 1.0f - value_;
  reportValue();
  redraw();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// --- preset rocker ---

CPSRockerSwitch::CPSRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag,
                                 CCoord imageHeight, CBitmap* bitmap, const CPoint& offset)
    : CRockerSwitch(size, listener, tag, imageHeight, bitmap, offset, kHorizontal) {}

// The centre itself counts as the right half.
float CPSRockerSwitch::sideAt(const CPoint& where) const {
  // For a rocker from 342 to 372 the centre is 357: x = 356 gives -1 and x = 357 gives 1.
  return where.x < (size_.left + size_.right) / 2 ? -1.0f : 1.0f;
}

void CPSRockerSwitch::draw(CDrawContext* context) {
  // A held half wins over the hovered one, so the hover frames show only while value_ is 0.
  int image = kRockerNormal;
  if (value_ < 0)
    image = kPressedLeft;
  else if (value_ > 0)
    image = kPressedRight;
  else if (mouseSide_ < 0)
    image = kOverLeft;
  else if (mouseSide_ > 0)
    image = kOverRight;
  drawStripFrame(context, background_, size_, backOffset_, heightOfOneImage_, image);
  setDirty(false);
}

CMouseEventResult CPSRockerSwitch::onMouseDown(CPoint& where, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  dragging_ = true;  // the wheel waits while the rocker is held
  value_ = sideAt(where);
  redraw();
  reportValue();
  return kMouseEventHandled;
}

CMouseEventResult CPSRockerSwitch::onMouseUp(CPoint&, int32_t) {
  dragging_ = false;
  // Returns to the centre without a report, so the listener hears a click once.
  value_ = 0;
  redraw();
  return kMouseEventHandled;
}

CMouseEventResult CPSRockerSwitch::onMouseMoved(CPoint& where, int32_t buttons) {
  // While the button is held the side chosen at the press stays; otherwise a move is treated as an
  // entry, so the highlight follows the pointer across the centre.
  if (buttons & kLButton) return kMouseEventHandled;
  return onMouseEntered(where, buttons);
}

CMouseEventResult CPSRockerSwitch::onMouseEntered(CPoint& where, int32_t) {
  mouseSide_ = sideAt(where) < 0 ? -1 : 1;
  redraw();
  return kMouseEventHandled;
}

CMouseEventResult CPSRockerSwitch::onMouseExited(CPoint&, int32_t) {
  // value_ stays as it is, so a held rocker still looks pressed after the pointer leaves.
  mouseSide_ = 0;
  redraw();
  return kMouseEventHandled;
}
