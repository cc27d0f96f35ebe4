/*
 * Turns mouse and wheel input into control values, and values into the bitmap frame or text to
 * draw. In the controls that follow a drag, the press calls beginEdit, moves change the value, and
 * the release calls endEdit, with a flag set at the press so that a stray release is ignored.
 * Handlers change value_ first and then call redraw and reportValue, since both work from the
 * stored value. Each draw ends or starts by clearing the dirty flag. The rocker also relies on the
 * frame's timer, and the splash screen on its modal view.
 */
#include "platform/gui/controls.h"

#include <cmath>
#include <cstdio>

#include "platform/gui/cframe.h"

namespace {

constexpr float kShiftWheelScale = 0.1f;

// Counts whole frames only: a bitmap 650 high with frames of 64 gives 10. The result is at least
// 1, also without a bitmap or with a height of zero, so the frame arithmetic has a valid count.
int32_t framesIn(const CBitmap* bitmap, CCoord frameHeight) {
  if (!bitmap || frameHeight <= 0) return 1;
  return std::max(1, int32_t(bitmap->getHeight() / frameHeight));
}

}  // namespace

void drawStripFrame(CDrawContext* context, const CBitmap* bitmap, const CRect& rect,
                    const CPoint& offset, CCoord frameHeight, int frame) {
  if (bitmap) bitmap->drawFrame(context, rect, offset, frameHeight, frame);
}

// --- knobs ---

CKnob::CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CControl(size, listener, tag, background) {}

// An empty or reversed range gives 0 instead of dividing by zero or turning the scale round.
float CKnob::normalisedValue() const {
  return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f;
}

int32_t CKnob::knobMode() const {
  if (frame_ && frame_->getEditor()) return frame_->getEditor()->getKnobMode();
  return kCircularMode;
}

// Compares after bounceValue has limited the value, so dragging on past an end of the range
// neither redraws nor reports again.
void CKnob::setValueAndReport(float value) {
  const float before = value_;
  value_ = value;
  bounceValue();
  if (value_ != before) {
    redraw();
    reportValue();
  }
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  // The default is restored as a complete edit of its own, because the return code asks for no
  // release event that could close it. dragging_ stays false.
  if (checkDefaultValue(buttons)) {
    beginEdit();
    setValueAndReport(default_);
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }
  const bool altHeld = (buttons & kAlt) != 0;
  // The comparison works as an exclusive or: linear mode with Alt gives true != true, hence
  // circular. The result is stored, so letting go of Alt during the drag does not change the mode.
  linear_ = (knobMode() == kLinearMode) != altHeld;
  if (linear_) drag_.begin(where, value_, buttons, max_ - min_, gui::knobDragSpeeds(zoomFactor_));
  dragging_ = true;
  beginEdit();
  // Handles the press as a first move, which is why the edit must already be open. In linear mode
  // the distance is 0 and the value stays; in circular mode it jumps to the pointer's angle at
  // once.
  return onMouseMoved(where, buttons);
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, int32_t buttons) {
  if (!dragging_ || !(buttons & kLButton)) return kMouseEventNotHandled;
  if (linear_) {
    // The drag value is measured from the press and limited only afterwards, so an overshoot has
    // to be undone first: from 0.9 in a range of 0 to 1, 60 pixels give 1.2, shown as 1, and the
    // value falls again only once the pointer is back below 20 pixels.
    setValueAndReport(drag_.valueAt(where, buttons));
  } else {
    setValueAndReport(min_ + gui::circularValue(size_, where) * (max_ - min_));
  }
  return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint&, int32_t) {
  if (!dragging_) return kMouseEventNotHandled;
  dragging_ = false;
  endEdit();
  return kMouseEventHandled;
}

bool CKnob::onWheel(const CPoint&, float distance, int32_t buttons) {
  const float step = (buttons & kShift) ? wheelIncrement_ * kShiftWheelScale : wheelIncrement_;
  const float before = value_;
  value_ += distance * step;
  bounceValue();
  // The edit is opened only after a real change, so a notch at the end of the range produces no
  // empty edit.
  if (value_ != before) {
    beginEdit();
    redraw();
    reportValue();
    endEdit();
  }
  return true;
}

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                     CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background), strip_{std::max(1, subPixmaps), heightOfOneImage} {
  backOffset_ = offset;
}

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag,
                     CBitmap* background, const CPoint& offset)
    : CAnimKnob(size, listener, tag, framesIn(background, size.getHeight()), size.getHeight(),
                background, offset) {}

