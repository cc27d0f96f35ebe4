#pragma once

// The editor's own controls: the invisible drag areas, the switches that
// follow the effect's own quantisation, the two-state button that writes the
// centres of its halves, and the step button that tells how big a step the
// user asked for.

#include "platform/gui/controls.h"

// A drag area without a picture: upward movement counts fully, rightward
// movement half; Shift slows it down without a jump.
class CInvisibleSlider : public CControl {
 public:
  CInvisibleSlider(const CRect& size, CControlListener* listener, int32_t tag);

  bool isTypeOf(const char* name) const override;
  CView* newCopy() const override { return new CInvisibleSlider(*this); }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons) override;
  bool onWheel(const CPoint& where, float distance, int32_t buttons) override;

 private:
  gui::LinearDrag drag_;
  bool dragging_ = false;
};

// A horizontal switch whose image is the value's band of n equal bands, the
// effect's own decoding of a switch parameter.
class TyxSwitch : public CHorizontalSwitch {
 public:
  // As many positions as the strip has frames.
  TyxSwitch(const CRect& size, CControlListener* listener, int32_t tag, const CFrameStrip& strip,
            CBitmap* bitmap, const CPoint& offset);

  CView* newCopy() const override { return new TyxSwitch(*this); }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, int32_t buttons) override;

 private:
  void followPointer(const CPoint& where);
  bool tracking_ = false;
};

// A vertical switch of equal bands, top band first; a click picks the band
// under the pointer, there is no dragging.
class TyxSwitchVert : public CVerticalSwitch {
 public:
  // As many positions as the strip has frames.
  TyxSwitchVert(const CRect& size, CControlListener* listener, int32_t tag,
                const CFrameStrip& strip, CBitmap* bitmap, const CPoint& offset);

  CView* newCopy() const override { return new TyxSwitchVert(*this); }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;

 private:
  int32_t positions_;
};

// Off above on in the bitmap; a click writes 0.75 or 0.25, the centres of the
// two halves, so the effect's decoding never sits on a boundary.
class TyxOnOffButton : public COnOffButton {
 public:
  static constexpr float kOnValue = 0.75f;
  static constexpr float kOffValue = 0.25f;

  TyxOnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* bitmap);
  ~TyxOnOffButton() override = default;

  CView* newCopy() const override { return new TyxOnOffButton(*this); }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
};

// One step per click, however long it is held: 1, 10 with Shift, 100 with Ctrl.
class TyxKickButton : public CKickButton {
 public:
  static constexpr float kPlainStep = 1.0f;
  static constexpr float kShiftStep = 10.0f;
  static constexpr float kCtrlStep = 100.0f;

  TyxKickButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord frameHeight,
                CBitmap* bitmap, const CPoint& offset);

  CView* newCopy() const override { return new TyxKickButton(*this); }
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, int32_t buttons) override;

  float getStep() const { return step_; }

 private:
  float step_ = kPlainStep;
};
