#pragma once

// The preset panel's buttons: each shows one image of its bitmap for its state
// and whether the mouse is over it. None of them starts or ends an edit: their
// tags are no parameters.

#include "platform/gui/controls.h"

// What the panel's buttons report: a plain click 1; the other kind of click
// (a right click on a load button: the endian-reversed load; a double click
// with Ctrl on a label: clear the default) 0.5. A label's report below the
// threshold is the Ctrl kind.
constexpr float kPlainClickValue = 1.0f;
constexpr float kOtherClickValue = 0.5f;
constexpr float kPlainDoubleClickThreshold = 0.75f;

// A button that shows whether the mouse is over it.
template <class Button>
class WithMouseOver : public Button {
 public:
  using Button::Button;
  CMouseEventResult onMouseEntered(CPoint&, int32_t) override { return showOver(true); }
  CMouseEventResult onMouseExited(CPoint&, int32_t) override { return showOver(false); }

 protected:
  bool mouseOver_ = false;

 private:
  CMouseEventResult showOver(bool over) {
    mouseOver_ = over;
    this->redraw();
    return kMouseEventHandled;
  }
};

// Images: 0 normal, 1 mouse over, 2 pressed. A label takes double clicks only.
class CPSKickButton : public WithMouseOver<CKickButton> {
 public:
  CPSKickButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord imageHeight,
                CBitmap* bitmap, const CPoint& offset, bool doubleClickOnly);

  CView* newCopy() const override { return new CPSKickButton(*this); }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons) override;

 private:
  bool doubleClickOnly_;
};

// Images: 0 normal, 1 mouse over, 2 while reporting. A right click reports 0.5
// (the endian-reversed load); the dialog runs inside the report.
class CSaveLoadButton : public WithMouseOver<CKickButton> {
 public:
  CSaveLoadButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord imageHeight,
                  CBitmap* bitmap, const CPoint& offset);

  CView* newCopy() const override { return new CSaveLoadButton(*this); }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
};

// Images: 0 off, 1 mouse over while off, 2 on.
class CPSOnOffButton : public WithMouseOver<COnOffButton> {
 public:
  static constexpr int kImages = 3;

  CPSOnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* bitmap);

  CView* newCopy() const override { return new CPSOnOffButton(*this); }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
};

// Images: 0 normal, 1 and 2 mouse over the left or right half, 3 and 4 pressed
// on the left or right half. The wheel steps as the plain rocker's does.
class CPSRockerSwitch : public CRockerSwitch {
 public:
  CPSRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CCoord imageHeight,
                  CBitmap* bitmap, const CPoint& offset);

  CView* newCopy() const override { return new CPSRockerSwitch(*this); }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseEntered(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseExited(CPoint& where, int32_t buttons) override;

 private:
  float sideAt(const CPoint& where) const;
  int mouseSide_ = 0;
};