void CAnimKnob::draw(CDrawContext* context) {
  // Rounding down keeps the last frame for the full value: with 64 frames, 0.99 gives 62.37 and
  // shows frame 62, and only 1 reaches frame 63.
  drawStripFrame(context, background_, size_, backOffset_, strip_.frameHeight,
                 gui::flooredFrame(normalisedValue(), strip_.frames));
  setDirty(false);
}

// --- indicator ---

CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag,
                           int32_t subPixmaps, CCoord heightOfOneImage, CBitmap* background,
                           const CPoint& offset)
    : CControl(size, listener, tag, background), strip_{std::max(1, subPixmaps), heightOfOneImage} {
  backOffset_ = offset;
}

void CMovieBitmap::setValue(float value) {
  value_ = value;
  bounceValue();
}

void CMovieBitmap::draw(CDrawContext* context) {
  const float normalised = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f;
  // Picks the nearest frame, unlike the knob strip: with 4 frames, 0.5 gives 1.5 and shows frame
  // 2, where rounding down would show 1.
  drawStripFrame(context, background_, size_, backOffset_, strip_.frameHeight,
                 gui::roundedFrame(normalised, strip_.frames));
  setDirty(false);
}

// --- two-state button ---

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, int32_t tag,
                           CBitmap* background, int32_t style)
    : CControl(size, listener, tag, background), style_(style) {}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  beginEdit();
  // Any value other than the exact maximum counts as off, so one lying between the limits goes to
  // the maximum at the first click.
  value_ = value_ == max_ ? min_ : max_;
  redraw();
  reportValue();
  endEdit();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COnOffButton::draw(CDrawContext* context) {
  if (background_) {
    // The height is rounded down to keep whole pixels: a bitmap 41 high gives two frames of 20.
    const CCoord frameHeight = std::floor(background_->getHeight() / 2);
    background_->drawFrame(context, size_, CPoint(0, 0), frameHeight, value_ == max_ ? 1 : 0);
  }
  setDirty(false);
}

// --- kick button ---

CKickButton::CKickButton(const CRect& size, CControlListener* listener, int32_t tag,
                         CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), heightOfOneImage_(heightOfOneImage) {
  backOffset_ = offset;
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  pressed_ = true;
  beginEdit();
  return onMouseMoved(where, buttons);
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  // Tracks the pointer without reporting; redraw runs only when the pointer crosses the edge of
  // the rectangle. Listeners hear nothing until the release.
  const float value = size_.pointInside(where) ? max_ : min_;
  if (value != value_) {
    value_ = value;
    redraw();
  }
  return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint&, int32_t) {
  if (!pressed_) return kMouseEventNotHandled;
  pressed_ = false;
  // The maximum has to be reported before value_ is reset. A release outside finds value_ already
  // at the minimum, so only the second report goes out.
  if (value_ == max_) reportValue();
  value_ = min_;
  redraw();
  reportValue();
  endEdit();
  return kMouseEventHandled;
}

void CKickButton::draw(CDrawContext* context) {
  drawStripFrame(context, background_, size_, backOffset_, heightOfOneImage_,
                 value_ == max_ ? 1 : 0);
  setDirty(false);
}

// --- switches ---

CSwitchBase::CSwitchBase(const CRect& size, CControlListener* listener, int32_t tag,
                         int32_t subPixmaps, CCoord heightOfOneImage, int32_t iMaxPositions,
                         CBitmap* background, const CPoint& offset, bool horizontal)
    : CControl(size, listener, tag, background),
      strip_{std::max(1, subPixmaps), heightOfOneImage},
      maxPositions_(iMaxPositions),
      horizontal_(horizontal) {
  backOffset_ = offset;
}

