#pragma once

// The per-monitor DPI functions of user32, found at run time: Windows before
// 10 (1703) and Wine may lack some; without them everything is the system's
// DPI, as a window that is not per-monitor aware sees it.

#include <windows.h>

namespace gui::win32 {

// The DPI at which Windows draws 1:1 (scale 1).
constexpr unsigned kDefaultDpi = 96;

// While it lives, the thread's DPI awareness is another one: windows it
// creates take it, and the positions and sizes it gives or reads are in its
// terms. Without the function nothing changes.
class AwarenessScope {
 public:
  // Per-monitor aware (v2): a window gets its screen's real pixels and hears
  // when it goes to a screen of another DPI.
  AwarenessScope();
  // The awareness that window has, so that its pixels are the ones meant.
  explicit AwarenessScope(HWND like);
  ~AwarenessScope();
  AwarenessScope(const AwarenessScope&) = delete;
  AwarenessScope& operator=(const AwarenessScope&) = delete;

 private:
  void enter(DPI_AWARENESS_CONTEXT context);
  DPI_AWARENESS_CONTEXT previous_ = nullptr;
};

// The DPI of the screen the window is on, as the window sees it.
unsigned dpiOfWindow(HWND window);
// The system's DPI (the main screen's at log-in), for windows not yet made.
unsigned systemDpi();

}  // namespace gui::win32
