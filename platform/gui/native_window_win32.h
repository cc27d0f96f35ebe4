#pragma once

// The Win32 backend: a child window of our own class inside the host's window.
// Its window procedure only queues events and paints from a copy of the
// frame's pixels; the frame reads the queue in its idle, on the host's thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/native_window.h"

namespace gui {

class Win32Window : public NativeWindow {
 public:
  Win32Window();
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // parent is the host's HWND.
  bool open(void* parent, int width, int height) override;
  void close() override;
  bool isOpen() const override;
  void pollEvents(std::vector<Event>& events) override;
  void put(const Image& pixels, const std::vector<PixelRect>& rects) override;
  uint32_t ticks() const override;
  void setIdleHandler(std::function<void()> handler) override;
  // A WS_POPUP window owned by ours; closed with ours at the latest.
  std::unique_ptr<NativePopup> openPopup(const PixelRect& area) override;
  void setKeyboardFocus(bool wanted) override;
  // The child window and its picture take the new size.
  bool resize(int width, int height) override;
  // The DPI Windows gave the window, at its creation and in its DPI messages;
  // before the window, the system's.
  double scaleFactor() const override;

  // Our child window's HWND, nullptr when none.
  void* windowHandle() const;

  struct State;
  // Puts the pixels into the copy a window shows and paints them now.
  static void putInto(State& state, const Image& pixels, const std::vector<PixelRect>& rects);

 private:
  std::unique_ptr<State> state_;
};

}  // namespace gui
