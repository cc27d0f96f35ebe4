#pragma once

// The root view of a window: holds the views in creation order (later ones on
// top), draws them over its background into its RGBA pixels, routes the mouse
// to the topmost view under the pointer or to the modal view alone, and in
// idle draws again what changed and puts it to the native window.
//
// Views, hit tests and drag distances are in the window's own (100 %)
// coordinates at every density; only the frame's pixels, its native window and
// its events are in device pixels, which it maps on drawing and back on input.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/cview.h"
#include "platform/gui/image.h"
#include "platform/gui/native_window.h"

class CFrame;

// What the frame needs of the editor that owns it.
class CFrameEditor {
 public:
  virtual ~CFrameEditor() = default;
  // The start and end of an edit of the parameter with this index.
  virtual void beginEdit(int32_t index) = 0;
  virtual void endEdit(int32_t index) = 0;
  virtual int32_t getKnobMode() const = 0;
  // The window's own timer asks for an idle because the host's is late; by
  // default the frame alone runs it.
  virtual void idleFromWindow(CFrame& frame);
  // A press that no view took (the window's background, outside every
  // control, and no modal view open).
  virtual void backgroundPressed(CFrame& frame, const CPoint& where, int32_t buttons);
  // The window went to a screen of another scale (1 at 96 dpi).
  virtual void windowScaleChanged(CFrame& frame, double scale);
};

class CFrame : public CView {
 public:
  // A frame in a child window of parent, made by the linked window backend.
  // Without a parent (or when the backend cannot open a window) the frame
  // still draws into its pixels.
  CFrame(const CRect& size, void* parentWindow, CFrameEditor* editor,
         gui::Density density = gui::Density::k100);
  // A frame in the given window (tests: a headless one).
  CFrame(const CRect& size, CFrameEditor* editor, std::unique_ptr<gui::NativeWindow> window,
         void* parentWindow = nullptr, gui::Density density = gui::Density::k100);

  // The density its pixels, its window and its bitmaps are drawn at.
  gui::Density getDensity() const { return density_; }
  // Another density: the window takes its size, the pixels are drawn anew.
  // False, with everything as it was, when the window cannot take the size.
  // The views' bitmaps are the caller's to replace.
  bool changeDensity(gui::Density density);
  // A point of the window in device pixels, and back.
  CPoint toDevice(const CPoint& where) const;
  CPoint fromDevice(const CPoint& where) const;

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CFrame") == 0 || CView::isTypeOf(name);
  }

  // Takes over the caller's reference; the view is drawn above all earlier ones.
  bool addView(CView* view);
  // Removes the view; with withForget its reference is released.
  bool removeView(CView* view, bool withForget = true);
  void removeAll(bool withForget = true);
  bool containsView(const CView* view) const;
  int32_t getNbViews() const { return int32_t(views_.size()); }
  CView* getView(int32_t index) const;

  // A modal view is added on top and alone receives the mouse; clearing it
  // (nullptr) removes it without releasing it. False when one is already set.
  bool setModalView(CView* view);
  CView* getModalView() const { return modal_; }

  // The view that receives keys first (a text field being edited). A press
  // anywhere but on it calls its focusLost, after it stops being the focus.
  void setFocusView(CView* view) { focus_ = view; }
  CView* getFocusView() const { return focus_; }

  void setBackground(CBitmap* background) {
    CView::setBackground(background);
    invalidRect(size_);
  }

  // Marks a region to be drawn again at the next idle; setDirty marks all.
  void invalidRect(const CRect& rect);
  void setDirty(bool dirty = true) override;
  bool isDirty() const override { return !dirtyRegion_.empty() || CView::isDirty(); }
  // In device pixels.
  const std::vector<gui::PixelRect>& getDirtyRegion() const { return dirtyRegion_; }

  // Events from the window, then timers, then the views that changed are drawn
  // again and only their rectangles put to the window.
  void idle();
  // Draws the whole frame into its pixels now (the headless screenshot).
  void draw(CDrawContext* context) override;
  void drawAll();
  const gui::Image& getPixels() const { return pixels_; }

  // Event entry points (the window's events arrive here too).
  void handleEvent(const gui::Event& event);
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseExited(CPoint& where, int32_t buttons) override;
  bool onWheel(const CPoint& where, float distance, int32_t buttons) override;
  bool onKeyDown(const CKeyCode& key) override;
  bool onKeyUp(const CKeyCode& key) override;

  // The pointer's last known position, (-1, -1) once it has left the window.
  void getCurrentMouseLocation(CPoint& where) const { where = mouse_; }
  // The topmost visible view under the point (the modal view while one is set).
  CView* getViewAt(const CPoint& where) const;
  // The view the pointer is over, as last told with mouse-entered.
  CView* getMouseOverView() const { return mouseOver_; }

  // Edits reach the editor, and through it the host.
  CFrameEditor* getEditor() const { return editor_; }
  void beginEdit(int32_t index);
  void endEdit(int32_t index);

  // The window's millisecond clock (0 without a window).
  uint32_t getTicks() const;
  // Calls the view's onTimer once the clock reaches dueTicks (replacing any
  // earlier request of that view).
  void scheduleTimer(CView* view, uint32_t dueTicks);
  void cancelTimer(CView* view);
  // Calls the view's onIdle at every idle, after the window's events, while
  // wanted.
  void setWantsIdle(CView* view, bool wanted);

  void* getSystemWindow() const { return parentWindow_; }
  gui::NativeWindow* getNativeWindow() const { return window_.get(); }

  // Ends a drag in progress (its view gets the release, so its edit ends),
  // removes and releases every view, destroys the window, detaches from the
  // parent and releases the frame itself: the pointer is gone afterwards.
  void close();

 protected:
  ~CFrame() override;

 private:
  struct Timer {
    CView* view;
    uint32_t due;
  };

  void endDrag();
  void dispatchWindowEvents();
  void runDueTimers();
  void runIdleViews();
  void takeFocusFrom(const CView* pressed);
  void collectDirtyViews();
  void redrawDirtyRegion();
  void drawRegion(CDrawContext& context, const gui::PixelRect& area);
  gui::Event inWindowUnits(const gui::Event& event) const;
  void updateMouseOver(CPoint& where, int32_t buttons);
  void forgetPointersTo(CView* view);
  CView* topmostViewAt(const CPoint& where) const;

  CFrameEditor* editor_;
  gui::Density density_;
  std::unique_ptr<gui::NativeWindow> window_;
  void* parentWindow_ = nullptr;
  gui::Image pixels_;
  std::vector<CView*> views_;
  std::vector<gui::PixelRect> dirtyRegion_;
  std::vector<gui::PixelRect> exposed_;
  std::vector<gui::PixelRect> toPut_;
  std::vector<gui::Event> events_;
  std::vector<Timer> timers_;
  std::vector<CView*> idleViews_;
  CView* modal_ = nullptr;
  CView* focus_ = nullptr;
  CView* mouseDown_ = nullptr;  // receives moves and the release of a press
  CView* mouseOver_ = nullptr;
  CView* dispatching_ = nullptr;  // cleared when removed during its own event
  CPoint mouse_{-1, -1};
  bool idling_ = false;
};