int CSwitchBase::positionAt(const CPoint& where) const {
  if (horizontal_) {
    // Columns as wide as the bitmap divided by the frames.
    const CCoord width = background_ ? background_->getWidth() : size_.getWidth();
    // A bitmap 120 wide with 4 frames has columns of 30, so x = 70 from the left edge is position
    // 2. Points beyond the last column, as in a control wider than its bitmap, are clamped to
    // position 3.
    const CCoord column = width / strip_.frames;
    if (column <= 0) return 0;
    return std::clamp(int(std::floor((where.x - size_.left) / column)), 0, strip_.frames - 1);
  }
  return gui::bandIndex(where.y - size_.top, size_.getHeight(), strip_.frames);
}

CMouseEventResult CSwitchBase::onMouseDown(CPoint& where, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  // Opened before the default check because both paths need it: the Ctrl+click path closes it
  // below, a drag leaves that to onMouseUp.
  beginEdit();
  if (checkDefaultValue(buttons)) {
    const float before = value_;
    value_ = default_;
    if (value_ != before) {
      redraw();
      reportValue();
    }
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }
  dragging_ = true;
  return onMouseMoved(where, buttons);
}

CMouseEventResult CSwitchBase::onMouseMoved(CPoint& where, int32_t buttons) {
  if (!dragging_ || !(buttons & kLButton)) return kMouseEventNotHandled;
  const float before = value_;
  // Spreads the positions evenly from 0 to 1: with 4 frames, position 2 becomes 0.667. A single
  // frame would divide by zero, hence the fixed 0.
  value_ = strip_.frames > 1 ? float(positionAt(where)) / float(strip_.frames - 1) : 0.0f;
  bounceValue();
  if (value_ != before) {
    redraw();
    reportValue();
  }
  return kMouseEventHandled;
}

CMouseEventResult CSwitchBase::onMouseUp(CPoint&, int32_t) {
  if (!dragging_) return kMouseEventNotHandled;
  dragging_ = false;
  endEdit();
  return kMouseEventHandled;
}

void CSwitchBase::draw(CDrawContext* context) {
  const float normalised = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f;
  // Rounding recovers the position from the stored fraction: in a range of 0 to 1, 0.667 × 3 shows
  // frame 2 even if the product lands slightly below it.
  drawStripFrame(context, background_, size_, backOffset_, strip_.frameHeight,
                 gui::roundedFrame(normalised, strip_.frames));
  setDirty(false);
}

// --- rocker ---

CRockerSwitch::CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag,
                             CCoord heightOfOneImage, CBitmap* background, const CPoint& offset,
                             int32_t style)
    : CControl(size, listener, tag, background),
      heightOfOneImage_(heightOfOneImage),
      style_(style) {
  backOffset_ = offset;
  // The limits match what sideOf returns, with 0 as the resting value that release and timer go
  // back to.
  min_ = -1;
  max_ = 1;
  value_ = 0;
  default_ = 0;
}

// A point exactly on the centre line belongs to the right or lower half. kVertical wins if both
// style bits are set.
float CRockerSwitch::sideOf(const CPoint& where) const {
  const CPoint centre = size_.getCenter();
  if (style_ & kVertical) return where.y < centre.y ? -1.0f : 1.0f;
  return where.x < centre.x ? -1.0f : 1.0f;
}

// Press, drag, release, wheel and timer all set the value through here, so repeating the current
// state causes no second report.
void CRockerSwitch::changeTo(float value) {
  if (value == value_) return;
  value_ = value;
  redraw();
  reportValue();
}

CMouseEventResult CRockerSwitch::onMouseDown(CPoint& where, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  // Drops a return to 0 still pending from the wheel; the dragging_ test in onTimer covers one
  // that fires during the press anyway.
  if (frame_) frame_->cancelTimer(this);
  dragging_ = true;
  beginEdit();
  changeTo(sideOf(where));
  return kMouseEventHandled;
}

CMouseEventResult CRockerSwitch::onMouseMoved(CPoint& where, int32_t buttons) {
  if (!dragging_ || !(buttons & kLButton)) return kMouseEventNotHandled;
  // Leaving the rectangle returns the rocker to 0 but keeps the drag going, so coming back presses
  // the half then under the pointer.
  changeTo(size_.pointInside(where) ? sideOf(where) : 0.0f);
  return kMouseEventHandled;
}

