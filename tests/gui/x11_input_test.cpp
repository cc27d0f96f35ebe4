// The text field and the pop-up menu under a real X server with real input:
// the test starts its own Xvfb, makes a host window, opens a frame in it and
// drives it through XTest. With TYX_SCREENSHOT_DIR set it leaves pictures
// (PPM) of the open pop-up and of a field being edited there, its text
// selected and typed as UTF-8. And the keys the backend delivers: the typed
// character as a Unicode code point.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/screenshot_file.h"
#include "gui_test_support.h"
#include "platform/gui/coptionmenu.h"
#include "platform/gui/ctextedit.h"
#include "platform/gui/native_window_x11.h"
#include "support/xvfb_server.h"

namespace {

using namespace std::chrono_literals;

// Used for pointer positions clear of the host window, which covers x 40 to 440 and y 100 to 160
// on the screen.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kHostX = 40;
constexpr int kHostY = 100;
// The menu ends at y 33 of 60, so a list of this many entries has no room inside the frame and has
// to open in a window of its own.
const CRect kFrameRect(0, 0, 400, 60);
const CRect kFieldRect(10, 20, 122, 33);
const CRect kMenuRect(130, 20, 230, 33);
constexpr int kEntries = 61;

// Xlib's default handler ends the process on an error. This one lets the tests carry on when a
// window goes away between being listed and being asked about. One test also compares its address
// to see that the handler is still installed.
int hostErrorHandler(Display*, XErrorEvent*) {
  return 0;
}

// In coordinates of the root window, not of the frame.
struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// A host window at (kHostX, kHostY) on an X server of the suite's own, which
// the test drives through XTest; skipped without Xvfb or XTest.
class XServerTest : public ::testing::Test {
 protected:
  // Runs once for each suite built on this fixture. DISPLAY is changed so that code in this
  // process that opens the default display reaches the same server; without a server it keeps its
  // value and openHost skips the test.
  static void SetUpTestSuite() {
    server_ = tyx::test::startXvfb();
    if (server_) setenv("DISPLAY", server_->display().c_str(), 1);
  }
  static void TearDownTestSuite() { tyx::test::stopXvfb(server_); }

  // GTEST_SKIP returns from this function only, so a SetUp that calls it has to look at
  // IsSkipped() before it goes on.
  void openHost(int width, int height) {
    if (!server_ || !(display_ = XOpenDisplay(server_->display().c_str()))) {
      GTEST_SKIP() << "no X server (Xvfb) to test with";
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
      GTEST_SKIP() << "the X server has no XTest";
    }
    XSetErrorHandler(hostErrorHandler);
    host_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), kHostX, kHostY,
                                unsigned(width), unsigned(height), 0, 0, 0x404040);
    XMapWindow(display_, host_);
    // Waits until the server has handled the requests, because the backend may talk to it over
    // another connection and must find the window there.
    XSync(display_, False);
  }
  void TearDown() override {
    // The keys are cleared while the display is still open: the server outlives the test, and the
    // next one would otherwise find them taken.
    for (KeyCode code : mappedKeys_) mapKey(code, NoSymbol);
    // host_ is 0 when the test was skipped early or has destroyed the window itself.
    if (host_) XDestroyWindow(display_, host_);
    if (display_) XCloseDisplay(display_);
  }

  // A key the server's keyboard leaves unused; 0 when there is none.
  KeyCode spareKeycode() {
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(display_, &first, &last);
    // The table holds perCode keysyms for each keycode, one keycode after the other. With first 8
    // and perCode 7, keycode 10 has the entries 14 to 20. A key counts as unused only when its
    // whole row is NoSymbol.
    KeySym* map = XGetKeyboardMapping(display_, KeyCode(first), last - first + 1, &perCode);
    if (!map) return 0;
    KeyCode spare = 0;
    for (int code = last; code >= first && !spare; --code) {
      bool unused = true;
      for (int i = 0; i < perCode; ++i) unused &= map[(code - first) * perCode + i] == NoSymbol;
      if (unused) spare = KeyCode(code);
    }
    XFree(map);
    return spare;
  }
  // The key made to type the symbol with Shift or without, as a keyboard
  // layout would map a key of its own, until the test ends.
  void mapKey(KeyCode code, KeySym symbol) {
    // The symbol fills both the plain and the shifted column. With the second left empty, X would
    // derive a capital for Shift from a letter.
    KeySym symbols[] = {symbol, symbol};
    XChangeKeyboardMapping(display_, code, 2, symbols, 1);
    XSync(display_, False);
    // Clearing a key is not recorded, which also keeps TearDown's loop from growing the list it
    // walks.
    if (symbol != NoSymbol) mappedKeys_.push_back(code);
  }
  // The mapping is on the server when this returns, so a second call finds another key. The result
  // is 0 when none is left, and callers must check for that.
  KeyCode mapSpareKey(KeySym symbol) {
    const KeyCode spare = spareKeycode();
    if (spare) mapKey(spare, symbol);
    return spare;
  }

  // Static because the suite's set-up and tear-down are; the tests of a suite share one server,
  // along with its keyboard mapping and pointer position.
  static tyx::test::XvfbServer* server_;
  Display* display_ = nullptr;
  Window host_ = 0;
  std::vector<KeyCode> mappedKeys_;
};

