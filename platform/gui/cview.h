#pragma once

// The view hierarchy's two base classes: CView (a rectangle that draws and
// takes mouse, wheel and key events) and CControl (a view with a value that
// it reports to its listener).

#include <cstdint>
#include <cstring>

#include "platform/gui/cbitmap.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/gui_types.h"

class CFrame;
class CControl;

// Views are reference counted like bitmaps: created with one reference,
// which the frame takes over when the view is added.
class CView {
 public:
  explicit CView(const CRect& size);
  CView(const CView& other);
  CView& operator=(const CView&) = delete;

  void remember() { ++references_; }
  void forget() {
    if (--references_ == 0) delete this;
  }
  int32_t getNbReference() const { return references_; }

  // Class name chain: true for this class's name and its bases'.
  virtual bool isTypeOf(const char* name) const { return std::strcmp(name, "CView") == 0; }
  virtual CView* newCopy() const { return new CView(*this); }

  virtual void draw(CDrawContext* context);

  virtual CMouseEventResult onMouseDown(CPoint& where, int32_t buttons);
  virtual CMouseEventResult onMouseUp(CPoint& where, int32_t buttons);
  virtual CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons);
  virtual CMouseEventResult onMouseEntered(CPoint& where, int32_t buttons);
  virtual CMouseEventResult onMouseExited(CPoint& where, int32_t buttons);
  // distance in notches, positive away from the user; true when used.
  virtual bool onWheel(const CPoint& where, float distance, int32_t buttons);
  // True when the key was used.
  virtual bool onKeyDown(const CKeyCode& key);
  virtual bool onKeyUp(const CKeyCode& key);
  // A timer the view asked its frame for has come due.
  virtual void onTimer() {}
  // Every frame idle while the view asked for it (a pop-up it runs).
  virtual void onIdle() {}
  // The view held the keys (the frame's focus view) and a press elsewhere
  // took them away.
  virtual void focusLost() {}

  // A dirty view is drawn again at the frame's next idle.
  virtual void setDirty(bool dirty = true) { dirty_ = dirty; }
  virtual bool isDirty() const { return dirty_; }
  // Asks the frame to draw this view's rectangle again.
  void invalid();

  const CRect& getViewSize() const { return size_; }
  virtual void setViewSize(const CRect& size);
  CCoord getWidth() const { return size_.getWidth(); }
  CCoord getHeight() const { return size_.getHeight(); }

  void setVisible(bool visible);
  bool isVisible() const { return visible_; }
  void setMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
  bool getMouseEnabled() const { return mouseEnabled_; }

  // Called by the frame when the view joins or leaves it.
  virtual void attached(CFrame* frame) { frame_ = frame; }
  virtual void removed(CFrame* frame);
  CFrame* getFrame() const { return frame_; }
  bool isAttached() const { return frame_ != nullptr; }

  void setBackground(CBitmap* background);
  CBitmap* getBackground() const { return background_; }

 protected:
  virtual ~CView();

  CRect size_;
  CFrame* frame_ = nullptr;
  CBitmap* background_ = nullptr;

 private:
  int32_t references_ = 1;
  bool dirty_ = true;
  bool visible_ = true;
  bool mouseEnabled_ = true;
};

class CControlListener {
 public:
  virtual ~CControlListener() = default;
  virtual void valueChanged(CControl* control) = 0;
  virtual void controlBeginEdit(CControl*) {}
  virtual void controlEndEdit(CControl*) {}
};

class CControl : public CView {
 public:
  CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0,
           CBitmap* background = nullptr);
  CControl(const CControl& other) = default;

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CControl") == 0 || CView::isTypeOf(name);
  }
  CView* newCopy() const override { return new CControl(*this); }

  virtual void setValue(float value) { value_ = value; }
  float getValue() const { return value_; }
  virtual void setMin(float minimum) { min_ = minimum; }
  float getMin() const { return min_; }
  virtual void setMax(float maximum) { max_ = maximum; }
  float getMax() const { return max_; }
  void setDefaultValue(float value) { default_ = value; }
  float getDefaultValue() const { return default_; }
  void setWheelInc(float increment) { wheelIncrement_ = increment; }
  float getWheelInc() const { return wheelIncrement_; }
  void setTag(int32_t tag) { tag_ = tag; }
  int32_t getTag() const { return tag_; }
  void setListener(CControlListener* listener) { listener_ = listener; }
  CControlListener* getListener() const { return listener_; }
  void setBackOffset(const CPoint& offset) { backOffset_ = offset; }
  const CPoint& getBackOffset() const { return backOffset_; }

  // Keeps the value inside minimum–maximum.
  void bounceValue();

  // The start and end of a user's edit: told to the listener, and through the
  // frame to its editor (and so to the host) under this control's tag.
  virtual void beginEdit();
  virtual void endEdit();
  bool isEditing() const { return editing_ > 0; }

  // Dirty also while the value differs from the one last drawn.
  void setDirty(bool dirty = true) override;
  bool isDirty() const override;
  // Draw again at the next idle.
  void redraw() { setDirty(); }

  // Ctrl with the left button and nothing else restores the default value.
  bool checkDefaultValue(int32_t buttons);

 protected:
  // Tells the listener, if there is one.
  void reportValue();

  CControlListener* listener_ = nullptr;
  int32_t tag_ = 0;
  float value_ = 0;
  float oldValue_ = 1;  // the value last drawn
  float min_ = 0;
  float max_ = 1;
  float default_ = 0.5f;
  float wheelIncrement_ = 0.1f;
  CPoint backOffset_;
  int editing_ = 0;
};
