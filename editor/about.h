#pragma once

// The window's root view, and the about view: a click on the logo covers the
// window with the rear of the unit and the version; a further click closes it.

#include "platform/gui/cframe.h"
#include "platform/gui/controls.h"

class MyFrame : public CFrame {
 public:
  MyFrame(const CRect& size, void* parentWindow, CFrameEditor* editor,
          gui::Density density = gui::Density::k100)
      : CFrame(size, parentWindow, editor, density) {}
  MyFrame(const CRect& size, CFrameEditor* editor, std::unique_ptr<gui::NativeWindow> window,
          void* parentWindow = nullptr, gui::Density density = gui::Density::k100)
      : CFrame(size, editor, std::move(window), parentWindow, density) {}

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "MyFrame") == 0 || CFrame::isTypeOf(name);
  }
};

// The invisible click area over the logo; value 1 while the about view is open.
class CAbout : public CSplashScreen {
 public:
  CAbout(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
         const CRect& toDisplay, const CPoint& offset, const CPoint& versionPosition);

  CView* newCopy() const override { return new CAbout(*this); }
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  const CPoint& getVersionPosition() const { return versionPosition_; }

 private:
  CPoint versionPosition_;
};

// The open about view: the picture and the version text; it closes itself.
class CSplashScreenMyView : public CControl {
 public:
  static constexpr const char* kVersionText = "v.1.6.0";
  static constexpr CCoord kVersionWidth = 100;
  static constexpr CCoord kVersionHeight = 15;

  CSplashScreenMyView(const CRect& size, CAbout* owner, CBitmap* background,
                      const CPoint& versionPosition);

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CSplashScreenMyView") == 0 || CControl::isTypeOf(name);
  }
  CView* newCopy() const override { return new CSplashScreenMyView(*this); }
  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;

 private:
  CAbout* owner_;
  CPoint versionPosition_;
};
