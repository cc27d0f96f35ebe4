// The X11 backend under a real X server: the test starts its own Xvfb, makes
// a parent window as a host would, opens frames in it, drives them with XTest
// and reads the window's pixels back. Skipped when Xvfb is not installed.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "gui_test_support.h"
#include "support/xvfb_server.h"
#include "platform/gui/native_window_x11.h"

namespace {

using namespace std::chrono_literals;
using tyx::test::channelOf;
using tyx::test::findXvfb;
using tyx::test::XvfbServer;

// Checks the window backend at two levels: frames with views that get real pointer input, and a
// bare window whose calls are made in the wrong order or on a dead parent. The fixture acts as the
// host, with its own connection and parent window, and the tests idle their frames until the input
// or drawing has arrived. Correct drawing is judged by reading the window back and comparing it
// with the frame's own pixels or with a twin frame that has no display. The fixture's tests share
// this one server, which is null if it could not be started; the 16-bit test runs its own.
XvfbServer* server = nullptr;

const CRect kFrameRect(0, 0, 240, 80);
const CRect kButtonRect(10, 10, 50, 50);
// 37 by 36 pixels, the size of one picture in the strip that Scene makes for the knob.
const CRect kKnobRect(100, 10, 137, 46);
const CRect kTextRect(150, 50, 235, 70);

// The window's pixels as the server holds them, in the frame's size.
gui::Image captureWindow(Display* display, Window window) {
  const int width = int(kFrameRect.getWidth()), height = int(kFrameRect.getHeight());
  gui::Image out(width, height);
  XImage* image =
      XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      out.at(x, y) = gui::packRgba(channelOf(p, image->red_mask), channelOf(p, image->green_mask),
                                   channelOf(p, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return out;
}

// The scene both frames show: a strip as background, a probe that counts
// clicks, a knob and a line of text.
struct Scene {
  guitest::ProbeView* probe = nullptr;
  CAnimKnob* knob = nullptr;

  void build(CFrame* frame, CControlListener* listener) {
    // Four pictures of 240 by 20 stacked up give 240 by 80, exactly the frame's size.
    CBitmap* background = guitest::makeStrip(240, 20, 4);
    frame->setBackground(background);
    // Gives up the reference held here, so it has to come after the frame has been given the
    // bitmap; the knob's strip below follows the same order.
    background->forget();
    probe = new guitest::ProbeView(kButtonRect);
    frame->addView(probe);
    CBitmap* strip = guitest::makeStrip(37, 36, 101);
    knob = new CAnimKnob(kKnobRect, listener, 3, 101, 36, strip);
    strip->forget();
    // The drag test starts from this middle value.
    knob->setValue(0.5f);
    frame->addView(knob);
    auto* text = new CParamDisplay(kTextRect, nullptr, kNoFrame);
    // The value is ignored, so the text is the same in both frames and the comparison covers text
    // drawing too.
    text->setValueToString([](float) { return std::string("Tyx v.1.6.0"); });
    text->setFont(kNormalFontSmall);
    frame->addView(text);
  }
};

class X11WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = tyx::test::startXvfb(); }
  static void TearDownTestSuite() { tyx::test::stopXvfb(server); }

  void SetUp() override {
    if (!server) GTEST_SKIP() << "Xvfb is not installed";
    // XOpenDisplay(nullptr) reads this variable, so it must be set first. The backend is handed
    // only a parent window, no display, and has to find the same server.
    setenv("DISPLAY", server->display().c_str(), 1);
    host = XOpenDisplay(nullptr);
    ASSERT_NE(host, nullptr);
    parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 20, 30, 300, 120, 0, 0,
                                 WhitePixel(host, DefaultScreen(host)));
    XMapWindow(host, parent);
    // The parent must exist on the server before a frame asks for it by its id.
    XSync(host, False);
  }
  void TearDown() override {
    // host is null after a skip, and then there is nothing to release. Frames are not tracked
    // here: a test closes its own before it ends.
    if (!host) return;
    XDestroyWindow(host, parent);
    XCloseDisplay(host);
  }

  // The backend is passed in, so a test chooses what the frame runs on. When the window can't
  // open, the frame exists but getNativeWindow is null, which is why the tests check that first.
  CFrame* openFrame(std::unique_ptr<gui::X11Window> window, void* parentHandle) {
    return new CFrame(kFrameRect, &editor, std::move(window), parentHandle);
  }
  void* parentHandle() const { return reinterpret_cast<void*>(uintptr_t(parent)); }

