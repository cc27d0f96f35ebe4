#include <windows.h>

#include "platform/gui/native_window_win32.h"

namespace gui {

std::unique_ptr<NativeWindow> createNativeWindow() {
  return std::make_unique<Win32Window>();
}

// The screen's dots per inch as the system gives them to this process; 96 is 1.
double systemScaleFactor() {
  HDC screen = GetDC(nullptr);
  if (!screen) return 1.0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace gui
