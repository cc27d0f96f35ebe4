/*
 * Runs a window's view tree over one pixel buffer, with idle as the heartbeat: it polls window
 * events, lets views and timers act, gathers what became dirty, redraws those rectangles and puts
 * them to the window. Input arrives in device pixels and is mapped to window units before routing;
 * dirty and exposed rectangles stay in device pixels. Views are held as raw pointers in several
 * members, and callbacks may remove views, so members are updated before a view is called and
 * checked again afterwards. A removed view must pass through forgetPointersTo before its reference
 * is released.
 */
#include "platform/gui/cframe.h"

#include <algorithm>
#include <utility>

namespace {

// Beyond this many separate rectangles one bounding rectangle is cheaper.
constexpr std::size_t kMaxDirtyRects = 16;

// Shared edges count, so columns 0 to 10 and 10 to 20 touch and get merged, although overlaps says
// no for the same pair.
bool touches(const gui::PixelRect& a, const gui::PixelRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

gui::PixelRect united(const gui::PixelRect& a, const gui::PixelRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Adds a rectangle to a region, merging it with every rectangle it touches.
void addToRegion(std::vector<gui::PixelRect>& region, gui::PixelRect rect) {
  // Empty rectangles stop here; otherwise they could touch a neighbour and stretch the union for
  // nothing.
  if (rect.empty()) return;
  for (std::size_t i = 0; i < region.size();) {
    if (touches(region[i], rect)) {
      rect = united(region[i], rect);
      region.erase(region.begin() + std::ptrdiff_t(i));
      // The grown rectangle may now touch one already passed, so the scan restarts. With
      // {0,0,10,10} and {5,20,25,30} in the region, adding {20,5,30,25} misses the first, joins
      // the second to {5,5,30,30}, and then takes in the first, giving {0,0,30,30}. No two
      // rectangles left in the region touch.
      i = 0;
    } else {
      ++i;
    }
  }
  region.push_back(rect);
  // The seventeenth separate rectangle collapses the region into one bounding box.
  if (region.size() > kMaxDirtyRects) {
    gui::PixelRect all = region.front();
    for (const gui::PixelRect& r : region) all = united(all, r);
    region.assign(1, all);
  }
}

bool overlaps(const gui::PixelRect& a, const gui::PixelRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

const CPoint kPointerOutside{-1, -1};
// Cleared from the button mask for hover calls; its other bits pass through.
constexpr int32_t kAllButtons = kLButton | kMButton | kRButton;

}  // namespace

CFrame::CFrame(const CRect& size, CFrameEditor* editor, std::unique_ptr<gui::NativeWindow> window,
               void* parentWindow, gui::Density density)
    : CView(size),
      editor_(editor),
      density_(density),
      window_(std::move(window)),
      parentWindow_(parentWindow) {
  frame_ = this;
  // The buffer starts at the origin whatever the position in size; only width and height count.
  const gui::PixelRect device =
      gui::devicePixelsOf(CRect(0, 0, size.getWidth(), size.getHeight()), density_);
  pixels_ = gui::Image(device.width(), device.height());
  // Later code tests window_ alone, so a window that failed to open is dropped here and the frame
  // carries on without one.
  if (window_ && !window_->open(parentWindow, pixels_.width, pixels_.height)) window_.reset();
  if (window_) {
    // The handler captures this, so the window must stop calling it before the frame dies; the
    // frame owns the window and closes it in close or the destructor.
    window_->setIdleHandler([this] {
      if (editor_) {
        editor_->idleFromWindow(*this);
      } else {
        idle();
      }
    });
  }
}

void CFrameEditor::idleFromWindow(CFrame& frame) {
  frame.idle();
}

void CFrameEditor::backgroundPressed(CFrame&, const CPoint&, int32_t) {}

void CFrameEditor::windowScaleChanged(CFrame&, double) {}

bool CFrame::changeDensity(gui::Density density) {
  if (density == density_) return true;
  const gui::PixelRect device =
      gui::devicePixelsOf(CRect(0, 0, size_.getWidth(), size_.getHeight()), density);
  // The window is asked first, while nothing has changed yet, so a refusal leaves density, pixels
  // and regions intact.
  if (window_ && !window_->resize(device.width(), device.height())) return false;
  density_ = density;
  pixels_ = gui::Image(device.width(), device.height());
  // The old rectangles are in the former density's pixels and mean nothing now. setDirty has to
  // follow the new density and buffer, because invalidRect maps with one and clamps to the other.
  dirtyRegion_.clear();
  exposed_.clear();
  setDirty();
  return true;
}

// At a scale of 1.5 the point (10, 20) becomes (15, 30); fromDevice divides it back. Nothing is
// rounded to whole pixels.
CPoint CFrame::toDevice(const CPoint& where) const {
  const double s = gui::scaleOf(density_);
  return CPoint(where.x * s, where.y * s);
}

CPoint CFrame::fromDevice(const CPoint& where) const {
  const double s = gui::scaleOf(density_);
  return CPoint(where.x / s, where.y / s);
}

CFrame::~CFrame() {
  removeAll(true);
  if (window_) window_->close();
}

void CFrame::close() {
  // The drag must end before the views go: removeAll clears mouseDown_, and the dragged view would
  // then never get its release.
  endDrag();
  removeAll(true);
  if (window_) {
    window_->close();
    window_.reset();
  }
  parentWindow_ = nullptr;
  // Comes last, since the frame may be deleted by it.
  forget();
}

void CFrame::endDrag() {
  if (CView* dragged = mouseDown_) {
    // Cleared before the call, so code run by the release finds no drag in progress.
    mouseDown_ = nullptr;
    CPoint where = mouse_;
    dragged->onMouseUp(where, 0);
  }
}

bool CFrame::addView(CView* view) {
  // On false the frame has not taken the reference; it stays with the caller.
  if (!view || containsView(view)) return false;
  views_.push_back(view);
  view->attached(this);
  view->setDirty();
  invalidRect(view->getViewSize());
  return true;
}

bool CFrame::removeView(CView* view, bool withForget) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return false;
  views_.erase(it);
  // The view is out of the list and of every stored pointer before removed runs, so that callback
  // cannot lead the frame back to it. Its size is read before forget, which may delete it.
  forgetPointersTo(view);
  invalidRect(view->getViewSize());
  view->removed(this);
  if (withForget) view->forget();
  return true;
}

void CFrame::removeAll(bool withForget) {
  // The list moves to a local first: callbacks from removed see an empty frame and cannot disturb
  // this loop.
  std::vector<CView*> views = std::move(views_);
  views_.clear();
  timers_.clear();
  for (CView* view : views) {
    forgetPointersTo(view);
    view->removed(this);
    if (withForget) view->forget();
  }
  invalidRect(size_);
}

bool CFrame::containsView(const CView* view) const {
  return std::find(views_.begin(), views_.end(), view) != views_.end();
}

CView* CFrame::getView(int32_t index) const {
  return index >= 0 && index < getNbViews() ? views_[std::size_t(index)] : nullptr;
}

// Clears each member that may still point at a view being removed, including its timer and idle
// entry. A new member that stores a view pointer needs a line here, or it could dangle after
// removal.
void CFrame::forgetPointersTo(CView* view) {
  if (modal_ == view) modal_ = nullptr;
  if (focus_ == view) focus_ = nullptr;
  if (mouseDown_ == view) mouseDown_ = nullptr;
  if (mouseOver_ == view) mouseOver_ = nullptr;
  if (dispatching_ == view) dispatching_ = nullptr;
  cancelTimer(view);
  setWantsIdle(view, false);
}

bool CFrame::setModalView(CView* view) {
  if (!view) {
    if (CView* old = modal_) {
      // With no modal view set, clearing still succeeds.
      modal_ = nullptr;
      removeView(old, false);
    }
    return true;
  }
  if (modal_) return false;
  // Fails for a view already in the frame, so a modal view must not have been added beforehand.
  if (!addView(view)) return false;
  modal_ = view;
  // The modal view now takes the mouse, so the view hovered until now is told the pointer left; it
  // would get no such call later.
  if (mouseOver_ && mouseOver_ != view) {
    CView* old = mouseOver_;
    mouseOver_ = nullptr;
    CPoint where = mouse_;
    old->onMouseExited(where, 0);
  }
  return true;
}

void CFrame::invalidRect(const CRect& rect) {
  CRect area = rect;
  area.bound(size_);
  gui::PixelRect pixels = gui::deviceCover(area, density_);
  // Clamped again in device pixels, so mapping to the density cannot push the rectangle beyond the
  // buffer.
  pixels.left = std::max(pixels.left, 0);
  pixels.top = std::max(pixels.top, 0);
  pixels.right = std::min(pixels.right, pixels_.width);
  pixels.bottom = std::min(pixels.bottom, pixels_.height);
  addToRegion(dirtyRegion_, pixels);
}

// Clearing resets just the base flag; rectangles already in dirtyRegion_ stay, and isDirty remains
// true until they are drawn.
void CFrame::setDirty(bool dirty) {
  CView::setDirty(dirty);
  if (dirty) invalidRect(size_);
}

void CFrame::idle() {
  // A modal loop run from an event (a file dialog) dispatches the host's
  // timers and the window's: the idle already running finishes first.
  if (idling_) return;
  idling_ = true;
  // Drawing comes after events, idle views and timers, so changes they make show in this same
  // idle.
  dispatchWindowEvents();
  runIdleViews();
  runDueTimers();
  collectDirtyViews();
  redrawDirtyRegion();
  idling_ = false;
}

void CFrame::dispatchWindowEvents() {
  if (!window_) return;
  events_.clear();
  window_->pollEvents(events_);
  // The loop runs over a member that is refilled on each poll; the idling_ guard keeps a nested
  // idle from clearing it midway.
  for (const gui::Event& event : events_) handleEvent(event);
}

// The window's events come in device pixels; views take the window's units.
gui::Event CFrame::inWindowUnits(const gui::Event& event) const {
  gui::Event mapped = event;
  mapped.where = fromDevice(event.where);
  return mapped;
}

void CFrame::handleEvent(const gui::Event& deviceEvent) {
  const gui::Event event = inWindowUnits(deviceEvent);
  CPoint where = event.where;
  switch (event.type) {
    case gui::EventType::mouseDown:
      onMouseDown(where, event.buttons);
      break;
    case gui::EventType::mouseUp:
      onMouseUp(where, event.buttons);
      break;
    case gui::EventType::mouseMoved:
    // Entering counts as a move, since updateMouseOver works out the hovered view from the
    // position.
    case gui::EventType::mouseEntered:
      onMouseMoved(where, event.buttons);
      break;
    case gui::EventType::mouseExited:
      onMouseExited(where, event.buttons);
      break;
    case gui::EventType::wheel:
      // Recorded here because onWheel, unlike the other mouse handlers, does not store the
      // position.
      mouse_ = where;
      onWheel(where, event.wheelDistance, event.buttons);
      break;
    case gui::EventType::keyDown:
      onKeyDown(event.key);
      break;
    case gui::EventType::keyUp:
      onKeyUp(event.key);
      break;
    case gui::EventType::expose: {
      // Taken from the unmapped event, as exposed_ holds device pixels. The buffer still has the
      // picture, so this area is put again without being redrawn.
      CRect area = deviceEvent.area;
      addToRegion(exposed_, gui::toPixels(area.bound(CRect(0, 0, pixels_.width, pixels_.height))));
      break;
    }
    case gui::EventType::keyboardFocusLost:
      // Like a press elsewhere: the field being edited lets go.
      takeFocusFrom(nullptr);
      break;
    case gui::EventType::scaleChanged:
      if (editor_) editor_->windowScaleChanged(*this, event.scale);
      break;
  }
}

void CFrame::runDueTimers() {
  if (timers_.empty()) return;
  const uint32_t now = getTicks();
  for (std::size_t i = 0; i < timers_.size();) {
    // The signed difference survives the clock's 32-bit wrap: with due at 5 and now at 0xFFFFFFF0
    // it is -21, not yet due; at 10 it is 5, and the timer fires. Due times must lie less than
    // 2^31 ticks ahead.
    if (int32_t(now - timers_[i].due) >= 0) {
      CView* view = timers_[i].view;
      // Erased before the call, so onTimer can schedule its view anew without that request being
      // lost.
      timers_.erase(timers_.begin() + std::ptrdiff_t(i));
      view->onTimer();
      i = 0;  // the timer may have changed the list
    } else {
      ++i;
    }
  }
}

// Adding twice keeps one entry, and dropping an absent view does nothing.
void CFrame::setWantsIdle(CView* view, bool wanted) {
  auto it = std::find(idleViews_.begin(), idleViews_.end(), view);
  if (wanted && view && it == idleViews_.end()) idleViews_.push_back(view);
  if (!wanted && it != idleViews_.end()) idleViews_.erase(it);
}

void CFrame::runIdleViews() {
  // A copy: a view may stop wanting idle, or be removed, inside its call.
  const std::vector<CView*> views = idleViews_;
  for (CView* view : views) {
    // The copied pointer is merely compared until found in the live list, so a view removed by an
    // earlier callback is never called.
    if (std::find(idleViews_.begin(), idleViews_.end(), view) != idleViews_.end()) view->onIdle();
  }
}

void CFrame::collectDirtyViews() {
  if (CView::isDirty()) invalidRect(size_);
  for (CView* view : views_) {
    if (!view->isDirty()) continue;
    if (view->isVisible()) {
      invalidRect(view->getViewSize());
    } else {
      // A hidden view has nothing to draw, so its mark is dropped; showing it later needs a fresh
      // one.
      view->setDirty(false);
    }
  }
}

void CFrame::drawRegion(CDrawContext& context, const gui::PixelRect& area) {
  context.setDeviceClip(area);
  if (background_) {
    background_->draw(&context, size_);
  } else {
    context.setFillColor(kBlackCColor);
    context.fillRect(context.getClipRect());
  }
  // Clean views are drawn too if they overlap the area, because the background has just painted
  // over them. List order keeps later views on top, and the clip protects pixels outside the area.
  for (CView* view : views_) {
    if (view->isVisible() && overlaps(gui::deviceCover(view->getViewSize(), density_), area))
      view->draw(&context);
  }
  context.resetClipRect();
}

void CFrame::redrawDirtyRegion() {
  if (dirtyRegion_.empty() && exposed_.empty()) return;
  CDrawContext context(pixels_, density_);
  for (const gui::PixelRect& rect : dirtyRegion_) drawRegion(context, rect);
  for (CView* view : views_) {
    if (view->isDirty()) view->setDirty(false);
  }
  CView::setDirty(false);
  // Merging redrawn and exposed rectangles keeps shared pixels from being sent twice.
  toPut_ = dirtyRegion_;
  for (const gui::PixelRect& rect : exposed_) addToRegion(toPut_, rect);
  dirtyRegion_.clear();
  exposed_.clear();
  if (window_) window_->put(pixels_, toPut_);
}

void CFrame::draw(CDrawContext* context) {
  if (context) drawRegion(*context, context->devicePixels(size_));
}

void CFrame::drawAll() {
  setDirty();
  collectDirtyViews();
  CDrawContext context(pixels_, density_);
  // Covers the whole buffer in one pass instead of going rectangle by rectangle; the window is not
  // touched here.
  drawRegion(context, gui::PixelRect{0, 0, pixels_.width, pixels_.height});
  for (CView* view : views_) view->setDirty(false);
  CView::setDirty(false);
  dirtyRegion_.clear();
}

CView* CFrame::topmostViewAt(const CPoint& where) const {
  // Searched from the end, where the top views are. A view with the mouse disabled lets the search
  // go on to those beneath.
  for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
    CView* view = *it;
    if (view->isVisible() && view->getMouseEnabled() && view->getViewSize().pointInside(where)) {
      return view;
    }
  }
  return nullptr;
}

CView* CFrame::getViewAt(const CPoint& where) const {
  if (!size_.pointInside(where)) return nullptr;
  // Outside the modal view nothing is found, so the views behind it do not light up as hovered.
  if (modal_) return modal_->getViewSize().pointInside(where) ? modal_ : nullptr;
  return topmostViewAt(where);
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, int32_t buttons) {
  mouse_ = where;
  // Another button pressed during a drag belongs to that drag: a second
  // press must not start a second edit that never ends.
  if (mouseDown_) return kMouseEventHandled;
  // Unlike getViewAt, a modal view gets the press even outside its rectangle.
  CView* target = modal_ ? modal_ : topmostViewAt(where);
  takeFocusFrom(target);
  if (!target) {
    if (editor_ && size_.pointInside(where)) editor_->backgroundPressed(*this, where, buttons);
    return kMouseEventNotHandled;
  }
  dispatching_ = target;
  const CMouseEventResult result = target->onMouseDown(where, buttons);
  // A view that removed itself while handling the press gets nothing more.
  if (dispatching_ == target && result == kMouseEventHandled) mouseDown_ = target;
  dispatching_ = nullptr;
  return result;
}

void CFrame::takeFocusFrom(const CView* pressed) {
  if (!focus_ || focus_ == pressed) return;
  CView* old = focus_;
  // Cleared first, so a focus set inside focusLost is not overwritten.
  focus_ = nullptr;
  old->focusLost();
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, int32_t buttons) {
  mouse_ = where;
  CView* target = mouseDown_;
  // Has to be cleared before updateMouseOver, which does nothing during a drag; hover then catches
  // up with where the pointer was released.
  mouseDown_ = nullptr;
  CMouseEventResult result = kMouseEventNotHandled;
  if (target) result = target->onMouseUp(where, buttons);
  updateMouseOver(where, buttons & ~kAllButtons);
  return result;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, int32_t buttons) {
  mouse_ = where;
  // A drag's view gets its moves wherever the pointer is, with the real buttons, and hover stays
  // frozen.
  if (mouseDown_) return mouseDown_->onMouseMoved(where, buttons);
  // Buttons held for a press nobody took belong to no view: a hovered view
  // sees a plain move, so none acts as if pressed.
  const int32_t hovering = buttons & ~kAllButtons;
  updateMouseOver(where, hovering);
  if (mouseOver_) return mouseOver_->onMouseMoved(where, hovering);
  return kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseExited(CPoint& where, int32_t buttons) {
  mouse_ = kPointerOutside;
  if (mouseDown_) return kMouseEventHandled;  // a drag goes on outside the window
  if (CView* old = mouseOver_) {
    mouseOver_ = nullptr;
    old->onMouseExited(where, buttons);
  }
  return kMouseEventHandled;
}

void CFrame::updateMouseOver(CPoint& where, int32_t buttons) {
  if (mouseDown_) return;
  CView* now = getViewAt(where);
  if (now == mouseOver_) return;
  CView* old = mouseOver_;
  mouseOver_ = now;
  if (old) old->onMouseExited(where, buttons);
  // The old view's exit call may have removed the new one or changed the hover, so it is compared
  // again before being entered.
  if (now && mouseOver_ == now) now->onMouseEntered(where, buttons);
}

bool CFrame::onWheel(const CPoint& where, float distance, int32_t buttons) {
  if (modal_) return modal_->onWheel(where, distance, buttons);
  // Unlike a press, the wheel is offered downwards through the views under the pointer until one
  // takes it.
  for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
    CView* view = *it;
    if (view->isVisible() && view->getMouseEnabled() && view->getViewSize().pointInside(where) &&
        view->onWheel(where, distance, buttons)) {
      return true;
    }
  }
  return false;
}

bool CFrame::onKeyDown(const CKeyCode& key) {
  // A key the focused view declines goes on to the modal view; other views are not asked.
  if (focus_ && focus_->onKeyDown(key)) return true;
  return modal_ && modal_->onKeyDown(key);
}

bool CFrame::onKeyUp(const CKeyCode& key) {
  if (focus_ && focus_->onKeyUp(key)) return true;
  return modal_ && modal_->onKeyUp(key);
}

void CFrame::beginEdit(int32_t index) {
  if (editor_) editor_->beginEdit(index);
}

void CFrame::endEdit(int32_t index) {
  if (editor_) editor_->endEdit(index);
}

uint32_t CFrame::getTicks() const {
  // Without a window the clock stands still, so a timer due at tick 100 stays pending.
  return window_ ? window_->ticks() : 0;
}

void CFrame::scheduleTimer(CView* view, uint32_t dueTicks) {
  // Keeps at most one timer per view. dueTicks is a reading of the getTicks clock, not a delay.
  cancelTimer(view);
  if (view) timers_.push_back({view, dueTicks});
}

void CFrame::cancelTimer(CView* view) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [view](const Timer& timer) { return timer.view == view; }),
                timers_.end());
}