  // Idles the frame until the condition holds, at most two seconds.
  template <typename Condition>
  bool idleUntil(CFrame* frame, Condition condition) {
    for (int i = 0; i < 200; ++i) {
      frame->idle();
      if (condition()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Real pointer input to the server, at frame coordinates.
  void moveTo(CFrame* frame, CPoint where) {
    auto* window = static_cast<gui::X11Window*>(frame->getNativeWindow());
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(host, Window(window->windowId()), DefaultRootWindow(host), int(where.x),
                          int(where.y), &rootX, &rootY, &child);
    XTestFakeMotionEvent(host, DefaultScreen(host), rootX, rootY, CurrentTime);
    XSync(host, False);
  }
  // Button 1 is the left one, 3 the right one, and 4 to 7 are how X reports wheel notches. The
  // sync makes the server take in each event before the next is sent.
  void button(bool down, unsigned number = 1) {
    XTestFakeButtonEvent(host, number, down ? True : False, CurrentTime);
    XSync(host, False);
  }

  gui::Image capture(CFrame* frame) {
    auto* window = static_cast<gui::X11Window*>(frame->getNativeWindow());
    return captureWindow(host, Window(window->windowId()));
  }

  Display* host = nullptr;
  Window parent = 0;
  guitest::RecordingEditor editor;
  guitest::RecordingListener listener;
};

// Returns -1 for pictures of different sizes, so a mismatch in size can't pass for 0 differences.
// Only the low 24 bits count: pixels that differ just in the top byte are equal.
int differingPixels(const gui::Image& a, const gui::Image& b) {
  if (a.pixels.size() != b.pixels.size()) return -1;
  int count = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    count += (a.pixels[i] & 0xffffff) != (b.pixels[i] & 0xffffff);
  }
  return count;
}

// Writes a picture as binary PPM, for looking at it.
void writePpm(const gui::Image& image, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (gui::Pixel p : image.pixels) {
    const char rgb[3] = {char(gui::redOf(p)), char(gui::greenOf(p)), char(gui::blueOf(p))};
    out.write(rgb, 3);
  }
}

TEST_F(X11WindowTest, ClickAndDragReachTheViewsAndThePixelsMatchTheHeadlessRender) {
  CFrame* frame = openFrame(std::make_unique<gui::X11Window>(), parentHandle());
  ASSERT_NE(frame->getNativeWindow(), nullptr) << "the child window did not open";
  Scene scene;
  scene.build(frame, &listener);
  frame->idle();

  moveTo(frame, CPoint(20, 20));
  button(true);
  button(false);
  // The release comes after the press, so once it has arrived the press must have been counted as
  // well.
  ASSERT_TRUE(idleUntil(frame, [&] { return scene.probe->ups == 1; }));
  EXPECT_EQ(scene.probe->downs, 1);
  EXPECT_EQ(scene.probe->lastWhere, CPoint(20, 20));
  EXPECT_EQ(scene.probe->lastButtons & kLButton, kLButton);

  // Linear mode: 40 pixels up is a fifth of the range.
  moveTo(frame, CPoint(118, 40));
  button(true);
  // The press has to be handled at y 40 before the pointer moves, because the drag is measured
  // from there.
  ASSERT_TRUE(idleUntil(frame, [&] { return scene.knob->isEditing(); }));
  moveTo(frame, CPoint(118, 0));
  // 0.6 lies halfway between the start at 0.5 and the goal of 0.5 + 0.2 = 0.7, so the wait ends
  // only when the motion has arrived.
  ASSERT_TRUE(idleUntil(frame, [&] { return scene.knob->getValue() > 0.6f; }));
  button(false);
  ASSERT_TRUE(idleUntil(frame, [&] { return !scene.knob->isEditing(); }));
  EXPECT_NEAR(scene.knob->getValue(), 0.7f, 1e-6);
  // One begin and one end for the whole drag, with the knob's tag 3; neither the click on the
  // probe nor setValue adds to the list.
  EXPECT_EQ(editor.edits, (std::vector<std::string>{"begin 3", "end 3"}));

  // The same scene in the same state, drawn without a display.
  CFrame* headless =
      new CFrame(kFrameRect, &editor, std::make_unique<gui::HeadlessWindow>(), nullptr);
  Scene twin;
  twin.build(headless, nullptr);
  // Takes the knob's actual value rather than 0.7, so a rounding difference can't show up in the
  // pixels.
  twin.knob->setValue(scene.knob->getValue());
  headless->drawAll();

  // The server draws our connection's requests in its own time.
  idleUntil(frame, [&] { return differingPixels(capture(frame), headless->getPixels()) == 0; });
  const gui::Image shown = capture(frame);
  if (const char* path = std::getenv("TYX_GUI_SCREENSHOT")) writePpm(shown, path);
  EXPECT_EQ(differingPixels(shown, headless->getPixels()), 0);
  headless->close();
  frame->close();
}

// Records the flags of every press and the wheel notches.
class PressRecorder : public CView {
 public:
  using CView::CView;
  CMouseEventResult onMouseDown(CPoint&, int32_t buttons) override {
    presses.push_back(buttons);
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseUp(CPoint&, int32_t) override {
    ++releases;
    return kMouseEventHandled;
  }
  bool onWheel(const CPoint&, float distance, int32_t) override {
    wheel.push_back(distance);
    return true;
  }
  std::vector<int32_t> presses;
  std::vector<float> wheel;
  int releases = 0;
};

TEST_F(X11WindowTest, DoubleClicksRightButtonAndWheelNotches) {
  CFrame* frame = openFrame(std::make_unique<gui::X11Window>(), parentHandle());
  ASSERT_NE(frame->getNativeWindow(), nullptr);
  auto* recorder = new PressRecorder(kButtonRect);
  frame->addView(recorder);
  moveTo(frame, CPoint(20, 20));
  // The third press is a plain one again: the double click uses up the first two, so a new pair
  // would start here.
  for (int i = 0; i < 3; ++i) {  // three quick clicks: the second is a double click
    button(true);
    button(false);
  }
  moveTo(frame, CPoint(40, 40));  // quick, but too far from the last press
  button(true);
  button(false);
  // The right press follows at once and at the same spot, yet is no double click, because the
  // press before it was of another button.
  button(true, 3);
  button(false, 3);
  // Three clicks, one at the far spot and one with the right button make five releases; waiting
  // for the last one means the presses are in too.
  ASSERT_TRUE(idleUntil(frame, [&] { return recorder->releases == 5; }));
  EXPECT_EQ(recorder->presses, (std::vector<int32_t>{kLButton, kLButton | kDoubleClick, kLButton,
                                                     kLButton, kRButton}));

  for (unsigned wheelButton : {4u, 5u, 6u, 7u}) {
    button(true, wheelButton);
    button(false, wheelButton);
  }
  ASSERT_TRUE(idleUntil(frame, [&] { return recorder->wheel.size() == 4; }));
  // Up (4) and right (7) count as +1, down (5) and left (6) as -1. The eight events make only four
  // notches, because just the press of a wheel button counts.
  EXPECT_EQ(recorder->wheel, (std::vector<float>{1, -1, -1, 1}));
  EXPECT_EQ(recorder->releases, 5);  // wheel buttons make no releases
  frame->close();
}

TEST_F(X11WindowTest, ExposeRepaintsFromTheLastPixels) {
  CFrame* frame = openFrame(std::make_unique<gui::X11Window>(), parentHandle());
  ASSERT_NE(frame->getNativeWindow(), nullptr);
  Scene scene;
  scene.build(frame, &listener);
  ASSERT_TRUE(
      idleUntil(frame, [&] { return differingPixels(capture(frame), frame->getPixels()) == 0; }));
  const gui::Image before = capture(frame);
  // Covering and uncovering the child clears it and sends an expose.
  XUnmapWindow(host, parent);
  XMapWindow(host, parent);
  XSync(host, False);
  // The frame has not been idled since the remapping, so its window must still be blank. Without
  // this check the match below could come from pixels that were never lost.
  EXPECT_NE(capture(frame).pixels, before.pixels) << "the remapped window kept its pixels";
  ASSERT_TRUE(idleUntil(frame, [&] { return capture(frame).pixels == before.pixels; }));
  frame->close();
}

TEST_F(X11WindowTest, TwoFramesInOneParentShareNothing) {
  CFrame* first = openFrame(std::make_unique<gui::X11Window>(), parentHandle());
  CFrame* second = openFrame(std::make_unique<gui::X11Window>(), parentHandle());
  ASSERT_NE(first->getNativeWindow(), nullptr);
  ASSERT_NE(second->getNativeWindow(), nullptr);
  auto* probe = new guitest::ProbeView(kButtonRect);
  first->addView(probe);
  // Both windows have the same parent and the same place, so closing one must leave the other's
  // window and connection untouched.
  first->close();  // the second one goes on working
  second->addView(new guitest::ProbeView(kButtonRect));
  second->idle();
  EXPECT_TRUE(second->getNativeWindow()->isOpen());
  second->close();
}

TEST_F(X11WindowTest, BadParentsAndCallsOutOfOrderAreHarmless) {
  gui::X11Window window;
  EXPECT_FALSE(window.open(nullptr, 10, 10));
  // An id that names no window on this server: open has to report failure instead of letting the
  // protocol error end the process.
  EXPECT_FALSE(window.open(reinterpret_cast<void*>(uintptr_t(0x7ffffff0)), 10, 10));
  std::vector<gui::Event> events;
  // Polling, drawing and closing a window that never opened do nothing, and a second close is as
  // harmless as the first.
  window.pollEvents(events);
  window.put(gui::Image(10, 10), {gui::PixelRect{0, 0, 10, 10}});
  window.close();
  window.close();
  EXPECT_TRUE(events.empty());

  ASSERT_TRUE(window.open(parentHandle(), 10, 10));
  EXPECT_FALSE(window.open(parentHandle(), 10, 10));  // already open
  // The host destroys its window under us: our calls go on without a crash.
  XDestroyWindow(host, parent);
  // A fresh parent serves the last part of the test and gives TearDown a valid window to destroy.
  parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 10, 10, 0, 0, 0);
  XSync(host, False);
  window.pollEvents(events);
  window.put(gui::Image(10, 10), {gui::PixelRect{0, 0, 10, 10}});
  window.close();

  // The host's error handler is back in place afterwards.
  XErrorHandler mine = [](Display*, XErrorEvent*) { return 0; };
  XErrorHandler before = XSetErrorHandler(mine);
  ASSERT_TRUE(window.open(parentHandle(), 10, 10));
  window.close();
  // Puts the earlier handler back and, through the return value, tells which one was in place: it
  // must be the one set before open and close.
  EXPECT_EQ(XSetErrorHandler(before), mine);
}

// A 16-bit screen (5, 6 and 5 bits per channel) takes the general
// conversion: the window shows the headless render cut to those bits.
TEST(X11SixteenBitScreen, ShowsTheRenderInTheVisualsFormat) {
  if (findXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
  XvfbServer sixteen;
  ASSERT_TRUE(sixteen.start(16));
  const char* previous = std::getenv("DISPLAY");
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string restore = previous ? previous : "";
  setenv("DISPLAY", sixteen.display().c_str(), 1);
  Display* host = XOpenDisplay(nullptr);
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(DefaultDepth(host, DefaultScreen(host)), 16);
  const Window parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 300, 120, 0, 0, 0);
  XMapWindow(host, parent);
  XSync(host, False);

  guitest::RecordingEditor editor;
  auto window = std::make_unique<gui::X11Window>();
  // Taken before the window moves into the frame; it may be used only until the frame closes.
  gui::X11Window* x11 = window.get();
  CFrame* frame = new CFrame(kFrameRect, &editor, std::move(window),
                             reinterpret_cast<void*>(uintptr_t(parent)));
  ASSERT_NE(frame->getNativeWindow(), nullptr);
  Scene scene;
  scene.build(frame, nullptr);
  gui::Image expected;
  // Starting at -1 makes the loop run at least once.
  int differing = -1;
  for (int i = 0; i < 200 && differing != 0; ++i) {
    frame->idle();
    // Fetched anew in each round, since idling can still change what the frame has drawn.
    expected = frame->getPixels();
    for (gui::Pixel& p : expected.pixels) {
      // Keeps the top 5, 6 and 5 bits, as the screen does: 189, 207, 218 becomes 184, 204, 216.
      p = gui::packRgba(gui::redOf(p) & 0xf8, gui::greenOf(p) & 0xfc, gui::blueOf(p) & 0xf8);
    }
    differing = differingPixels(captureWindow(host, Window(x11->windowId())), expected);
    if (differing != 0) std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(differing, 0);
  // The frame closes while its parent and the server still exist; the parent, the connection and
  // the server follow in that order.
  frame->close();
  XDestroyWindow(host, parent);
  XCloseDisplay(host);
  sixteen.stop();
  if (restore.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", restore.c_str(), 1);
  }
}

}  // namespace
