/*
 * Supplies the window for X11 builds, returned not yet connected.
 */
#include "platform/gui/native_window_x11.h"

namespace gui {

std::unique_ptr<NativeWindow> createNativeWindow() {
  return std::make_unique<X11Window>();
}

}  // namespace gui
