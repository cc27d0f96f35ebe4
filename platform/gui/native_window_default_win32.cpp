#include "platform/gui/dpi_win32.h"
#include "platform/gui/native_window_win32.h"

namespace gui {

std::unique_ptr<NativeWindow> createNativeWindow() {
  return std::make_unique<Win32Window>();
}

// The system's DPI as a per-monitor aware window, as ours will be, sees it
// (an unaware thread is always told 96); 96 is 1.
double systemScaleFactor() {
  win32::AwarenessScope perMonitor;
  return double(win32::systemDpi()) / win32::kDefaultDpi;
}

}  // namespace gui
