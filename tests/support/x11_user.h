#pragma once

// What a person does with a third-party host on the test's X server: windows
// found by their size or title (waited for, since a loaded machine maps them
// late), the pointer, buttons and keys through XTest, and the screen read back.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/xvfb_server.h"

namespace tyx::test {

inline constexpr auto kPollStep = std::chrono::milliseconds(50);

// Asks done() every poll step until it says yes or the time is up; its last answer.
template <typename Done>
bool waitUntil(Done done, std::chrono::milliseconds longest) {
  const auto end = std::chrono::steady_clock::now() + longest;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

class X11User {
 public:
  static constexpr auto kDefaultWait = std::chrono::seconds(10);

  explicit X11User(Display* display) : display_(display) {}

  bool hasXTest() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display_, &event, &error, &major, &minor);
  }

  // A viewable window of this size anywhere under parent.
  Window findOfSize(Window parent, int width, int height) const {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, parent, &root, &up, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display_, children[i], &a) && a.width == width &&
          a.height == height && a.map_state == IsViewable)
        found = children[i];
      else
        found = findOfSize(children[i], width, height);
    }
    if (children) XFree(children);
    return found;
  }
  Window waitForSize(int width, int height,
                     std::chrono::milliseconds longest = kDefaultWait) const {
    return waitFor([&] { return findOfSize(root(), width, height); }, longest);
  }

  // A viewable top-level window by its title.
  Window findTitled(const std::string& title) const {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, this->root(), &root, &up, &children, &count))
      for (unsigned c = 0; c < count && !found; ++c) {
        XWindowAttributes a;
        char* name = nullptr;
        if (XGetWindowAttributes(display_, children[c], &a) && a.map_state == IsViewable &&
            XFetchName(display_, children[c], &name) && name && title == name)
          found = children[c];
        if (name) XFree(name);
      }
    if (children) XFree(children);
    return found;
  }
  Window waitForTitled(const std::string& title,
                       std::chrono::milliseconds longest = kDefaultWait) const {
    return waitFor([&] { return findTitled(title); }, longest);
  }

  // Asks found() every poll step until it gives a window or the time is up.
  template <typename Find>
  static Window waitFor(Find found, std::chrono::milliseconds longest) {
    Window window = 0;
    waitUntil([&] { return (window = found()) != 0; }, longest);
    return window;
  }

  Window topLevelOf(Window window) const {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    while (XQueryTree(display_, window, &root, &parent, &children, &count) && parent != root) {
      if (children) XFree(children);
      children = nullptr;
      window = parent;
    }
    if (children) XFree(children);
    return window;
  }

  void moveTo(Window window, int x, int y) const {
    int screenX = 0, screenY = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, root(), x, y, &screenX, &screenY, &child);
    moveToScreen(screenX, screenY);
  }
  void moveToScreen(int x, int y) const {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, 0);
    settle();
  }
  void button(bool down, unsigned which = 1) const {
    XTestFakeButtonEvent(display_, which, down ? True : False, 0);
    settle();
  }
  // Two clicks of the first button, close enough for a toolkit's double click.
  void doubleClick() const {
    for (int click = 0; click < 2; ++click) {
      XTestFakeButtonEvent(display_, 1, True, 0);
      XTestFakeButtonEvent(display_, 1, False, 0);
      XSync(display_, False);
      std::this_thread::sleep_for(kDoubleClickGap);
    }
  }
  // Keys by name; "Control_L+s" holds the first down while the second goes.
  void keys(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      const size_t plus = name.find('+');
      const std::string held = plus == std::string::npos ? "" : name.substr(0, plus);
      const std::string key = plus == std::string::npos ? name : name.substr(plus + 1);
      const KeyCode heldCode =
          held.empty() ? 0 : XKeysymToKeycode(display_, XStringToKeysym(held.c_str()));
      const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(key.c_str()));
      if (heldCode) XTestFakeKeyEvent(display_, heldCode, True, 0);
      XTestFakeKeyEvent(display_, code, True, 0);
      XTestFakeKeyEvent(display_, code, False, 0);
      if (heldCode) XTestFakeKeyEvent(display_, heldCode, False, 0);
      XSync(display_, False);
      std::this_thread::sleep_for(kKeyGap);
    }
  }

  // The window's pixels as 0xRRGGBB, row by row; empty when it cannot be read.
  std::vector<uint32_t> capture(Window window, int x, int y, int width, int height) const {
    std::vector<uint32_t> pixels;
    XImage* image =
        XGetImage(display_, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        const unsigned long p = XGetPixel(image, column, row);
        pixels.push_back(uint32_t(channelOf(p, image->red_mask)) << 16 |
                         uint32_t(channelOf(p, image->green_mask)) << 8 |
                         channelOf(p, image->blue_mask));
      }
    XDestroyImage(image);
    return pixels;
  }
  std::vector<uint32_t> capture(Window window, int width, int height) const {
    return capture(window, 0, 0, width, height);
  }

  // With TYX27_UI_SHOTS naming a folder, the whole screen as a PPM picture,
  // for a person to look at what the test saw.
  void shoot(const std::string& name) const {
    const char* folder = std::getenv("TYX27_UI_SHOTS");
    if (!folder) return;
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int height = DisplayHeight(display_, DefaultScreen(display_));
    const std::vector<uint32_t> pixels = capture(root(), width, height);
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (uint32_t p : pixels) out << char(p >> 16) << char(p >> 8) << char(p);
  }

  Window root() const { return DefaultRootWindow(display_); }

 private:
  static constexpr auto kSettle = std::chrono::milliseconds(80);
  static constexpr auto kDoubleClickGap = std::chrono::milliseconds(60);
  static constexpr auto kKeyGap = std::chrono::milliseconds(30);

  void settle() const {
    XSync(display_, False);
    std::this_thread::sleep_for(kSettle);
  }

  Display* display_;
};

}  // namespace tyx::test
