// The plug-in's editor as a Linux host shows it: our own small host loads the
// module through its entry point, opens the editor in a top-level window of an
// X server of the test's own, drives it with real X input (XTest) and checks
// what reached the parameters and the host, and that the window shows the
// pixels the plug-in draws without a display.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "effect/screenshot_request.h"
#include "platform/vst/aeffect.h"
#include "support/xvfb_server.h"

namespace {

using tyx::test::channelOf;
using tyx::test::XvfbServer;

// Each test loads the module in SetUp, maps a parent window, and lets openEditor embed the editor
// in it. The input helpers send events through the X server and then idle the plug-in so that it
// can handle them. Its calls to the host are recorded in g_host by hostCallback, while capture
// reads the server's pixels and headlessRender asks the plug-in for its own drawing. TearDown
// closes the editor before the window and the module go; the X server is shared by the whole
// suite.
constexpr int kWidth = 875;
constexpr int kHeight = 171;
// The parent window's place on the screen. moveTo adds it to editor coordinates, so (737, 47)
// becomes (777, 97); if the window were placed elsewhere, clicks would miss their controls.
constexpr int kWindowX = 40;
constexpr int kWindowY = 50;

struct Host {
  std::vector<std::string> edits;  // "begin 2", "end 2"
  std::vector<std::pair<VstInt32, float>> automated;
};
// Global because the callback is a plain function that receives no pointer to the fixture. SetUp
// empties it, so records do not carry over between tests.
Host g_host;

// The plug-in may call this from inside its entry point, before the fixture has an effect pointer,
// so it works from the opcode, index and value alone. Unhandled opcodes answer 0.
VstIntPtr VST_CALL hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                                float opt) {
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
    default:
      return 0;
  }
}

// Stays null when no server could be started, which SetUp turns into skipped tests.
XvfbServer* server = nullptr;

class PluginWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = tyx::test::startXvfb(); }
  static void TearDownTestSuite() { tyx::test::stopXvfb(server); }

  void SetUp() override {
    // Skipping leaves SetUp at once, yet GoogleTest still runs TearDown. That is why the handles
    // start as null and are tested there.
    if (!server) GTEST_SKIP() << "Xvfb is not installed";
    // Must precede XOpenDisplay(nullptr), which reads DISPLAY, and the loading of the plug-in, so
    // that both use the test's server.
    setenv("DISPLAY", server->display().c_str(), 1);
    // Points configuration lookups that follow XDG at the temporary directory instead of the
    // user's own settings.
    setenv("XDG_CONFIG_HOME", ::testing::TempDir().c_str(), 1);
    g_host = {};
    module = dlopen(TYX27_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(module, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    effect = entry(hostCallback);
    ASSERT_NE(effect, nullptr);
    dispatch(effOpen);
    ASSERT_TRUE(effect->flags & effFlagsHasEditor);

    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), kWindowX, kWindowY, kWidth,
                                 kHeight, 0, 0, BlackPixel(display, DefaultScreen(display)));
    XMapWindow(display, window);
    // Waits until the server has created the window. Its ID is later handed to the plug-in, which
    // could otherwise name a window the server does not know yet.
    XSync(display, False);
  }

  // The order matters: the editor closes while its parent window still exists, and effClose runs
  // while the module's code is still loaded. After a SetUp that stopped halfway, only what was
  // reached is released.
  void TearDown() override {
    if (effect) {
      dispatch(effEditClose);
      dispatch(effClose);
    }
    if (display) {
      XDestroyWindow(display, window);
      XCloseDisplay(display);
    }
    if (module) dlclose(module);
  }

  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                     void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
  }
  float parameter(int index) { return effect->getParameter(effect, index); }

  // Fails when the plug-in gives no rectangle or one that is not 875 x 171, because the click
  // positions and the pixel indexing depend on that size. The idle time after opening lets the
  // editor create and paint its window before a test sends input or captures.
  bool openEditor() {
    ERect* rect = nullptr;
    if (!dispatch(effEditGetRect, 0, 0, &rect) || !rect) return false;
    if (rect->right - rect->left != kWidth || rect->bottom - rect->top != kHeight) return false;
    const bool opened = dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(window)) == 1;
    idleFor(100);
    return opened;
  }
  // The host's idle, about 30 times a second in a real host; faster here.
  void idleFor(int milliseconds) {
    // The deadline is checked between rounds, so a slow idle call can make the wait longer than
    // asked. The steady clock keeps it independent of changes to the system time.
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
  // Acts wherever the pointer stands, so a moveTo has to come first. Between press and release,
  // further moveTo calls make a drag.
  void press() {
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
    idleFor(30);
  }
  void release() {
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    idleFor(30);
  }
  void clickAt(int x, int y) {
    moveTo(x, y);
    press();
    release();
  }

  // The editor's child window, as the server holds its pixels.
  std::vector<uint32_t> capture() {
    Window root = 0, parentOfWindow = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, window, &root, &parentOfWindow, &children, &count);
    // The editor is taken to be the first child of the parent window; without a child the parent
    // itself is read.
    const Window child = count > 0 ? children[0] : window;
    if (children) XFree(children);
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, child, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    // An empty result means that the picture could not be read. The whole-window test checks the
    // sizes before it compares pixels.
    if (!image) return pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        // The image's own masks find the channels, so the server's pixel layout does not matter.
        // The result is 0xRRGGBB, the same packing as headlessRender, which lets the two be
        // compared directly.
        pixels.push_back(uint32_t(channelOf(p, image->red_mask)) << 16 |
                         uint32_t(channelOf(p, image->green_mask)) << 8 |
                         channelOf(p, image->blue_mask));
      }
    }
    XDestroyImage(image);
    return pixels;
  }
  // What the plug-in draws without a display, in the same packing.
  std::vector<uint32_t> headlessRender() {
    // Four bytes a pixel, 875 * 171 * 4 = 598500 in all. The plug-in writes through the request's
    // pointer during the dispatch, so the buffer must live until it returns. Alpha is dropped when
    // packing.
    std::vector<unsigned char> rgba(size_t(kWidth) * kHeight * 4);
    tyx::ScreenshotRequest request{kWidth, kHeight, rgba.data()};
    std::vector<uint32_t> pixels;
    if (dispatch(effVendorSpecific, tyx::kScreenshotRequest, 0, &request) != 1) return pixels;
    for (size_t i = 0; i < rgba.size(); i += 4)
      pixels.push_back(uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
    return pixels;
  }

  void* module = nullptr;
  AEffect* effect = nullptr;
  Display* display = nullptr;
  Window window = 0;
};