tyx::test::XvfbServer* XServerTest::server_ = nullptr;

class X11InputTest : public XServerTest {
 protected:
  void SetUp() override {
    openHost(int(kFrameRect.getWidth()), int(kFrameRect.getHeight()));
    if (IsSkipped()) return;

    // The parent handle is the X window's id itself carried in a pointer, not the address of
    // anything.
    frame_ = new CFrame(kFrameRect, reinterpret_cast<void*>(host_), &editor_);
    ASSERT_NE(frame_->getNativeWindow(), nullptr);
    field_ = new CTextEdit(kFieldRect, &listener_, 71, "Init");
    field_->setBackColor(CColor{189, 207, 218, 255});
    field_->setFontColor(CColor{36, 36, 32, 255});
    field_->setFrameColor(CColor{36, 36, 32, 255});
    field_->setFont(kNormalFontVerySmall);
    frame_->addView(field_);
    menu_ = new COptionMenu(kMenuRect, &listener_, 83, nullptr, kPopupStyle | kCheckStyle);
    menu_->setBackColor(CColor{189, 207, 218, 255});
    menu_->setFontColor(CColor{36, 36, 32, 255});
    menu_->setFont(kNormalFontVerySmall);
    for (int i = 0; i < kEntries; ++i) menu_->addEntry(("Preset " + std::to_string(i)).c_str());
    menu_->setEntry(5, "Caf\xC3\xA9 \xE2\x82\xAC 5");
    menu_->setTextEncoding(gui::TextEncoding::utf8);
    menu_->setCurrent(2);
    frame_->addView(menu_);
    // A condition that never holds makes this a plain wait of 100 ms in which the frame handles
    // its first events.
    pumpUntil([] { return false; }, 100ms);
  }

  void TearDown() override {
    // The frame goes before the host window it lives in. It is null after a skip, or when the test
    // has closed it already.
    if (frame_) frame_->close();
    XServerTest::TearDown();
  }

