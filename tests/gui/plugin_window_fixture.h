#pragma once

// The plug-in's editor as a Linux host shows it: our own small host loads the
// module through its entry point, opens the editor in a top-level window of an
// X server of the test's own, drives it with real X input (XTest) and reads
// back what reached the parameters and the host, and what the window shows.
// Each test has a settings store of its own (the zoom the user picks is kept
// there).

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "effect/screenshot_request.h"
#include "platform/gui/image.h"
#include "platform/vst/aeffect.h"
#include "support/screenshot_file.h"
#include "support/temporary_folder.h"
#include "support/xvfb_server.h"

namespace plugin_window {

constexpr int kWidth = 875;
constexpr int kHeight = 171;
constexpr int kWindowX = 40;
constexpr int kWindowY = 50;
// Room for the window at 200 % and the preset list's pop-up below it.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1280;
constexpr unsigned kLeftButton = 1;
constexpr unsigned kRightButton = 3;

// What the host answers when the editor asks it to size the window.
enum class SizeWindowAnswer { kUnknown, kRefused, kGranted };

struct Host {
  std::vector<std::string> edits;  // "begin 2", "end 2"
  std::vector<std::pair<VstInt32, float>> automated;
  SizeWindowAnswer sizeWindow = SizeWindowAnswer::kUnknown;
  std::vector<std::pair<int, int>> sizeRequests;  // width, height
  // The host's own window, which it resizes when it grants a size.
  Display* display = nullptr;
  Window window = 0;
};
inline Host g_host;

inline VstIntPtr sizeWindowAnswer(VstInt32 width, VstIntPtr height) {
  g_host.sizeRequests.emplace_back(width, int(height));
  if (g_host.sizeWindow != SizeWindowAnswer::kGranted) return 0;
  XResizeWindow(g_host.display, g_host.window, unsigned(width), unsigned(height));
  XSync(g_host.display, False);
  return 1;
}

inline VstIntPtr VST_CALL hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                       void* ptr, float opt) {
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterBeginEdit:
      g_host.edits.push_back("begin " + std::to_string(index));
      return 1;
    case audioMasterEndEdit:
      g_host.edits.push_back("end " + std::to_string(index));
      return 1;
    case audioMasterAutomate:
      g_host.automated.emplace_back(index, opt);
      return 1;
    case audioMasterCanDo:
      return ptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0 &&
                     g_host.sizeWindow != SizeWindowAnswer::kUnknown
                 ? 1
                 : 0;
    case audioMasterSizeWindow:
      return sizeWindowAnswer(index, value);
    default:
      return 0;
  }
}

inline tyx::test::XvfbServer* server = nullptr;

// A picture of the editor's window, or of what the plug-in draws: 0xRRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

class PluginWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = tyx::test::startXvfb(24, kScreenWidth, kScreenHeight); }
  static void TearDownTestSuite() { tyx::test::stopXvfb(server); }

  void SetUp() override {
    if (!server) GTEST_SKIP() << "Xvfb is not installed";
    setenv("DISPLAY", server->display().c_str(), 1);
    unsetenv("GDK_SCALE");
    configHome = std::make_unique<tyx::test::ScopedConfigHome>();
    g_host = {};
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), kWindowX, kWindowY, kWidth,
                                 kHeight, 0, 0, BlackPixel(display, DefaultScreen(display)));
    XMapWindow(display, window);
    XSync(display, False);
    g_host.display = display;
    g_host.window = window;
    beforeLoading();
    loadPlugin();
  }
  // What a test sets before the plug-in starts (the settings store, the
  // display's resources).
  virtual void beforeLoading() {}

  void loadPlugin() {
    module = dlopen(TYX27_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(module, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    effect = entry(hostCallback);
    ASSERT_NE(effect, nullptr);
    dispatch(effOpen);
    ASSERT_TRUE(effect->flags & effFlagsHasEditor);
  }

  void TearDown() override {
    if (effect) {
      dispatch(effEditClose);
      dispatch(effClose);
    }
    if (display) {
      XDeleteProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER);
      XDestroyWindow(display, window);
      XCloseDisplay(display);
    }
    if (module) dlclose(module);
    configHome.reset();
  }

  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }
  float parameter(int index) { return effect->getParameter(effect, index); }

  // The editor's size as effEditGetRect gives it.
  bool editorRect(int& width, int& height) {
    ERect* rect = nullptr;
    if (!dispatch(effEditGetRect, 0, 0, &rect) || !rect) return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return true;
  }
  // As a host opens it: its window made the size effEditGetRect says, which
  // must be the one expected.
  bool openEditor(int width = kWidth, int height = kHeight) {
    int w = 0, h = 0;
    if (!editorRect(w, h) || w != width || h != height) return false;
    XResizeWindow(display, window, unsigned(w), unsigned(h));
    XSync(display, False);
    const bool opened = dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(window)) == 1;
    idleFor(100);
    return opened;
  }
  // The host's idle, about 30 times a second in a real host; faster here.
  void idleFor(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      dispatch(effEditIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XSync(display, False);
  }

  // Real input: the pointer moves in screen coordinates, buttons press and release.
  void moveTo(int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), kWindowX + x, kWindowY + y, 0);
    XSync(display, False);
    idleFor(30);
  }
  void press(unsigned button = kLeftButton) {
    XTestFakeButtonEvent(display, button, True, 0);
    XSync(display, False);
    idleFor(30);
  }
  void release(unsigned button = kLeftButton) {
    XTestFakeButtonEvent(display, button, False, 0);
    XSync(display, False);
    idleFor(30);
  }
  void clickAt(int x, int y, unsigned button = kLeftButton) {
    moveTo(x, y);
    press(button);
    release(button);
  }
  // Moves up by distance pixels in steps, the button held, and lets go.
  void dragUp(int x, int y, int distance) {
    moveTo(x, y);
    press();
    constexpr int kStep = 10;
    for (int moved = kStep; moved < distance; moved += kStep) moveTo(x, y - moved);
    moveTo(x, y - distance);
    release();
  }
  void key(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XSync(display, False);
    idleFor(20);
  }
  void type(const std::string& text) {
    for (char c : text) key(c == ' ' ? XK_space : static_cast<KeySym>(c));
  }

  // The pop-up a menu opened: a mapped top-level window that is not ours.
  bool findPopup(int& x, int& y, int& width, int& height) {
    Window root = 0, parentOfRoot = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parentOfRoot, &children, &count);
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (children[i] == window || !XGetWindowAttributes(display, children[i], &attributes))
        continue;
      if (attributes.map_state != IsViewable || !attributes.override_redirect) continue;
      x = attributes.x;
      y = attributes.y;
      width = attributes.width;
      height = attributes.height;
      found = true;
    }
    if (children) XFree(children);
    return found;
  }

  // The current preset's name and index, as the host reads them.
  std::string programName() {
    char name[64] = {};
    dispatch(effGetProgramName, 0, 0, name);
    return name;
  }
  int currentPreset() {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    if (size < 16 || !data) return -1;
    int32_t index = 0;
    std::memcpy(&index, static_cast<const unsigned char*>(data) + 12, sizeof index);
    return index;
  }

  // The editor's child window in the host's, 0 when there is none.
  Window editorWindow() {
    Window root = 0, parentOfWindow = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, window, &root, &parentOfWindow, &children, &count);
    const Window child = count > 0 ? children[0] : 0;
    if (children) XFree(children);
    return child;
  }
  bool editorWindowSize(int& width, int& height) {
    XWindowAttributes attributes;
    const Window child = editorWindow();
    if (!child || !XGetWindowAttributes(display, child, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
  }
  // The editor's child window, as the server holds its pixels.
  Picture capture() {
    int width = 0, height = 0;
    const Window child = editorWindow();
    if (!child || !editorWindowSize(width, height)) return Picture{};
    return pixelsOf(child, 0, 0, width, height);
  }
  // A part of the screen (a pop-up and what lies around it).
  Picture captureScreen(int x, int y, int width, int height) {
    return pixelsOf(DefaultRootWindow(display), x, y, width, height);
  }
  Picture pixelsOf(Window drawable, int x, int y, int width, int height) {
    Picture picture;
    XImage* image =
        XGetImage(display, drawable, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        picture.pixels.push_back(uint32_t(tyx::test::channelOf(p, image->red_mask)) << 16 |
                                 uint32_t(tyx::test::channelOf(p, image->green_mask)) << 8 |
                                 tyx::test::channelOf(p, image->blue_mask));
      }
    }
    XDestroyImage(image);
    return picture;
  }
  // What the plug-in draws without a display at that density, in the same
  // packing: the open window itself, or one of its own while closed.
  Picture headlessRender(int density = 100) {
    Picture picture;
    tyx::ScreenshotRequest size{0, 0, nullptr, density};
    if (dispatch(effVendorSpecific, tyx::kScreenshotRequest, 0, &size) != 1) return picture;
    std::vector<unsigned char> rgba(size_t(size.width) * size_t(size.height) * 4);
    tyx::ScreenshotRequest request{size.width, size.height, rgba.data(), density};
    if (dispatch(effVendorSpecific, tyx::kScreenshotRequest, 0, &request) != 1) return picture;
    picture.width = size.width;
    picture.height = size.height;
    for (size_t i = 0; i < rgba.size(); i += 4)
      picture.pixels.push_back(uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
    return picture;
  }

  std::unique_ptr<tyx::test::ScopedConfigHome> configHome;
  void* module = nullptr;
  AEffect* effect = nullptr;
  Display* display = nullptr;
  Window window = 0;
};

// The pixels of a region of a 100 % window, row after row.
inline std::vector<uint32_t> region(const Picture& window, int left, int top, int right,
                                    int bottom) {
  std::vector<uint32_t> out;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) out.push_back(window.pixels[size_t(y) * kWidth + x]);
  return out;
}

// How many pixels two pictures of one size differ in.
inline size_t differingPixels(const Picture& a, const Picture& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    differing += a.pixels[i] != b.pixels[i];
  return differing;
}

// With TYX_SCREENSHOT_DIR set, kept as a PPM to be looked at.
inline void keepScreenshot(const Picture& picture, const char* name) {
  gui::Image image(picture.width, picture.height);
  for (size_t i = 0; i < picture.pixels.size() && i < image.pixels.size(); ++i) {
    const uint32_t p = picture.pixels[i];
    image.pixels[i] = gui::packRgba(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
  }
  tyx::test::saveScreenshotIfAsked(image, name);
}

}  // namespace plugin_window
