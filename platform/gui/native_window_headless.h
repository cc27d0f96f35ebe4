#pragma once

// A window without a display: it keeps what the frame put, lets a test inject
// events, and runs a clock the test sets.

#include <cstdint>
#include <vector>

#include "platform/gui/native_window.h"

namespace gui {

class HeadlessWindow : public NativeWindow {
 public:
  HeadlessWindow() = default;

  bool open(void* parent, int width, int height) override;
  void close() override;
  bool isOpen() const override { return open_; }
  void pollEvents(std::vector<Event>& events) override;
  void put(const Image& pixels, const std::vector<PixelRect>& rects) override;
  uint32_t ticks() const override { return ticks_; }

  // What a test drives and reads.
  void inject(const Event& event) { pending_.push_back(event); }
  void setTicks(uint32_t ticks) { ticks_ = ticks; }
  void advanceTicks(uint32_t milliseconds) { ticks_ += milliseconds; }
  // The window's pixels as the frame last put them.
  const Image& shown() const { return shown_; }
  // The rectangles of every put since the last clearPuts.
  const std::vector<PixelRect>& puts() const { return puts_; }
  void clearPuts() { puts_.clear(); }
  void* parent() const { return parent_; }

 private:
  bool open_ = false;
  void* parent_ = nullptr;
  uint32_t ticks_ = 0;
  Image shown_;
  std::vector<Event> pending_;
  std::vector<PixelRect> puts_;
};

}  // namespace gui