CMouseEventResult CRockerSwitch::onMouseUp(CPoint&, int32_t) {
  if (!dragging_) return kMouseEventNotHandled;
  dragging_ = false;
  changeTo(0.0f);
  endEdit();
  return kMouseEventHandled;
}

bool CRockerSwitch::onWheel(const CPoint&, float distance, int32_t) {
  // During a drag the pointer decides the value, so a notch is swallowed and starts no timer.
  if (distance == 0 || dragging_) return true;
  changeTo(distance > 0 ? -1.0f : 1.0f);
  if (frame_) frame_->scheduleTimer(this, frame_->getTicks() + kReturnMilliseconds);
  return true;
}

void CRockerSwitch::onTimer() {
  if (!dragging_) changeTo(0.0f);
}

void CRockerSwitch::draw(CDrawContext* context) {
  const int image = value_ < 0 ? 0 : value_ > 0 ? 2 : 1;
  drawStripFrame(context, background_, size_, backOffset_, heightOfOneImage_, image);
  setDirty(false);
}

// --- splash screen ---

CSplashScreenView::CSplashScreenView(CSplashScreen* owner, const CRect& area, CBitmap* bitmap,
                                     const CPoint& offset)
    : CView(area), owner_(owner), offset_(offset) {
  setBackground(bitmap);
}

void CSplashScreenView::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_, offset_);
  setDirty(false);
}

CMouseEventResult CSplashScreenView::onMouseDown(CPoint&, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  // The frame pointer is copied first, so closing the modal view does not depend on frame_ staying
  // unchanged through unSplash. forget comes last because it may destroy this view, after which no
  // member may be touched.
  CFrame* frame = frame_;
  if (owner_) owner_->unSplash();
  if (frame) frame->setModalView(nullptr);
  forget();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CSplashScreen::CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag,
                             CBitmap* background, const CRect& toDisplay, const CPoint& offset)
    : CControl(size, listener, tag, background), toDisplay_(toDisplay), displayOffset_(offset) {}

CMouseEventResult CSplashScreen::onMouseDown(CPoint&, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  value_ = value_ != 0 ? 0.0f : 1.0f;
  if (value_ != 0 && frame_) {
    CView* view = new CSplashScreenView(this, toDisplay_, background_, displayOffset_);
    // If the frame refuses the view, the reference made by new is released here and the value goes
    // back to 0, so the report below does not claim an open splash screen. On success the view
    // gives up that reference itself when it is clicked.
    if (!frame_->setModalView(view)) {
      view->forget();
      value_ = 0;
    }
  }
  redraw();
  reportValue();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CSplashScreen::draw(CDrawContext*) {
  setDirty(false);
}

// The whole frame is marked because the picture may have covered an area well outside this
// control. The return to 0 is redrawn but not reported here.
void CSplashScreen::unSplash() {
  value_ = 0;
  redraw();
  if (frame_) frame_->setDirty();
}

// --- text display ---

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, 0, background), style_(style) {}

std::string CParamDisplay::getText() const {
  if (convert_) return convert_(value_);
  char text[32];
  // Two decimals, so 0.5 becomes "0.50". snprintf cuts very large values to the 31 characters that
  // fit, still terminated.
  std::snprintf(text, sizeof text, "%2.2f", double(value_));
  return text;
}

void CParamDisplay::drawBackground(CDrawContext* context) const {
  // A bitmap takes precedence, so transparent_ matters only without one.
  if (background_) {
    background_->draw(context, size_, backOffset_);
  } else if (!transparent_) {
    context->setFillColor(backColour_);
    context->fillRect(size_);
  }
}

bool CParamDisplay::drawBox(CDrawContext* context) {
  // Cleared before the early returns, so a display that draws nothing does not stay dirty. The
  // background then goes before the outline, which the fill would otherwise cover.
  setDirty(false);
  if (!context || (style_ & kNoDrawStyle)) return false;
  drawBackground(context);
  if (!(style_ & kNoFrame)) {
    context->setFrameColor(frameColour_);
    context->drawRect(size_);
  }
  if (style_ & kNoTextStyle) return false;
  context->setFont(font_);
  context->setFontColor(fontColour_);
  return true;
}

void CParamDisplay::draw(CDrawContext* context) {
  if (drawBox(context)) context->drawString(displayText(), size_, align_);
}