constexpr int kMainIn = 0;
constexpr int kMainMix = 2;
// The parameter that holds the controller assigned to parameter kMainIn; the assignments lie 48
// above the parameters they belong to.
constexpr int kControllerOfMainIn = 48 + kMainIn;

// The pixels of a region of the window, row after row.
std::vector<uint32_t> region(const std::vector<uint32_t>& window, int left, int top, int right,
                             int bottom) {
  // The right and bottom bounds are exclusive, and the source must be a full picture kWidth pixels
  // wide.
  std::vector<uint32_t> out;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) out.push_back(window[size_t(y) * kWidth + x]);
  return out;
}

// A control change on channel 1, as a host delivers MIDI before a block.
void sendControlChange(AEffect* effect, int controller, int value) {
  VstMidiEvent midi{};
  midi.type = kVstMidiType;
  midi.byteSize = sizeof(VstMidiEvent);
  midi.midiData[0] = static_cast<char>(0xB0);
  midi.midiData[1] = static_cast<char>(controller);
  midi.midiData[2] = static_cast<char>(value);
  VstEvents events{};
  events.numEvents = 1;
  // The event and its list live on the stack, so they are valid only during the dispatcher call
  // below.
  events.events[0] = reinterpret_cast<VstEvent*>(&midi);
  effect->dispatcher(effect, effProcessEvents, 0, 0, &events, 0.0f);
}
constexpr int kDlyLFbInv = 7;
constexpr int kDlyLRange = 30;

// The drag goes up 50 pixels in five steps, and 50 / 200 adds 0.25 to the starting 0.5. The
// tolerance of 0.006 is just over one pixel's worth, 1 / 200 = 0.005.
TEST_F(PluginWindowTest, KnobDragMovesItsParameterInsideOneHostEdit) {
  ASSERT_TRUE(openEditor());
  effect->setParameter(effect, kMainMix, 0.5f);
  idleFor(50);
  // Drops whatever was recorded while opening and setting up, so that the first entry belongs to
  // the drag.
  g_host.edits.clear();
  moveTo(737, 47);  // the mix knob's centre
  press();
  for (int step = 1; step <= 5; ++step) moveTo(737, 47 - 10 * step);
  release();
  EXPECT_NEAR(parameter(kMainMix), 0.75f, 0.006f) << "50 px of a 200 px range";
  ASSERT_GE(g_host.edits.size(), 2u);
  EXPECT_EQ(g_host.edits.front(), "begin 2");
  EXPECT_EQ(g_host.edits.back(), "end 2");
  ASSERT_FALSE(g_host.automated.empty());
  EXPECT_EQ(g_host.automated.back().first, kMainMix);
}

