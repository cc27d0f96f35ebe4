#pragma once

// A window without a display: it keeps what the frame put, lets a test inject
// events, and runs a clock the test sets.

#include <cstdint>
#include <vector>

#include "platform/gui/native_window.h"

namespace gui {

class HeadlessWindow;

// A pop-up without a display: a test injects its events and reads what the
// menu put into it.
class HeadlessPopup : public NativePopup {
 public:
  HeadlessPopup(HeadlessWindow* owner, const PixelRect& area);
  ~HeadlessPopup() override;
  HeadlessPopup(const HeadlessPopup&) = delete;
  HeadlessPopup& operator=(const HeadlessPopup&) = delete;

  bool isOpen() const override { return true; }
  void pollEvents(std::vector<Event>& events) override;
  void put(const Image& pixels, const std::vector<PixelRect>& rects) override;

  void inject(const Event& event) { pending_.push_back(event); }
  // Where it was opened, in the owning window's pixels.
  const PixelRect& area() const { return area_; }
  const Image& shown() const { return shown_; }

 private:
  friend class HeadlessWindow;
  HeadlessWindow* owner_;
  PixelRect area_;
  Image shown_;
  std::vector<Event> pending_;
};

class HeadlessWindow : public NativeWindow {
 public:
  HeadlessWindow() = default;
  ~HeadlessWindow() override;
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  bool open(void* parent, int width, int height) override;
  void close() override;
  bool resize(int width, int height) override;
  double scaleFactor() const override { return scale_; }
  bool isOpen() const override { return open_; }
  void pollEvents(std::vector<Event>& events) override;
  void put(const Image& pixels, const std::vector<PixelRect>& rects) override;
  uint32_t ticks() const override { return ticks_; }
  std::unique_ptr<NativePopup> openPopup(const PixelRect& area) override;
  void setKeyboardFocus(bool wanted) override { keyboardFocus_ = wanted; }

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
  // The scale a test says the window's screen has.
  void setScaleFactor(double scale) { scale_ = scale; }
  int resizes() const { return resizes_; }
  // The pop-up open now (nullptr when none) and how many were opened.
  HeadlessPopup* popup() const { return popup_; }
  int popupsOpened() const { return popupsOpened_; }
  bool hasKeyboardFocus() const { return keyboardFocus_; }

 private:
  bool open_ = false;
  void* parent_ = nullptr;
  uint32_t ticks_ = 0;
  Image shown_;
  std::vector<Event> pending_;
  std::vector<PixelRect> puts_;
  HeadlessPopup* popup_ = nullptr;
  int popupsOpened_ = 0;
  bool keyboardFocus_ = false;
  double scale_ = 1.0;
  int resizes_ = 0;

  friend class HeadlessPopup;
};

}  // namespace gui
