/*
 * Keeps a window and its pop-ups entirely in memory. Injected events wait in a queue until
 * pollEvents moves them out, and put copies pixels into an image that can be read back. A window
 * and its newest pop-up hold plain pointers to each other, so whichever is destroyed first clears
 * the other's.
 */
#include "platform/gui/native_window_headless.h"

#include <algorithm>

namespace gui {

bool HeadlessWindow::open(void* parent, int width, int height) {
  if (open_ || width <= 0 || height <= 0) return false;
  open_ = true;
  parent_ = parent;
  shown_ = Image(width, height);
  return true;
}

bool HeadlessWindow::resize(int width, int height) {
  if (!open_ || width <= 0 || height <= 0) return false;
  // The old picture is dropped, not scaled: all is opaque black until the next put.
  shown_ = Image(width, height);
  ++resizes_;
  return true;
}

void HeadlessWindow::close() {
  // shown_ and puts_ stay readable after closing.
  open_ = false;
  parent_ = nullptr;
  pending_.clear();
}

void HeadlessWindow::pollEvents(std::vector<Event>& events) {
  events.insert(events.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

void HeadlessWindow::put(const Image& pixels, const std::vector<PixelRect>& rects) {
  if (!open_) return;
  for (const PixelRect& rect : rects) {
    // Logged as given, before clipping: columns 90 to 120 on a 100 wide window log right as 120
    // but copy only 90 to 99.
    puts_.push_back(rect);
    const int right = std::min({rect.right, pixels.width, shown_.width});
    const int bottom = std::min({rect.bottom, pixels.height, shown_.height});
    for (int y = std::max(rect.top, 0); y < bottom; ++y) {
      for (int x = std::max(rect.left, 0); x < right; ++x) shown_.at(x, y) = pixels.at(x, y);
    }
  }
}

HeadlessWindow::~HeadlessWindow() {
  if (popup_) popup_->owner_ = nullptr;
}

std::unique_ptr<NativePopup> HeadlessWindow::openPopup(const PixelRect& area) {
  if (!open_ || area.empty()) return nullptr;
  auto popup = std::make_unique<HeadlessPopup>(this, area);
  // An earlier pop-up still alive is detached, since the window's destructor reaches only the
  // newest one and would leave this owner_ dangling.
  if (popup_) popup_->owner_ = nullptr;
  popup_ = popup.get();
  ++popupsOpened_;
  return popup;
}

HeadlessPopup::HeadlessPopup(HeadlessWindow* owner, const PixelRect& area)
    : owner_(owner), area_(area), shown_(area.width(), area.height()) {}

HeadlessPopup::~HeadlessPopup() {
  if (owner_ && owner_->popup_ == this) owner_->popup_ = nullptr;
}

void HeadlessPopup::pollEvents(std::vector<Event>& events) {
  events.insert(events.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

void HeadlessPopup::put(const Image& pixels, const std::vector<PixelRect>& rects) {
  // Clipped to both images because at() checks no bounds.
  for (const PixelRect& rect : rects) {
    const int right = std::min({rect.right, pixels.width, shown_.width});
    const int bottom = std::min({rect.bottom, pixels.height, shown_.height});
    for (int y = std::max(rect.top, 0); y < bottom; ++y) {
      for (int x = std::max(rect.left, 0); x < right; ++x) shown_.at(x, y) = pixels.at(x, y);
    }
  }
}

}  // namespace gui