TEST_F(PluginWindowTest, SwitchAndButtonClicksSetTheirParameters) {
  ASSERT_TRUE(openEditor());
  clickAt(137, 31);  // the left range switch's middle third
  EXPECT_FLOAT_EQ(parameter(kDlyLRange), 0.5f);
  const float inverted = parameter(kDlyLFbInv);
  clickAt(270, 37);
  // The button writes 0.75 for on and 0.25 for off, not 1 and 0, so the expected value depends on
  // the side of 0.5 it started from.
  EXPECT_FLOAT_EQ(parameter(kDlyLFbInv), inverted < 0.5f ? 0.75f : 0.25f);
}

TEST_F(PluginWindowTest, TheWindowShowsWhatThePluginDrawsWithoutADisplay) {
  ASSERT_TRUE(openEditor());
  moveTo(500, 160);  // over the background: the display shows the tempo
  // Drawn while the editor is open and the pointer rests on the background, so both pictures show
  // the same state.
  const std::vector<uint32_t> drawn = headlessRender();
  idleFor(100);
  const std::vector<uint32_t> shown = capture();
  ASSERT_EQ(drawn.size(), size_t(kWidth) * kHeight);
  ASSERT_EQ(shown.size(), drawn.size());
  size_t differing = 0;
  for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != shown[i];
  EXPECT_EQ(differing, 0u);
}

TEST_F(PluginWindowTest, TheDisplayShowsTheValueOfTheKnobUnderThePointer) {
  ASSERT_TRUE(openEditor());
  // Left, top, right and bottom of the area where the value is drawn, the last two exclusive.
  const int digits[] = {293, 21, 364, 46};
  moveTo(500, 160);
  idleFor(100);
  // Taken before the pointer reaches the knob, as the reference that the knob's value must differ
  // from.
  const std::vector<uint32_t> tempo = region(capture(), digits[0], digits[1], digits[2], digits[3]);
  moveTo(737, 47);  // over the mix knob
  idleFor(100);
  const std::vector<uint32_t> shown = capture();
  EXPECT_NE(region(shown, digits[0], digits[1], digits[2], digits[3]), tempo);
  const std::vector<uint32_t> drawn = headlessRender();
  ASSERT_EQ(drawn.size(), shown.size());
  EXPECT_EQ(region(drawn, digits[0], digits[1], digits[2], digits[3]),
            region(shown, digits[0], digits[1], digits[2], digits[3]));
}

// Follows one whole learn: button on, a knob chosen by dragging it, then a control change that
// assigns the controller and ends learning. The pointer stays on the knob after the drag, which
// makes the display name its controller in the later pictures.
TEST_F(PluginWindowTest, LearnEndsOnAMidiControllerAndTheDisplayNamesIt) {
  ASSERT_TRUE(openEditor());
  const int learn[] = {790, 155, 814, 171};
  const int names[] = {692, 157, 782, 169};
  const std::vector<uint32_t> before = capture();
  clickAt(802, 163);  // learn on
  EXPECT_NE(region(capture(), learn[0], learn[1], learn[2], learn[3]),
            region(before, learn[0], learn[1], learn[2], learn[3]));
  moveTo(690, 47);  // the input knob: a small drag makes it the learn target
  press();
  moveTo(690, 40);
  release();
  sendControlChange(effect, 7, 64);
  idleFor(100);
  // Controller 7 is stored at the middle of the eighth of 129 equal steps: 7.5 / 129 is about
  // 0.058.
  EXPECT_FLOAT_EQ(parameter(kControllerOfMainIn), (7 + 0.5f) / 129.0f);
  const std::vector<uint32_t> after = capture();
  EXPECT_EQ(region(after, learn[0], learn[1], learn[2], learn[3]),
            region(before, learn[0], learn[1], learn[2], learn[3]))
      << "learn ended: the button is off again";
  const std::vector<uint32_t> drawn = headlessRender();
  EXPECT_EQ(region(drawn, names[0], names[1], names[2], names[3]),
            region(after, names[0], names[1], names[2], names[3]));
  EXPECT_NE(region(after, names[0], names[1], names[2], names[3]),
            region(before, names[0], names[1], names[2], names[3]))
      << "the display names the new controller of the knob under the pointer";
}

// Closing twice and idling in between must do no harm, and the editor must open again in the same
// parent window. The click proves that the new window takes input, not just that opening reported
// success.
TEST_F(PluginWindowTest, ClosingAndReopeningGivesAWorkingWindow) {
  ASSERT_TRUE(openEditor());
  dispatch(effEditClose);
  dispatch(effEditIdle);  // idle without a window
  dispatch(effEditClose);
  ASSERT_TRUE(openEditor());
  clickAt(137, 31);
  EXPECT_FLOAT_EQ(parameter(kDlyLRange), 0.5f);
}

}  // namespace
