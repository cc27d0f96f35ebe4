#pragma once

// What a window system must give the frame: a child window inside the host's
// window, the frame's RGBA pixels put to it, its events in our form, and a
// millisecond clock. One implementation per window system, each in its own
// file; the frame and everything above it knows none of them.
//
// A window may also open pop-ups (menus): top-level windows of their own that
// can reach beyond it, owned by it (a WS_POPUP window on Win32).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/event.h"
#include "platform/gui/image.h"

namespace gui {

// A pop-up window: shown at once, its events in its own pixels, gone when
// destroyed. Its events include presses outside it (where lies outside its
// size) and keys, both of which it takes while open.
class NativePopup {
 public:
  virtual ~NativePopup() = default;
  virtual bool isOpen() const = 0;
  virtual void pollEvents(std::vector<Event>& events) = 0;
  virtual void put(const Image& pixels, const std::vector<PixelRect>& rects) = 0;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  // Creates a child window of the given size inside parent (the host's
  // window handle). False, with nothing created, when that is not possible.
  virtual bool open(void* parent, int width, int height) = 0;
  // Destroys the child window; harmless when none is open.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;

  // Appends the events that arrived since the last call.
  virtual void pollEvents(std::vector<Event>& events) = 0;
  // Puts these rectangles of the frame's pixels to the window.
  virtual void put(const Image& pixels, const std::vector<PixelRect>& rects) = 0;
  // Milliseconds of a clock that only goes forward.
  virtual uint32_t ticks() const = 0;
  // A window system that can wake us on its own (a timer of the window) calls
  // this when the host has not run the idle for a while; others ignore it.
  virtual void setIdleHandler(std::function<void()>) {}

  // Opens a pop-up over area, given in this window's pixels (it may reach
  // beyond the window; the backend may move it to stay on the screen).
  // Nullptr when the window system cannot.
  virtual std::unique_ptr<NativePopup> openPopup(const PixelRect& area) {
    (void)area;
    return nullptr;
  }
  // A text field starts (true) or ends (false) an edit: the window takes the
  // keyboard while it lasts and gives it back after.
  virtual void setKeyboardFocus(bool wanted) { (void)wanted; }

  // A new size for the open window (the frame went to another density);
  // false, with the window as it was, when that is not possible.
  virtual bool resize(int width, int height) {
    (void)width;
    (void)height;
    return false;
  }
  // The scale the window system asks of this window where it is now (1 at
  // 96 dpi); 1 where it says nothing.
  virtual double scaleFactor() const { return 1.0; }
};

// The window system this module was linked with (one backend library).
std::unique_ptr<NativeWindow> createNativeWindow();

// The scale the window system asks of windows, 1 at 96 dpi; 1 when it says
// nothing. Known before any window opens.
double systemScaleFactor();

}  // namespace gui
