#pragma once

// The plain controls: knobs, indicators, buttons, switches, a rocker, a
// splash screen and a text display. Each keeps its mouse behaviour (built on
// control_behaviour.h) apart from its drawing.

#include <functional>
#include <string>

#include "platform/gui/control_behaviour.h"
#include "platform/gui/cview.h"

// Frame k of a strip of frames stacked vertically, each frameHeight high, from
// offset, drawn over rect; nothing without a bitmap.
void drawStripFrame(CDrawContext* context, const CBitmap* bitmap, const CRect& rect,
                    const CPoint& offset, CCoord frameHeight, int frame);

// A bitmap strip of frames stacked vertically, each this high.
struct CFrameStrip {
  int32_t frames = 1;
  CCoord frameHeight = 0;
};

class CKnob : public CControl {
 public:
  CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background);

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CKnob") == 0 || CControl::isTypeOf(name);
  }
  CView* newCopy() const override { return new CKnob(*this); }

  // Linear mode: upward plus rightward drag, 200 pixels for the whole range
  // (zoom factor times more with Shift). Circular mode: the pointer's angle.
  // Alt at the press swaps the two for that drag; Ctrl+click restores the
  // default value.
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, int32_t buttons) override;
  // One wheel increment per notch, a tenth of it with Shift.
  bool onWheel(const CPoint& where, float distance, int32_t buttons) override;

  void setZoomFactor(float zoom) { zoomFactor_ = zoom; }
  float getZoomFactor() const { return zoomFactor_; }

 protected:
  float normalisedValue() const;
  int32_t knobMode() const;
  void setValueAndReport(float value);

  float zoomFactor_ = 1.5f;
  bool dragging_ = false;
  bool linear_ = true;
  gui::LinearDrag drag_;
};

class CAnimKnob : public CKnob {
 public:
  CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
            CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());
  // As many frames as the bitmap holds of the control's height.
  CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
            const CPoint& offset = CPoint());

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CAnimKnob") == 0 || CKnob::isTypeOf(name);
  }
  CView* newCopy() const override { return new CAnimKnob(*this); }

  // Frame ⌊value × (frames − 1)⌋ of the strip.
  void draw(CDrawContext* context) override;
  int32_t getNumSubPixmaps() const { return strip_.frames; }
  CCoord getHeightOfOneImage() const { return strip_.frameHeight; }

 protected:
  CFrameStrip strip_;
};

// A passive strip: shows frame value × (frames − 1), rounded.
class CMovieBitmap : public CControl {
 public:
  CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
               CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CMovieBitmap") == 0 || CControl::isTypeOf(name);
  }
  CView* newCopy() const override { return new CMovieBitmap(*this); }

  // Kept inside minimum–maximum.
  void setValue(float value) override;
  void draw(CDrawContext* context) override;
  int32_t getNumSubPixmaps() const { return strip_.frames; }

 protected:
  CFrameStrip strip_;
};

// Two states, off above on in the bitmap; a click toggles between minimum
// and maximum.
class COnOffButton : public CControl {
 public:
  COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
               int32_t style = 0);

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "COnOffButton") == 0 || CControl::isTypeOf(name);
  }
  CView* newCopy() const override { return new COnOffButton(*this); }

  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  void draw(CDrawContext* context) override;
  int32_t getStyle() const { return style_; }

 protected:
  int32_t style_;
};

// Pressed while held over it; a click that ends over the button reports the
// maximum, then the minimum. Holding repeats nothing.
class CKickButton : public CControl {
 public:
  CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
              CBitmap* background, const CPoint& offset = CPoint());

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CKickButton") == 0 || CControl::isTypeOf(name);
  }
  CView* newCopy() const override { return new CKickButton(*this); }

  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  // With the left button: pressed inside the rectangle, up outside; reports nothing.
  CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, int32_t buttons) override;
  // The pressed frame at the maximum, else the up frame.
  void draw(CDrawContext* context) override;
  CCoord getHeightOfOneImage() const { return heightOfOneImage_; }

 protected:
  CCoord heightOfOneImage_;
  bool pressed_ = false;
};

// Positions side by side (horizontal) or above each other (vertical); a
// press picks the position under the pointer and a drag follows it; Ctrl+click
// restores the default value.
class CSwitchBase : public CControl {
 public:
  CSwitchBase(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
              CCoord heightOfOneImage, int32_t iMaxPositions, CBitmap* background,
              const CPoint& offset, bool horizontal);

  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, int32_t buttons) override;
  // Frame value × (frames − 1), rounded.
  void draw(CDrawContext* context) override;

  int32_t getNumSubPixmaps() const { return strip_.frames; }
  CCoord getHeightOfOneImage() const { return strip_.frameHeight; }
  int32_t getMaxPositions() const { return maxPositions_; }

 protected:
  int positionAt(const CPoint& where) const;

  CFrameStrip strip_;
  int32_t maxPositions_;
  bool horizontal_;
  bool dragging_ = false;
};

class CHorizontalSwitch : public CSwitchBase {
 public:
  CHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                    CCoord heightOfOneImage, int32_t iMaxPositions, CBitmap* background,
                    const CPoint& offset = CPoint())
      : CSwitchBase(size, listener, tag, subPixmaps, heightOfOneImage, iMaxPositions, background,
                    offset, true) {}
  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CHorizontalSwitch") == 0 || CControl::isTypeOf(name);
  }
  CView* newCopy() const override { return new CHorizontalSwitch(*this); }
};