  // Idles the frame, as a host would, until the condition holds.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
    // The frame idles before the condition is asked, so even a short limit gives it a turn. The
    // condition is asked again every 5 ms or so and must bear repetition. Tests pass one that is
    // always false when they only want time to pass, and then ignore the result.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      frame_->idle();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Screen coordinates; -1 stands for the screen the pointer is on. The wait lets the frame see
  // the motion before a button follows it.
  void moveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
    pumpUntil([] { return false; }, 30ms);
  }
  // Returns with press and release sent but perhaps not yet handled, so the caller has to pump
  // until it sees the effect.
  void clickAt(int x, int y) {
    moveTo(x, y);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
  }
  // From frame to screen coordinates: the field's centre at x 66 is x 106 on the screen.
  void clickOnFrame(const CPoint& where) { clickAt(kHostX + int(where.x), kHostY + int(where.y)); }
  // The symbol only picks the key; what it types depends on Shift. XK_t with shifted set types T,
  // with Shift pressed before the key and released after it.
  void key(KeySym symbol, bool shifted = false) {
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    XFlush(display_);
  }

  // Takes the keycode itself, for keys the test has mapped, so no symbol has to be looked up
  // again.
  void press(KeyCode code) {
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
  }

  // The mapped override-redirect windows on the screen, which only our pop-up makes here.
  std::vector<ScreenArea> popupsOnScreen() {
    std::vector<ScreenArea> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Brings the server up to date with this connection's own requests before it is asked for its
    // windows.
    XSync(display_, False);
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      return found;
    }
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      // A window gone since the query makes XGetWindowAttributes return 0 and is passed over. The
      // windows listed are direct children of the root, so the editor's window inside the host is
      // not among them.
      if (children[i] != host_ && XGetWindowAttributes(display_, children[i], &a) &&
          a.override_redirect && a.map_state == IsViewable) {
        found.push_back({a.x, a.y, a.width, a.height});
      }
    }
    if (children) XFree(children);
    return found;
  }

  // What the screen shows there, as RGBA.
  gui::Image capture(const ScreenArea& area) {
    gui::Image image(area.width, area.height);
    XImage* x = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                          unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    // An area reaching beyond the screen makes XGetImage fail. The image returned then has the
    // right size but nothing copied into it.
    if (!x) return image;
    for (int y = 0; y < area.height; ++y) {
      for (int px = 0; px < area.width; ++px) {
        // Expects red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xBDCFDA gives 189,
        // 207, 218.
        const unsigned long p = XGetPixel(x, px, y);
        image.at(px, y) = gui::packRgba(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
      }
    }
    XDestroyImage(x);
    return image;
  }

  void saveScreenshot(const ScreenArea& area, const char* name) {
    // The variable is asked first so that an ordinary run doesn't fetch the pixels for nothing.
    if (std::getenv("TYX_SCREENSHOT_DIR")) tyx::test::saveScreenshotIfAsked(capture(area), name);
  }

  // The cast holds only while the frame runs on the X11 backend.
  Window childWindow() const {
    return Window(static_cast<gui::X11Window*>(frame_->getNativeWindow())->windowId());
  }

  guitest::RecordingEditor editor_;
  guitest::RecordingListener listener_;
  // A test that closes the frame itself must set this back to null, or TearDown closes it a second
  // time.
  CFrame* frame_ = nullptr;
  CTextEdit* field_ = nullptr;
  COptionMenu* menu_ = nullptr;
};

TEST_F(X11InputTest, ThePopupOpensBeyondTheEditorAndAClickSelects) {
  clickOnFrame(kMenuRect.getCenter());
  // The menu's own state and the window on the server can change at different moments, so both are
  // waited for.
  ASSERT_TRUE(pumpUntil([this] { return menu_->isPopupOpen() && !popupsOnScreen().empty(); }));
  const ScreenArea popup = popupsOnScreen().front();
  const MenuLayout& layout = menu_->getPopupLayout();
  // The pop-up hangs from the lower left corner of the menu: x is 40 + 130 = 170 and y is 100 + 33
  // = 133.
  EXPECT_EQ(popup.x, kHostX + int(kMenuRect.left));
  EXPECT_EQ(popup.y, kHostY + int(kMenuRect.bottom));
  EXPECT_EQ(popup.width, layout.width());
  EXPECT_EQ(popup.height, layout.height());
  EXPECT_GT(popup.y + popup.height, kHostY + int(kFrameRect.bottom));  // beyond the parent

  // The entry under the pointer lights up on the screen.
  const CRect entry = layout.entryRect(21);
  // entryRect counts from the pop-up's corner, so the window's position is added.
  moveTo(popup.x + int(entry.getCenter().x), popup.y + int(entry.getCenter().y));
  ASSERT_TRUE(pumpUntil([this] { return menu_->getHighlighted() == 21; }));
  pumpUntil([] { return false; }, 50ms);
  const gui::Image shown = capture(popup);
  // Looks close to the right edge, away from where a label starts. The lit row must be clearly
  // blue there, and the same column 2 pixels below the entry still light, so the highlight covers
  // no more than its own row.
  const gui::Pixel lit = shown.at(int(entry.right) - 3, int(entry.top) + 2);
  EXPECT_GT(gui::blueOf(lit), gui::redOf(lit) + 40);
  EXPECT_GT(gui::redOf(shown.at(int(entry.right) - 3, int(entry.bottom) + 2)), 200);
  saveScreenshot({kHostX - 10, kHostY - 10, popup.x + popup.width - kHostX + 20,
                  popup.y + popup.height - kHostY + 20},
                 "option_menu_open");

  clickAt(popup.x + int(entry.getCenter().x), popup.y + int(entry.getCenter().y));
  ASSERT_TRUE(pumpUntil([this] { return !menu_->isPopupOpen(); }));
  EXPECT_EQ(menu_->getCurrent(), 21);
  // One event in all: moving over the entries reports nothing, only the choice does.
  EXPECT_EQ(listener_.values(), std::vector<float>{21.0f});
  EXPECT_TRUE(pumpUntil([this] { return popupsOnScreen().empty(); }));
}

