#include <X11/Xlib.h>

#include "platform/gui/native_window_x11.h"

namespace gui {

std::unique_ptr<NativeWindow> createNativeWindow() {
  return std::make_unique<X11Window>();
}

// Asked of the display the host's window is on (DISPLAY), before any window opens.
double systemScaleFactor() {
  Display* display = XOpenDisplay(nullptr);
  const double factor = scaleFactorOf(display);
  if (display) XCloseDisplay(display);
  return factor;
}

}  // namespace gui
