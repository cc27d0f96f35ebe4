#include "platform/gui/native_window_headless.h"

namespace gui {

std::unique_ptr<NativeWindow> createNativeWindow() {
  return std::make_unique<HeadlessWindow>();
}

// Without a display nothing asks for a scale.
double systemScaleFactor() {
  return 1.0;
}

}  // namespace gui