TEST_F(X11InputTest, EscapeAndAClickOutsideCloseThePopupWithoutChange) {
  // Round 0 closes with Escape, round 1 with a click near the top right corner of the screen. The
  // second round also shows that the menu opens again after the first.
  for (int round = 0; round < 2; ++round) {
    clickOnFrame(kMenuRect.getCenter());
    ASSERT_TRUE(pumpUntil([this] { return !popupsOnScreen().empty(); })) << round;
    pumpUntil([] { return false; }, 50ms);  // the grabs are in place
    if (round == 0) {
      key(XK_Escape);
    } else {
      clickAt(kScreenWidth - 20, 20);
    }
    EXPECT_TRUE(pumpUntil([this] { return !menu_->isPopupOpen(); })) << round;
    EXPECT_TRUE(pumpUntil([this] { return popupsOnScreen().empty(); })) << round;
  }
  // Still the entry chosen in SetUp.
  EXPECT_EQ(menu_->getCurrent(), 2);
  EXPECT_TRUE(listener_.events.empty());
  // The grabs went with it: the field takes a click again.
  clickOnFrame(kFieldRect.getCenter());
  EXPECT_TRUE(pumpUntil([this] { return field_->isEditingText(); }));
}

TEST_F(X11InputTest, ThePopupGoesWithTheEditorWindow) {
  clickOnFrame(kMenuRect.getCenter());
  ASSERT_TRUE(pumpUntil([this] { return !popupsOnScreen().empty(); }));
  frame_->close();
  frame_ = nullptr;
  // Asked at once and without pumping, as there is no frame left to idle: the pop-up must be gone
  // when close() returns.
  EXPECT_TRUE(popupsOnScreen().empty());
}

TEST_F(X11InputTest, AnotherWindowTakingTheKeyboardEndsTheEdit) {
  const Window other =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 600, 500, 100, 50, 0, 0, 0x808080);
  XMapWindow(display_, other);
  // The window has to be viewable by the time it gets the focus, since X refuses the focus to one
  // that is not.
  XSync(display_, False);
  clickOnFrame(kFieldRect.getCenter());
  ASSERT_TRUE(pumpUntil([this] { return field_->isEditingText(); }));
  key(XK_q);
  ASSERT_TRUE(pumpUntil([this] { return field_->getText() == "Initq"; }));
  // The host (or the window manager) gives the keyboard to another window.
  XSetInputFocus(display_, other, RevertToParent, CurrentTime);
  XSync(display_, False);
  ASSERT_TRUE(pumpUntil([this] { return !field_->isEditingText(); }));
  // Losing the keyboard commits the edit just once, as Return would.
  EXPECT_EQ(listener_.values().size(), 1u);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  EXPECT_EQ(focus, other);  // theirs to keep
  // This key goes to the other window. The wait that follows gives a wrongly delivered one time to
  // show up in the field.
  key(XK_w);
  pumpUntil([] { return false; }, 100ms);
  EXPECT_EQ(field_->getText(), "Initq");
  XDestroyWindow(display_, other);
}

