/*
 * Shows and removes the about picture as a modal view over the window. A left click on CAbout
 * creates the view and hands it to the frame, which then sends it the mouse; a left click on the
 * view tells its owner, detaches it and releases it.
 */
#include "editor/about.h"

namespace {
constexpr CFontDesc kVersionFont{"Arial", 11};
}

CAbout::CAbout(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
               const CRect& toDisplay, const CPoint& offset, const CPoint& versionPosition)
    : CSplashScreen(size, listener, tag, background, toDisplay, offset),
      versionPosition_(versionPosition) {}

CMouseEventResult CAbout::onMouseDown(CPoint&, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  value_ = value_ == 0 ? 1.0f : 0.0f;
  if (value_ == 0) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  auto* view = new CSplashScreenMyView(toDisplay_, this, background_, versionPosition_);
  // Without a frame, or when the frame takes no modal view, the new view is released and the value
  // returns to 0, so the next click tries again.
  if (!frame_ || !frame_->setModalView(view)) {
    view->forget();
    value_ = 0;
  }
  redraw();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CSplashScreenMyView::CSplashScreenMyView(const CRect& size, CAbout* owner, CBitmap* background,
                                         const CPoint& versionPosition)
    : CControl(size, nullptr, 0, background), owner_(owner), versionPosition_(versionPosition) {}

void CSplashScreenMyView::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_, CPoint(0, 0));
  context->setFontColor(kWhiteCColor);
  context->setFont(kVersionFont);
  // With the view at 0, 0 and the version position 740, 70, the text box spans 740 to 840 across
  // and 70 to 85 down.
  const CRect text(size_.left + versionPosition_.x, size_.top + versionPosition_.y,
                   size_.left + versionPosition_.x + kVersionWidth,
                   size_.top + versionPosition_.y + kVersionHeight);
  context->drawString(kVersionText, text, kLeftText);
  setDirty(false);
}

// The frame takes the view off without releasing it; the view then releases
// itself, its last reference.
CMouseEventResult CSplashScreenMyView::onMouseDown(CPoint&, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  if (owner_) owner_->unSplash();
  // Read before the view is taken off, so the steps below do not depend on the member.
  CFrame* frame = frame_;
  if (frame) {
    frame->setDirty();
    frame->setModalView(nullptr);
  }
  // No member may be touched after this call.
  forget();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}
