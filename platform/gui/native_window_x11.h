#pragma once

// The X11 backend: a child window inside the host's window, on a display
// connection of its own, so two editors share no X state. Everything runs on
// the thread that calls it (the host's editor idle).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/native_window.h"

typedef struct _XDisplay Display;

namespace gui {

// The scale a display asks for: its Xft.dpi resource (96 is 1), else the
// GDK_SCALE variable, else 1.
double scaleFactorOf(Display* display);

class X11Window : public NativeWindow {
 public:
  X11Window();
  ~X11Window() override;
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // parent carries the host's X11 Window id.
  bool open(void* parent, int width, int height) override;
  void close() override;
  bool isOpen() const override;
  void pollEvents(std::vector<Event>& events) override;
  void put(const Image& pixels, const std::vector<PixelRect>& rects) override;
  uint32_t ticks() const override;
  // An override-redirect top-level window at area's place on the screen,
  // holding the pointer and the keyboard while open.
  std::unique_ptr<NativePopup> openPopup(const PixelRect& area) override;
  // XSetInputFocus to our window, and back to whoever had it.
  void setKeyboardFocus(bool wanted) override;
  bool resize(int width, int height) override;
  // The display's Xft.dpi (96 is 1), else GDK_SCALE.
  double scaleFactor() const override;

  // Our child window's X11 id, 0 when none.
  unsigned long windowId() const;

 private:
  struct Connection;
  std::unique_ptr<Connection> x_;
  // The focus before ours, while we hold it.
  unsigned long focusBefore_ = 0;
  int focusRevertBefore_ = 0;
  bool holdsFocus_ = false;
};

}  // namespace gui