TEST_F(X11InputTest, ThePopupGoesWhenTheHostDestroysItsWindow) {
  clickOnFrame(kMenuRect.getCenter());
  ASSERT_TRUE(pumpUntil([this] { return !popupsOnScreen().empty(); }));
  XDestroyWindow(display_, host_);
  // Keeps TearDown from destroying the window again.
  host_ = 0;
  XSync(display_, False);
  // The server destroys the editor's window along with its parent, but the pop-up is a child of
  // the root and survives that. The frame has to notice the loss while it idles and take the
  // pop-up down itself.
  EXPECT_TRUE(pumpUntil([this] { return popupsOnScreen().empty(); }));
  EXPECT_FALSE(menu_->isPopupOpen());
  EXPECT_TRUE(listener_.events.empty());
}

TEST_F(X11InputTest, TypingIntoTheFieldWithTheKeyboardFocus) {
  Window focusBefore = 0;
  int revert = 0;
  // Kept to check at the end that the field hands the focus back to its earlier holder.
  XGetInputFocus(display_, &focusBefore, &revert);

  clickOnFrame(kFieldRect.getCenter());
  ASSERT_TRUE(pumpUntil([this] { return field_->isEditingText(); }));
  Window focus = 0;
  XGetInputFocus(display_, &focus, &revert);
  EXPECT_EQ(focus, childWindow());

  // Keys typed while the pointer is elsewhere still reach the field.
  moveTo(kScreenWidth - 30, kScreenHeight - 30);
  // The caret starts behind "Init": the backspace leaves "Ini", and the six keys after it add a
  // space and "Tyx27".
  key(XK_BackSpace);
  key(XK_space);
  key(XK_t, true);
  key(XK_y);
  key(XK_x);
  key(XK_2);
  key(XK_7);
  ASSERT_TRUE(pumpUntil([this] { return field_->getText() == "Ini Tyx27"; })) << field_->getText();
  pumpUntil([] { return false; }, 50ms);
  saveScreenshot(
      {kHostX - 10, kHostY - 10, int(kFrameRect.getWidth()) + 20, int(kFrameRect.getHeight()) + 20},
      "text_edit_editing");
  // Typing alone reports nothing; the value goes out once, with Return.
  EXPECT_TRUE(listener_.events.empty());

  key(XK_Return);
  ASSERT_TRUE(pumpUntil([this] { return !field_->isEditingText(); }));
  EXPECT_EQ(field_->getText(), "Ini Tyx27");
  EXPECT_EQ(listener_.values().size(), 1u);
  XGetInputFocus(display_, &focus, &revert);
  EXPECT_EQ(focus, focusBefore);
  // Our handler came and went around our calls; the host's is still in place.
  EXPECT_EQ(XSetErrorHandler(hostErrorHandler), &hostErrorHandler);
}

// The backend alone, holding the keyboard: what each key press delivers. A
// spare keycode is mapped to the keysym under test, as a keyboard layout
// would map a key of its own.
class X11KeyTest : public XServerTest {
 protected:
  void SetUp() override {
    openHost(200, 50);
    if (IsSkipped()) return;
    ASSERT_TRUE(window_.open(reinterpret_cast<void*>(host_), 200, 50));
    // The fake keys go to whichever window has the focus, so without this none would arrive here.
    window_.setKeyboardFocus(true);
    spare_ = spareKeycode();
    // Without a spare key the fixture can't map symbols, which counts as a failure here and not as
    // a skip.
    ASSERT_NE(spare_, 0) << "no keycode without keysyms";
  }

  void TearDown() override {
    // TearDown runs after a skipped SetUp too, so close() also gets a window that was never
    // opened. It comes before the base class destroys the parent.
    window_.close();
    XServerTest::TearDown();
  }

