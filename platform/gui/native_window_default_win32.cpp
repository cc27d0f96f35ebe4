/*
 * Supplies the window for Windows builds; open still needs an HWND.
 */
#include "platform/gui/native_window_win32.h"

namespace gui {

std::unique_ptr<NativeWindow> createNativeWindow() {
  return std::make_unique<Win32Window>();
}

}  // namespace gui
