/*
 * Supplies the default behaviour of views and the bookkeeping of controls. A change of size or
 * visibility goes to the frame as a rectangle to draw again, while a new background marks the view
 * dirty until draw clears the mark. The mouse, wheel and key handlers here decline their events,
 * so a derived class overrides those it uses.
 */
#include "platform/gui/cview.h"

#include "platform/gui/cframe.h"

CView::CView(const CRect& size) : size_(size) {}

// The copy starts outside any frame with one reference of its own. It shares the bitmap, so it
// takes a reference to match the destructor's forget.
CView::CView(const CView& other)
    : size_(other.size_),
      background_(other.background_),
      dirty_(true),
      visible_(other.visible_),
      mouseEnabled_(other.mouseEnabled_) {
  if (background_) background_->remember();
}

CView::~CView() {
  if (background_) background_->forget();
}

void CView::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_);
  setDirty(false);
}

CMouseEventResult CView::onMouseDown(CPoint&, int32_t) {
  return kMouseEventNotHandled;
}
CMouseEventResult CView::onMouseUp(CPoint&, int32_t) {
  return kMouseEventNotHandled;
}
CMouseEventResult CView::onMouseMoved(CPoint&, int32_t) {
  return kMouseEventNotHandled;
}
CMouseEventResult CView::onMouseEntered(CPoint&, int32_t) {
  return kMouseEventNotHandled;
}
CMouseEventResult CView::onMouseExited(CPoint&, int32_t) {
  return kMouseEventNotHandled;
}
bool CView::onWheel(const CPoint&, float, int32_t) {
  return false;
}
bool CView::onKeyDown(const CKeyCode&) {
  return false;
}
bool CView::onKeyUp(const CKeyCode&) {
  return false;
}

void CView::invalid() {
  if (frame_) frame_->invalidRect(size_);
}

void CView::setViewSize(const CRect& size) {
  invalid();
  size_ = size;
  invalid();
}

void CView::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  invalid();
}

void CView::removed(CFrame*) {
  frame_ = nullptr;
}

void CView::setBackground(CBitmap* background) {
  // The new bitmap is held before the old one is released, so setting the same bitmap again can't
  // drop its last reference.
  if (background) background->remember();
  if (background_) background_->forget();
  background_ = background;
  setDirty();
}

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size), listener_(listener), tag_(tag) {
  setBackground(background);
}

void CControl::bounceValue() {
  if (value_ > max_) value_ = max_;
  if (value_ < min_) value_ = min_;
}

void CControl::beginEdit() {
  ++editing_;
  if (listener_) listener_->controlBeginEdit(this);
  if (frame_) frame_->beginEdit(tag_);
}

// Mirrors beginEdit in reverse order, frame before listener; an unmatched call leaves the count at
// zero.
void CControl::endEdit() {
  if (editing_ > 0) --editing_;
  if (frame_) frame_->endEdit(tag_);
  if (listener_) listener_->controlEndEdit(this);
}

void CControl::setDirty(bool dirty) {
  CView::setDirty(dirty);
  // Clearing the mark records the value as drawn; otherwise isDirty would stay true after a value
  // change.
  if (!dirty) oldValue_ = value_;
}

bool CControl::isDirty() const {
  return oldValue_ != value_ || CView::isDirty();
}

bool CControl::checkDefaultValue(int32_t buttons) {
  return buttons == (kLButton | kControl);
}

void CControl::reportValue() {
  if (listener_) listener_->valueChanged(this);
}