  // The key down the window delivers for one press of code, with the keycode
  // held held down around it (0: none).
  CKeyCode press(KeyCode code, KeyCode held = 0) {
    if (held) XTestFakeKeyEvent(display_, held, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (held) XTestFakeKeyEvent(display_, held, False, CurrentTime);
    XSync(display_, False);
    // Waits for releases because a key's release comes after its press: once they are all in, so
    // are the presses. A held key adds one of its own.
    const size_t releases = held ? 2 : 1;
    std::vector<CKeyCode> downs;
    size_t ups = 0;
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (ups < releases && std::chrono::steady_clock::now() < end) {
      std::vector<gui::Event> events;
      window_.pollEvents(events);
      for (const gui::Event& e : events) {
        if (e.type == gui::EventType::keyDown) downs.push_back(e.key);
        if (e.type == gui::EventType::keyUp) ++ups;
      }
      std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(ups, releases) << "the key did not arrive";
    // The held key goes down first, so the last press is the one asked about. Without any press
    // the character is -1, which matches no expected value.
    return downs.empty() ? CKeyCode{-1, kVirtualKeyNone, 0} : downs.back();
  }
  CKeyCode pressKeysym(KeySym symbol, KeyCode held = 0) {
    return press(XKeysymToKeycode(display_, symbol), held);
  }
  KeyCode keycodeOf(KeySym symbol) { return XKeysymToKeycode(display_, symbol); }

  gui::X11Window window_;
  KeyCode spare_ = 0;
};

// A code point of 0 stands for a key that types no character by itself, such as a dead accent.
struct TypedCase {
  const char* name;
  KeySym symbol;
  int32_t codePoint;
};

TEST_F(X11KeyTest, ALayoutsKeyTypesItsCharacterAsACodePoint) {
  // The window has read the keyboard's mapping before the layout changes.
  EXPECT_EQ(pressKeysym(XK_a).character, 'a');
  // The two numeric symbols follow X's rule for Unicode keysyms, 0x1000000 plus the code point:
  // 0x101f3b5 is U+1F3B5. The others are older keysyms whose numbers need not equal the code
  // point.
  const TypedCase cases[] = {
      {"e acute", XK_eacute, 0xe9},
      {"u diaeresis", XK_udiaeresis, 0xfc},
      {"euro sign", XK_EuroSign, 0x20ac},
      {"Latin-2 s caron", XK_scaron, 0x161},
      {"Latin-9 oe", XK_oe, 0x153},
      {"Cyrillic zhe", XK_Cyrillic_zhe, 0x436},
      {"Greek lambda", XK_Greek_lambda, 0x3bb},
      {"a Unicode keysym", 0x100263a, 0x263a},
      {"beyond 16 bits", 0x101f3b5, 0x1f3b5},
      {"keypad multiply", XK_KP_Multiply, '*'},
      {"keypad digit", XK_KP_7, '7'},
      {"dead acute", XK_dead_acute, 0},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same key gets a new symbol each round, so a window that held on to a mapping it had read
    // would deliver the character of an earlier round.
    mapKey(spare_, c.symbol);
    const CKeyCode key = press(spare_);
    EXPECT_EQ(key.character, c.codePoint);
    EXPECT_EQ(key.virt, kVirtualKeyNone);
    EXPECT_EQ(key.modifier, 0);
  }
}

TEST_F(X11KeyTest, PlainAsciiArrivesAsItsCodePointShiftedOrNot) {
  const KeyCode shift = keycodeOf(XK_Shift_L);
  EXPECT_EQ(pressKeysym(XK_q).character, 'q');
  EXPECT_EQ(pressKeysym(XK_7).character, '7');
  EXPECT_EQ(pressKeysym(XK_space).character, ' ');
  // Shift sends a key down of its own first; press() returns the later one, of the Q.
  const CKeyCode capital = pressKeysym(XK_q, shift);
  EXPECT_EQ(capital.character, 'Q');
  EXPECT_EQ(capital.modifier, kKeyModifierShift);
  // With Control the key still names its character; the modifier says the rest.
  const CKeyCode shortcut = pressKeysym(XK_q, keycodeOf(XK_Control_L));
  EXPECT_EQ(shortcut.character, 'q');
  EXPECT_EQ(shortcut.modifier, kKeyModifierControl);
}

// The virtual key expected with a character of 0. F1 expects neither, which shows that such a key
// still arrives, only empty.
struct ControlCase {
  const char* name;
  KeySym symbol;
  uint8_t virt;
};

TEST_F(X11KeyTest, ControlKeysComeAsVirtualKeysWithoutACharacter) {
  const ControlCase cases[] = {
      {"backspace", XK_BackSpace, kVirtualKeyBack},
      {"tab", XK_Tab, kVirtualKeyTab},
      {"return", XK_Return, kVirtualKeyReturn},
      {"keypad enter", XK_KP_Enter, kVirtualKeyEnter},
      {"escape", XK_Escape, kVirtualKeyEscape},
      {"home", XK_Home, kVirtualKeyHome},
      {"end", XK_End, kVirtualKeyEnd},
      {"left", XK_Left, kVirtualKeyLeft},
      {"right", XK_Right, kVirtualKeyRight},
      {"up", XK_Up, kVirtualKeyUp},
      {"down", XK_Down, kVirtualKeyDown},
      {"delete", XK_Delete, kVirtualKeyDelete},
      {"F1 types nothing", XK_F1, kVirtualKeyNone},
  };
  // These keys are on the server's standard keyboard, so the spare key isn't needed.
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CKeyCode key = pressKeysym(c.symbol);
    EXPECT_EQ(key.virt, c.virt);
    EXPECT_EQ(key.character, 0);
  }
}

// The backend delivers é as U+00E9 and € as U+20AC; the field stores their
// two and three UTF-8 bytes.
TEST_F(X11InputTest, ADoubleClickSelectsTheTextAndAnAccentTypedReplacesItAsUtf8) {
  field_->setTextEncoding(gui::TextEncoding::utf8, 24);
  const KeyCode eAcute = mapSpareKey(XK_eacute);
  const KeyCode euro = mapSpareKey(XK_EuroSign);
  // mapSpareKey returns 0 when no key is free, and 0 is no keycode to press.
  if (!eAcute || !euro) GTEST_SKIP() << "no spare keys on the server's keyboard";
  const ScreenArea around{kHostX - 10, kHostY - 10, int(kFrameRect.getWidth()) + 20,
                          int(kFrameRect.getHeight()) + 20};

  clickOnFrame(kFieldRect.getCenter());
  ASSERT_TRUE(pumpUntil([this] { return field_->isEditingText(); }));
  EXPECT_FALSE(field_->isAllSelected());  // the first click only starts the edit
  // Has to follow the first click quickly to count as a double click, so no long wait may go
  // between the two.
  clickOnFrame(kFieldRect.getCenter());
  ASSERT_TRUE(pumpUntil([this] { return field_->isAllSelected(); }));
  pumpUntil([] { return false; }, 50ms);
  saveScreenshot(around, "text_edit_selected");
  // The selection on the screen: the field's ink as a band behind the text.
  const gui::Image selected = capture({kHostX + int(kFieldRect.left), kHostY + int(kFieldRect.top),
                                       int(kFieldRect.getWidth()), int(kFieldRect.getHeight())});
  int inkColoured = 0;
  for (gui::Pixel p : selected.pixels) inkColoured += p == gui::packRgba(36, 36, 32);
  // Only exact matches of the ink colour count, and more than 2 * 13 * 10 = 260 of them are
  // needed. A one-pixel outline of the 112 by 13 field in that colour would come to 246, so the
  // outline alone can't pass for a selection.
  EXPECT_GT(inkColoured, 2 * int(kFieldRect.getHeight()) * 10);

  // The first key replaces the whole selected "Init"; the next two are added behind it.
  press(eAcute);
  key(XK_t);
  press(eAcute);
  ASSERT_TRUE(pumpUntil([this] { return field_->getText() == "\xC3\xA9t\xC3\xA9"; }))
      << field_->getText();
  // One backspace takes both bytes of the accented letter, from five bytes down to three. Removing
  // a single byte would leave a stray C3.
  key(XK_BackSpace);
  ASSERT_TRUE(pumpUntil([this] { return field_->getText() == "\xC3\xA9t"; })) << field_->getText();
  press(euro);
  pumpUntil([] { return false; }, 50ms);
  saveScreenshot(around, "text_edit_utf8");
  key(XK_Return);
  ASSERT_TRUE(pumpUntil([this] { return !field_->isEditingText(); }));
  // Six bytes for three characters: two, one and three.
  EXPECT_EQ(field_->getText(), "\xC3\xA9t\xE2\x82\xAC");
  EXPECT_EQ(listener_.values().size(), 1u);
}

}  // namespace