class CVerticalSwitch : public CSwitchBase {
 public:
  CVerticalSwitch(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                  CCoord heightOfOneImage, int32_t iMaxPositions, CBitmap* background,
                  const CPoint& offset = CPoint())
      : CSwitchBase(size, listener, tag, subPixmaps, heightOfOneImage, iMaxPositions, background,
                    offset, false) {}
  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CVerticalSwitch") == 0 || CControl::isTypeOf(name);
  }
  CView* newCopy() const override { return new CVerticalSwitch(*this); }
};

enum CRockerStyle : int32_t { kHorizontal = 1 << 0, kVertical = 1 << 1 };

// Three states, −1, 0 and +1: pressed on either half, back to 0 on release.
// A wheel notch sets −1 (away from the user) or +1, and 200 ms after the
// last notch the value returns to 0; every change is reported.
class CRockerSwitch : public CControl {
 public:
  static constexpr uint32_t kReturnMilliseconds = 200;

  CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kHorizontal);

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CRockerSwitch") == 0 || CControl::isTypeOf(name);
  }
  CView* newCopy() const override { return new CRockerSwitch(*this); }

  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, int32_t buttons) override;
  bool onWheel(const CPoint& where, float distance, int32_t buttons) override;
  void onTimer() override;
  // Image 0 for −1, 1 for 0, 2 for +1.
  void draw(CDrawContext* context) override;

  CCoord getHeightOfOneImage() const { return heightOfOneImage_; }
  int32_t getStyle() const { return style_; }

 protected:
  // −1 on the left (upper) half, +1 on the other.
  float sideOf(const CPoint& where) const;
  void changeTo(float value);

  CCoord heightOfOneImage_;
  int32_t style_;
  bool dragging_ = false;
};

class CSplashScreen;

// What a splash screen shows while open: its bitmap over the display area; a
// click closes it.
class CSplashScreenView : public CView {
 public:
  CSplashScreenView(CSplashScreen* owner, const CRect& area, CBitmap* bitmap, const CPoint& offset);
  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CSplashScreenView") == 0 || CView::isTypeOf(name);
  }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;

 private:
  CSplashScreen* owner_;
  CPoint offset_;
};

// A click opens (value 1) a view over the display area as the frame's modal
// view; the close operation (unSplash) sets the value back to 0.
class CSplashScreen : public CControl {
 public:
  CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                const CRect& toDisplay, const CPoint& offset = CPoint());

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CSplashScreen") == 0 || CControl::isTypeOf(name);
  }
  CView* newCopy() const override { return new CSplashScreen(*this); }

  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  // Draws nothing itself: the open view shows the picture.
  void draw(CDrawContext* context) override;
  // Value back to 0 and the whole frame drawn again.
  virtual void unSplash();

  const CRect& getDisplayArea() const { return toDisplay_; }
  const CPoint& getDisplayOffset() const { return displayOffset_; }

 protected:
  CRect toDisplay_;
  CPoint displayOffset_;
};

enum CParamDisplayStyle : int32_t {
  kNoFrame = 1 << 0,      // no outline in the frame colour
  kNoTextStyle = 1 << 1,  // no text
  kNoDrawStyle = 1 << 2,  // nothing drawn at all
};

// Shows its value as text through a conversion the user gives.
class CParamDisplay : public CControl {
 public:
  using ValueToString = std::function<std::string(float value)>;

  CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CParamDisplay") == 0 || CControl::isTypeOf(name);
  }
  CView* newCopy() const override { return new CParamDisplay(*this); }

  // Background (its bitmap from the back offset, or the back colour), the
  // outline, then the text.
  void draw(CDrawContext* context) override;

  void setValueToString(ValueToString convert) { convert_ = std::move(convert); }
  std::string getText() const;
  void setFont(const CFontDesc& font) { font_ = font; }
  const CFontDesc& getFont() const { return font_; }
  void setFontColor(const CColor& colour) { fontColour_ = colour; }
  const CColor& getFontColor() const { return fontColour_; }
  void setBackColor(const CColor& colour) { backColour_ = colour; }
  const CColor& getBackColor() const { return backColour_; }
  void setFrameColor(const CColor& colour) { frameColour_ = colour; }
  const CColor& getFrameColor() const { return frameColour_; }
  void setHoriAlign(CHoriTxtAlign align) { align_ = align; }
  CHoriTxtAlign getHoriAlign() const { return align_; }
  void setStyle(int32_t style) { style_ = style; }
  int32_t getStyle() const { return style_; }
  // Without a bitmap, no back colour either: the text over what lies beneath.
  void setTransparency(bool transparent) { transparent_ = transparent; }

 protected:
  // The text draw shows; the value's conversion here, other text in the
  // classes built on this one.
  virtual std::string displayText() const { return getText(); }
  // The background: its bitmap from the back offset, else the back colour.
  void drawBackground(CDrawContext* context) const;
  // Background and frame; true when text is to be drawn, with its font and colour set.
  bool drawBox(CDrawContext* context);

  ValueToString convert_;
  CFontDesc font_ = kNormalFontSmall;
  CColor fontColour_ = kWhiteCColor;
  CColor backColour_ = kBlackCColor;
  CColor frameColour_ = kBlackCColor;
  CHoriTxtAlign align_ = kCenterText;
  int32_t style_;
  bool transparent_ = false;
};
