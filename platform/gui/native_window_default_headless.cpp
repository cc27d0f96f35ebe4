/*
 * Supplies the window for builds without a display, returned unopened.
 */
#include "platform/gui/native_window_headless.h"

namespace gui {

std::unique_ptr<NativeWindow> createNativeWindow() {
  return std::make_unique<HeadlessWindow>();
}

}  // namespace gui
