// The text field and the pop-up menu in the Win32 backend, under Wine with a
// display and real input (SendInput): a host window of ours, a frame in it,
// the pop-up as a WS_POPUP window beyond the editor, the keyboard focus while
// the field edits.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/screenshot_file.h"
#include "gui/gui_test_support.h"
#include "platform/gui/coptionmenu.h"
#include "platform/gui/ctextedit.h"
#include "platform/gui/native_window_win32.h"

namespace {

// Where the host's client area has its top left corner on the screen. Adding these to a point in
// the frame gives the screen point for the mouse, so each host window here that is clicked must
// put its client area at exactly this place.
constexpr int kHostX = 40;
constexpr int kHostY = 100;
const CRect kFrameRect(0, 0, 400, 60);
const CRect kFieldRect(10, 20, 122, 33);
const CRect kMenuRect(130, 20, 230, 33);
constexpr int kEntries = 61;
constexpr wchar_t kHostClassName[] = L"Tyx27ToolkitTestHost";

// The host does nothing of its own, so what the tests see comes from the toolkit's windows and
// Windows' default handling.
LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// The class of the test's host windows; registering it again is harmless.
void registerHostClass() {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = hostProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kHostClassName;
  RegisterClassExW(&windowClass);
}

// Empties the calling thread's queue and returns without waiting. The null window means messages
// for each window of this thread, host, child and pop-up alike. TranslateMessage is needed for
// typing: it turns key presses into character messages.
void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Puts one event into the system's input stream; windows see it when their thread next pumps
// messages. The coordinates count only with a move flag, so a button event sent without them
// happens wherever the pointer is.
void sendMouse(DWORD flags, LONG x = 0, LONG y = 0) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  input.mi.dx = x;
  input.mi.dy = y;
  SendInput(1, &input, sizeof input);
}

// Sends half a keystroke, so that a caller can hold a modifier down around other input. Each press
// needs its release, or the key stays down for the tests that follow.
void sendKey(WORD virtualKey, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

// A rectangle in screen pixels, held as corner and size where a RECT has two corners.
struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// Callback for EnumThreadWindows: the second argument carries the address of a std::vector<HWND>
// that gathers the matches. A host created with WS_POPUP matches too, so callers have to allow for
// it. Returning TRUE keeps the enumeration going.
BOOL CALLBACK collectPopup(HWND window, LPARAM found) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if (IsWindowVisible(window) && (style & WS_POPUP)) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  }
  return TRUE;
}

// A captioned host with a frame that holds a text field and a menu. The tests send real input to
// screen positions, then pump messages and idle the frame until the toolkit's state or the screen
// shows the result. Nothing here deletes the frame or its views; the fixture ends them through
// close(). A test that closes the frame or destroys the host itself must set the pointer to null,
// which TearDown checks.
class Win32InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerHostClass();
    // A captioned window, as hosts make them.
    RECT outer = {0, 0, LONG(kFrameRect.getWidth()), LONG(kFrameRect.getHeight())};
    // Grows the client rectangle to the outer one, which leaves left and top negative. Adding them
    // to the host's position cancels border and caption: with a border of 8 the window starts at x
    // = 32 and its client area at 40.
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    host_ = CreateWindowExW(0, kHostClassName, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            kHostX + outer.left, kHostY + outer.top, outer.right - outer.left,
                            outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
    ASSERT_NE(host_, nullptr);
    // Injected keys go to the foreground window, so without this they could land in some other
    // program.
    SetForegroundWindow(host_);
    pumpMessages();

    frame_ = new CFrame(kFrameRect, host_, &editor_);
    // childWindow() later follows this pointer without a check, so a frame without a window has to
    // stop the test here.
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
    // A starting choice other than the first entry, so that a menu which falls back to 0 is told
    // apart from one left unchanged.
    menu_->setCurrent(2);
    frame_->addView(menu_);
    pumpFor(100);
  }

  void TearDown() override {
    // The frame goes before the host, because destroying a parent window destroys its children
    // with it. Both checks also cover a SetUp that stopped half way.
    if (frame_) frame_->close();
    if (host_) DestroyWindow(host_);
    pumpMessages();
  }

  // The host's loop with the frame's idle, until the condition holds.
  bool pumpUntil(const std::function<bool()>& done, DWORD limit = 3000) {
    // The unsigned subtraction below stays right even when the tick count wraps to zero during the
    // wait.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < limit) {
      pumpMessages();
      // Pumping alone isn't enough, since the frame does its part in idle(). A test that has
      // closed the frame can still wait, because a null frame is skipped.
      if (frame_) frame_->idle();
      if (done()) return true;
      Sleep(5);
    }
    return false;
  }
  void pumpFor(DWORD milliseconds) {
    // The condition never holds, so the full time passes and the result says nothing.
    pumpUntil([] { return false; }, milliseconds);
  }

  void moveTo(int x, int y) {
    const LONG width = GetSystemMetrics(SM_CXSCREEN);
    const LONG height = GetSystemMetrics(SM_CYSCREEN);
    // Absolute moves count from 0 to 65535 across the primary screen, whatever its resolution. The
    // added half rounds the division. On a screen 1024 wide, x = 1023 gives (1023 * 65535 + 512) /
    // 1023 = 65535, the far edge.
    sendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (x * 65535 + width / 2) / (width - 1),
              (y * 65535 + height / 2) / (height - 1));
    // Lets the move be handled before a caller sends a button, so that hovering and pressing stay
    // separate steps.
    pumpFor(30);
  }
  void clickAt(int x, int y) {
    moveTo(x, y);
    // Press and release are both sent before anything is pumped. The click takes effect when the
    // caller next pumps, so a check right after clickAt() would come too early.
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    sendMouse(MOUSEEVENTF_LEFTUP);
  }
  // Takes a point in the frame's coordinates and drops any fraction. It holds at 100 % only, where
  // one unit is one pixel.
  void clickOnFrame(const CPoint& where) { clickAt(kHostX + int(where.x), kHostY + int(where.y)); }
  void key(WORD virtualKey, bool shifted = false) {
    // Shift goes down before the key and comes up after it, so that it covers the whole keystroke.
    if (shifted) sendKey(VK_SHIFT, false);
    sendKey(virtualKey, false);
    sendKey(virtualKey, true);
    if (shifted) sendKey(VK_SHIFT, true);
  }

  HWND childWindow() const {
    // The cast relies on the frame's native window being the Win32 one, and on the frame still
    // being open.
    return static_cast<HWND>(
        static_cast<gui::Win32Window*>(frame_->getNativeWindow())->windowHandle());
  }

  // Our thread's visible pop-up windows, which only the menu makes here.
  std::vector<ScreenArea> popupsOnScreen() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), collectPopup, reinterpret_cast<LPARAM>(&windows));
    std::vector<ScreenArea> found;
    for (HWND window : windows) {
      if (window == host_) continue;
      RECT r = {};
      GetWindowRect(window, &r);
      found.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    return found;
  }

  // What the screen shows there, as RGBA.
  gui::Image capture(const ScreenArea& area) {
    gui::Image image(area.width, area.height);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = area.width;
    // A negative height makes the rows run from the top down, the order of the image's pixels.
    // With 32 bits a pixel the rows need no padding either, so one index serves both buffers.
    info.bmiHeader.biHeight = -area.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && bitmap && bits) {
      HGDIOBJ previous = SelectObject(memory, bitmap);
      BitBlt(memory, 0, 0, area.width, area.height, screen, area.x, area.y, SRCCOPY);
      // GDI may hold drawing calls back in a batch; the bits are complete only after the flush.
      GdiFlush();
      const auto* words = static_cast<const uint32_t*>(bits);
      for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = words[i];
        // Each word holds blue in its lowest byte, then green, then red: 0x00BDCFDA gives 189,
        // 207, 218. The top byte carries nothing useful here, so it is left out.
        image.pixels[i] = gui::packRgba(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
      }
      // A bitmap can't be deleted properly while it is selected into a context, so the previous
      // one goes back first.
      SelectObject(memory, previous);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
  }

  void saveScreenshot(const ScreenArea& area, const char* name) {
    // Tested before the call because capture() is evaluated as an argument and would copy the
    // screen even when nobody wants the picture.
    if (std::getenv("TYX_SCREENSHOT_DIR")) tyx::test::saveScreenshotIfAsked(capture(area), name);
  }

  HWND host_ = nullptr;
  // The frame and its views are handed the addresses of the editor and the listener, so these must
  // live until TearDown has closed the frame.
  guitest::RecordingEditor editor_;
  guitest::RecordingListener listener_;
  CFrame* frame_ = nullptr;
  CTextEdit* field_ = nullptr;
  COptionMenu* menu_ = nullptr;
};

// Follows one selection from end to end: the click opens the list, the pointer lights an entry, a
// second click chooses it, and the listener hears of it once.
TEST_F(Win32InputTest, ThePopupOpensBeyondTheEditorAndAClickSelects) {
  clickOnFrame(kMenuRect.getCenter());
  ASSERT_TRUE(pumpUntil([this] { return menu_->isPopupOpen() && !popupsOnScreen().empty(); }));
  const ScreenArea popup = popupsOnScreen().front();
  const MenuLayout& layout = menu_->getPopupLayout();
  // The list hangs from the menu's lower left corner: 40 + 130 = 170 across and 100 + 33 = 133
  // down. Its size must be the layout's, since entry positions from the layout are used below to
  // aim the pointer.
  EXPECT_EQ(popup.x, kHostX + int(kMenuRect.left));
  EXPECT_EQ(popup.y, kHostY + int(kMenuRect.bottom));
  EXPECT_EQ(popup.width, layout.width());
  EXPECT_EQ(popup.height, layout.height());
  EXPECT_GT(popup.y + popup.height, kHostY + int(kFrameRect.bottom));  // beyond the parent

  // The entry under the pointer lights up on the screen.
  const CRect entry = layout.entryRect(21);
  moveTo(popup.x + int(entry.getCenter().x), popup.y + int(entry.getCenter().y));
  ASSERT_TRUE(pumpUntil([this] { return menu_->getHighlighted() == 21; }));
  // The highlight is known to the menu before it is on the screen; the wait gives the drawing time
  // to arrive.
  pumpFor(50);
  const gui::Image shown = capture(popup);
  // Samples close to the entry's right edge and just below its top. The second sample is taken two
  // pixels below the entry's bottom, where the highlight must have ended.
  const gui::Pixel lit = shown.at(int(entry.right) - 3, int(entry.top) + 2);
  EXPECT_GT(gui::blueOf(lit), gui::redOf(lit) + 40);
  EXPECT_GT(gui::redOf(shown.at(int(entry.right) - 3, int(entry.bottom) + 2)), 200);
  // What the screen shows is what the menu drew.
  EXPECT_EQ(shown.pixels, menu_->getPopupPixels().pixels);
  saveScreenshot({kHostX - 40, kHostY - 40, popup.x + popup.width - kHostX + 80,
                  popup.y + popup.height - kHostY + 80},
                 "win32_option_menu_open");

  clickAt(popup.x + int(entry.getCenter().x), popup.y + int(entry.getCenter().y));
  ASSERT_TRUE(pumpUntil([this] { return !menu_->isPopupOpen(); }));
  EXPECT_EQ(menu_->getCurrent(), 21);
  // Exactly one value, the entry's index as a float. Hovering over the list must not have reported
  // anything.
  EXPECT_EQ(listener_.values(), std::vector<float>{21.0f});
  // The menu's state and the window on the screen are checked apart, as the window may take a few
  // more rounds to vanish.
  EXPECT_TRUE(pumpUntil([this] { return popupsOnScreen().empty(); }));
}

TEST_F(Win32InputTest, EscapeAndAClickOutsideCloseThePopupWithoutChange) {
  // The first round closes the list with Escape, the second with a click. Opening it again in the
  // second round also shows that Escape left the menu usable.
  for (int round = 0; round < 2; ++round) {
    clickOnFrame(kMenuRect.getCenter());
    ASSERT_TRUE(pumpUntil([this] { return !popupsOnScreen().empty(); })) << round;
    pumpFor(50);
    if (round == 0) {
      key(VK_ESCAPE);
    } else {
      // Near the top right corner of the screen, above the host, which starts at y = 100, and far
      // from the list that hangs below it.
      clickAt(GetSystemMetrics(SM_CXSCREEN) - 20, 20);
    }
    EXPECT_TRUE(pumpUntil([this] { return !menu_->isPopupOpen(); })) << round;
    EXPECT_TRUE(pumpUntil([this] { return popupsOnScreen().empty(); })) << round;
  }
  // Still the choice made in SetUp, and no event of any kind: dismissing the list must not look
  // like choosing the same entry again.
  EXPECT_EQ(menu_->getCurrent(), 2);
  EXPECT_TRUE(listener_.events.empty());
  // The pointer is free again: the field takes a click.
  clickOnFrame(kFieldRect.getCenter());
  EXPECT_TRUE(pumpUntil([this] { return field_->isEditingText(); }));
}

// Closes the frame while its list is open. The pop-up is a top-level window, so it has to be taken
// down by the toolkit and not merely vanish as a child.
TEST_F(Win32InputTest, ThePopupGoesWithTheEditorWindow) {
  clickOnFrame(kMenuRect.getCenter());
  ASSERT_TRUE(pumpUntil([this] { return !popupsOnScreen().empty(); }));
  frame_->close();
  frame_ = nullptr;
  // No idling any more, as the frame is gone: one emptying of the queue has to be enough for the
  // pop-up to disappear.
  pumpMessages();
  EXPECT_TRUE(popupsOnScreen().empty());
}

TEST_F(Win32InputTest, ThePopupGoesWhenTheHostDestroysItsWindow) {
  clickOnFrame(kMenuRect.getCenter());
  ASSERT_TRUE(pumpUntil([this] { return !popupsOnScreen().empty(); }));
  // Takes the frame's child window with it, without a word to the frame. The frame object stays,
  // so the waits below go on idling it and TearDown closes it after its window has gone.
  DestroyWindow(host_);
  host_ = nullptr;
  EXPECT_TRUE(pumpUntil([this] { return popupsOnScreen().empty(); }));
  EXPECT_TRUE(pumpUntil([this] { return !menu_->isPopupOpen(); }));
  // Losing the window counts as dismissal and not as a choice.
  EXPECT_TRUE(listener_.events.empty());
}

// Moves the focus from the field to a second window of the same thread. The edit has to end with
// its text kept, and later keys must not reach the field.
TEST_F(Win32InputTest, AnotherWindowTakingTheKeyboardEndsTheEdit) {
  HWND other = CreateWindowExW(0, kHostClassName, L"other", WS_POPUP | WS_VISIBLE, 600, 500, 100,
                               50, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  clickOnFrame(kFieldRect.getCenter());
  ASSERT_TRUE(pumpUntil([this] { return field_->isEditingText(); }));
  key('Q');
  // The key arrives without Shift, so a small letter is added to the end of the text the field
  // began with.
  ASSERT_TRUE(pumpUntil([this] { return field_->getText() == "Initq"; })) << field_->getText();
  // The host gives the keyboard to another window.
  SetForegroundWindow(other);
  // SetFocus works on windows of the calling thread, which this one is. It makes sure of the
  // keyboard focus itself, beyond being in the foreground.
  SetFocus(other);
  ASSERT_TRUE(pumpUntil([this] { return !field_->isEditingText(); }));
  // Ending the edit reports the text once, although foreground and focus were changed by separate
  // calls.
  EXPECT_EQ(listener_.values().size(), 1u);
  // A field that ends by its own doing gives the focus back to its former holder. Here that would
  // snatch it from the window that has just taken it.
  EXPECT_EQ(GetFocus(), other);  // theirs to keep
  key('W');
  pumpFor(100);
  EXPECT_EQ(field_->getText(), "Initq");
  DestroyWindow(other);
}

TEST_F(Win32InputTest, TypingIntoTheFieldWithTheKeyboardFocus) {
  // Read before the click, because the edit moves the focus and must return it to this same window
  // at the end.
  const HWND focusBefore = GetFocus();
  clickOnFrame(kFieldRect.getCenter());
  ASSERT_TRUE(pumpUntil([this] { return field_->isEditingText(); }));
  EXPECT_EQ(GetFocus(), childWindow());

  // Keys typed while the pointer is elsewhere still reach the field.
  moveTo(GetSystemMetrics(SM_CXSCREEN) - 30, GetSystemMetrics(SM_CYSCREEN) - 30);
  // From "Init" the backspace leaves "Ini", the space gives "Ini ", then Shift with T a capital
  // and the rest small letters and digits: "Ini Tyx27".
  key(VK_BACK);
  key(VK_SPACE);
  key('T', true);
  key('Y');
  key('X');
  key('2');
  key('7');
  ASSERT_TRUE(pumpUntil([this] { return field_->getText() == "Ini Tyx27"; })) << field_->getText();
  // Typing alone reports nothing; the listener hears of the text when Return ends the edit.
  EXPECT_TRUE(listener_.events.empty());
  pumpFor(50);
  saveScreenshot(
      {kHostX - 40, kHostY - 40, int(kFrameRect.getWidth()) + 80, int(kFrameRect.getHeight()) + 80},
      "win32_text_edit_editing");

  key(VK_RETURN);
  ASSERT_TRUE(pumpUntil([this] { return !field_->isEditingText(); }));
  EXPECT_EQ(field_->getText(), "Ini Tyx27");
  EXPECT_EQ(listener_.values().size(), 1u);
  EXPECT_EQ(GetFocus(), focusBefore);
}

}  // namespace

namespace {

// Whether this program's module has a window class of that name.
bool classIsRegistered(const std::wstring& name) {
  WNDCLASSEXW info = {};
  // Windows refuses the query when the structure's size isn't filled in.
  info.cbSize = sizeof info;
  return GetClassInfoExW(GetModuleHandleW(nullptr), name.c_str(), &info) != FALSE;
}

// The backend without a frame: a pop-up still held when its window closes is
// closed with it, and nothing of either stays behind but the window class.
TEST(Win32Popup, ClosesWithItsWindowEvenWhileStillHeld) {
  // Counted before the host is made, so that the comparison at the end covers the host, the child
  // window and the pop-up. Anything that keeps a handle past its window shows up as a difference.
  const int userBefore = int(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
  const int gdiBefore = int(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  registerHostClass();
  HWND host = CreateWindowExW(0, kHostClassName, L"host", WS_POPUP | WS_VISIBLE, kHostX, kHostY,
                              200, 50, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  std::wstring className;
  {
    // The window lives in a block of its own, so that it and the pop-up are destroyed before the
    // handles are counted. The pop-up is declared later and so is destroyed first, though the
    // window has been closed by then.
    gui::Win32Window window;
    ASSERT_TRUE(window.open(host, 200, 50));
    wchar_t name[256] = {};
    GetClassNameW(static_cast<HWND>(window.windowHandle()), name, 256);
    className = name;
    // Reaches below the window, which is 50 high. The rectangle measures 100 by 100, the same as
    // the picture put into it further down.
    std::unique_ptr<gui::NativePopup> popup = window.openPopup(gui::PixelRect{10, 40, 110, 140});
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isOpen());
    pumpMessages();
    window.close();
    EXPECT_FALSE(popup->isOpen());
    // A holder may not yet know that its pop-up has closed. Polling and drawing must then simply
    // return; there is no result to check.
    std::vector<gui::Event> events;
    popup->pollEvents(events);
    popup->put(gui::Image(100, 100), {gui::PixelRect{0, 0, 100, 100}});
  }
  pumpMessages();
  std::vector<HWND> popups;
  EnumThreadWindows(GetCurrentThreadId(), collectPopup, reinterpret_cast<LPARAM>(&popups));
  // The host is itself a WS_POPUP window and so is found. It must be the only one left.
  EXPECT_EQ(popups, std::vector<HWND>{host});
  EXPECT_TRUE(classIsRegistered(className)) << "the class lasts as long as the module";
  DestroyWindow(host);
  pumpMessages();
  EXPECT_EQ(int(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)), userBefore);
  EXPECT_EQ(int(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)), gdiBefore);
}

}  // namespace

namespace {

// Counts the idles the window's own timer asks for, and runs them.
class TimerEditor : public guitest::RecordingEditor {
 public:
  // The count covers just the idles that come through the window. A test that calls the frame's
  // idle() directly leaves it alone, so the two sources can be told apart.
  void idleFromWindow(CFrame& frame) override {
    ++timerIdles;
    frame.idle();
  }
  int timerIdles = 0;
};

// A view that on a press runs a message loop of its own, as a file dialog
// does, while the release arrives.
class ModalLoopView : public CView {
 public:
  explicit ModalLoopView(const CRect& size) : CView(size) {}
  // Sends the release itself, then pumps for 300 ms without returning, so the release message is
  // taken from the queue while the press is still in progress. The flag is up for just that time,
  // and onMouseUp uses it to count releases that came in nested.
  CMouseEventResult onMouseDown(CPoint&, int32_t) override {
    ++presses;
    inside = true;
    sendMouse(MOUSEEVENTF_LEFTUP);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 300) {
      pumpMessages();
      Sleep(5);
    }
    inside = false;
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseUp(CPoint&, int32_t) override {
    ++releases;
    if (inside) ++nested;
    return kMouseEventHandled;
  }
  int presses = 0;
  int releases = 0;
  int nested = 0;
  bool inside = false;
};

// A borderless host whose frame is filled by the one view, so a press anywhere on it enters the
// modal loop. The editor counts the timer's idles, and the tests differ in whether they idle the
// frame themselves.
class Win32TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerHostClass();
    // Without a caption the client area is the whole window, so no adjustment of position or size
    // is needed.
    host_ = CreateWindowExW(0, kHostClassName, L"host", WS_POPUP | WS_VISIBLE, kHostX, kHostY,
                            int(kFrameRect.getWidth()), int(kFrameRect.getHeight()), nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host_, nullptr);
    SetForegroundWindow(host_);
    frame_ = new CFrame(kFrameRect, host_, &editor_);
    view_ = new ModalLoopView(kFrameRect);
    frame_->addView(view_);
  }
  void TearDown() override {
    if (frame_) frame_->close();
    if (host_) DestroyWindow(host_);
    pumpMessages();
  }
  // The host's message loop alone: it never calls the editor's idle.
  void pumpOnly(DWORD milliseconds) {
    // Works only if the window's timer idles the frame, which is the point: calling idle() here
    // would hide a timer that doesn't run.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
      pumpMessages();
      Sleep(5);
    }
  }
  void pressOnFrame() {
    const LONG width = GetSystemMetrics(SM_CXSCREEN);
    const LONG height = GetSystemMetrics(SM_CYSCREEN);
    sendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
              ((kHostX + 50) * 65535 + width / 2) / (width - 1),
              ((kHostY + 20) * 65535 + height / 2) / (height - 1));
    sendMouse(MOUSEEVENTF_LEFTDOWN);
  }

  HWND host_ = nullptr;
  TimerEditor editor_;
  CFrame* frame_ = nullptr;
  ModalLoopView* view_ = nullptr;
};

TEST_F(Win32TimerTest, TheWindowIdlesTheFrameWhenTheHostDoesNot) {
  pumpOnly(200);
  EXPECT_GT(editor_.timerIdles, 0);
  pressOnFrame();
  // Longer than the 300 ms the press spends in its own loop, which leaves time for the release to
  // be delivered afterwards.
  pumpOnly(600);
  EXPECT_EQ(view_->presses, 1);
  EXPECT_EQ(view_->releases, 1);
}

// The press is meant to be handled inside the idle() called below. During the view's loop the
// window's timer can ask for another idle; if that one ran the frame, the release would be handled
// before the press had returned.
TEST_F(Win32TimerTest, AModalLoopInsideAnEventDoesNotRunTheFrameAgain) {
  pressOnFrame();
  // The host's idle this time; the timer fires inside the view's loop.
  const DWORD start = GetTickCount();
  // Waits for the release, which may come only after the view's loop has ended. The limit keeps a
  // lost release from hanging the test; the counts below then fail.
  while (view_->releases == 0 && GetTickCount() - start < 3000) {
    pumpMessages();
    frame_->idle();
    Sleep(5);
  }
  EXPECT_EQ(view_->presses, 1);
  EXPECT_EQ(view_->releases, 1);
  // Shows that the timer was at work, so the zero below isn't owed to a timer that never fired.
  EXPECT_GT(editor_.timerIdles, 0);
  EXPECT_EQ(view_->nested, 0) << "the release arrived while the press was still being handled";
}

}  // namespace

namespace {

// What reached a view, in the toolkit's terms.
struct Received {
  // The button field combines the mouse button with the modifier flags. The distance has a meaning
  // for the wheel alone and is 0 in the other kinds.
  enum Kind { down, up, moved, entered, exited, wheel } kind;
  CPoint where;
  int32_t buttons;
  float distance;
};

// Keeps what it is sent in order of arrival and reports each event as handled. Tests clear the
// list before the part they look at, then pick out one kind with of().
class RecordingView : public CView {
 public:
  explicit RecordingView(const CRect& size) : CView(size) {}
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override {
    received.push_back({Received::down, where, buttons, 0});
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseUp(CPoint& where, int32_t buttons) override {
    received.push_back({Received::up, where, buttons, 0});
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseMoved(CPoint& where, int32_t buttons) override {
    received.push_back({Received::moved, where, buttons, 0});
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseEntered(CPoint& where, int32_t buttons) override {
    received.push_back({Received::entered, where, buttons, 0});
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseExited(CPoint& where, int32_t buttons) override {
    received.push_back({Received::exited, where, buttons, 0});
    return kMouseEventHandled;
  }
  bool onWheel(const CPoint& where, float distance, int32_t buttons) override {
    received.push_back({Received::wheel, where, buttons, distance});
    return true;
  }
  // Returns copies, so a result stays as it was while more events arrive.
  std::vector<Received> of(Received::Kind kind) const {
    std::vector<Received> out;
    for (const Received& r : received) {
      if (r.kind == kind) out.push_back(r);
    }
    return out;
  }
  std::vector<Received> received;
};

// A borderless host with one recording view over the whole frame. The pointer is parked over the
// view before each test, and the events from getting there are thrown away.
class Win32MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerHostClass();
    host_ = CreateWindowExW(0, kHostClassName, L"host", WS_POPUP | WS_VISIBLE, kHostX, kHostY,
                            int(kFrameRect.getWidth()), int(kFrameRect.getHeight()), nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host_, nullptr);
    SetForegroundWindow(host_);
    frame_ = new CFrame(kFrameRect, host_, &editor_);
    view_ = new RecordingView(kFrameRect);
    frame_->addView(view_);
    // The tests count on the pointer resting at (200, 30) in the frame: they press without moving
    // first and expect that point back.
    moveTo(kHostX + 200, kHostY + 30);
    pumpFor(50);
    view_->received.clear();
  }
  void TearDown() override {
    if (frame_) frame_->close();
    if (host_) DestroyWindow(host_);
    pumpMessages();
  }
  void pumpFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    // Runs at least one round even for a time of 0. The frame isn't checked for null, so it must
    // be open whenever this is called.
    do {
      pumpMessages();
      frame_->idle();
      Sleep(5);
    } while (GetTickCount() - start < milliseconds);
  }
  void moveTo(int x, int y) {
    const LONG width = GetSystemMetrics(SM_CXSCREEN);
    const LONG height = GetSystemMetrics(SM_CYSCREEN);
    sendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (x * 65535 + width / 2) / (width - 1),
              (y * 65535 + height / 2) / (height - 1));
    pumpFor(30);
  }
  void wheel(int delta) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // The wheel's amount travels in an unsigned field. A turn towards the user keeps its bit
    // pattern: -240 becomes 0xFFFFFF10 and is read back as signed.
    input.mi.mouseData = DWORD(delta);
    SendInput(1, &input, sizeof input);
    pumpFor(30);
  }

  HWND host_ = nullptr;
  guitest::RecordingEditor editor_;
  CFrame* frame_ = nullptr;
  RecordingView* view_ = nullptr;
};

// A key to hold during a click and the flag the view should then see. A key of 0 means that none
// is pressed.
struct ModifierCase {
  const char* name;
  WORD key;
  int32_t flag;
};
const ModifierCase kModifierCases[] = {
    {"none", 0, 0},
    {"shift", VK_SHIFT, kShift},
    {"control", VK_CONTROL, kControl},
    {"alt", VK_MENU, kAlt},
};

// Tries three buttons with four modifier states, twelve clicks in all, each of which must arrive
// as one press and one release.
TEST_F(Win32MouseTest, ButtonsAndModifiersOfAPressAndItsRelease) {
  const struct {
    DWORD down, up;
    int32_t button;
  } buttons[] = {{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, kLButton},
                 {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, kRButton},
                 {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, kMButton}};
  for (const auto& button : buttons) {
    for (const ModifierCase& modifier : kModifierCases) {
      SCOPED_TRACE(modifier.name);
      view_->received.clear();
      // The modifier is held from before the press until after the release, so both events must
      // carry its flag.
      if (modifier.key) sendKey(modifier.key, false);
      sendMouse(button.down);
      sendMouse(button.up);
      if (modifier.key) sendKey(modifier.key, true);
      pumpFor(60);
      const std::vector<Received> downs = view_->of(Received::down);
      const std::vector<Received> ups = view_->of(Received::up);
      ASSERT_EQ(downs.size(), 1u);
      ASSERT_EQ(ups.size(), 1u);
      // The double click flag is masked out, since this test is about buttons and modifiers. The
      // release is compared whole, so it must not carry that flag.
      EXPECT_EQ(downs[0].buttons & ~kDoubleClick, button.button | modifier.flag);
      EXPECT_EQ(ups[0].buttons, button.button | modifier.flag);
      EXPECT_EQ(downs[0].where, CPoint(200, 30));
      pumpFor(500);  // no double click with the next round
    }
  }
}

TEST_F(Win32MouseTest, ASecondPressSoonAfterIsADoubleClick) {
  // All four events are sent before any is pumped, so the two clicks lie far closer together than
  // any usual double click time.
  sendMouse(MOUSEEVENTF_LEFTDOWN);
  sendMouse(MOUSEEVENTF_LEFTUP);
  sendMouse(MOUSEEVENTF_LEFTDOWN);
  sendMouse(MOUSEEVENTF_LEFTUP);
  pumpFor(60);
  const std::vector<Received> downs = view_->of(Received::down);
  ASSERT_EQ(downs.size(), 2u);
  // Just the second press is marked. It still arrives as a press with a release of its own, so a
  // view that ignores the flag sees two plain clicks.
  EXPECT_FALSE(downs[0].buttons & kDoubleClick);
  EXPECT_TRUE(downs[1].buttons & kDoubleClick);
  EXPECT_EQ(view_->of(Received::up).size(), 2u);
}

// One notch is 120 units and is reported as 1.0, so -240 gives -2.0. The first 60 units report
// nothing and are remembered; the next 60 complete a notch, which makes the third event.
TEST_F(Win32MouseTest, TheWheelInWholeNotches) {
  wheel(WHEEL_DELTA);
  wheel(-2 * WHEEL_DELTA);
  // A fine wheel's parts count once they make a notch.
  wheel(WHEEL_DELTA / 2);
  EXPECT_EQ(view_->of(Received::wheel).size(), 2u);
  wheel(WHEEL_DELTA / 2);
  const std::vector<Received> turns = view_->of(Received::wheel);
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_EQ(turns[0].distance, 1.0f);
  EXPECT_EQ(turns[1].distance, -2.0f);
  EXPECT_EQ(turns[2].distance, 1.0f);
  EXPECT_EQ(turns[0].where, CPoint(200, 30));
}

TEST_F(Win32MouseTest, ADragGoesOnOutsideTheWindowAndLeavingIsTold) {
  sendMouse(MOUSEEVENTF_LEFTDOWN);
  pumpFor(30);
  // The frame is 60 high, so the pointer ends up 90 pixels below its edge. The held button must
  // keep the moves coming, with positions that run on past the frame and aren't clipped to it.
  moveTo(kHostX + 200, kHostY + 150);  // below the window
  const std::vector<Received> moves = view_->of(Received::moved);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().where, CPoint(200, 150));
  EXPECT_EQ(moves.back().buttons, kLButton);
  sendMouse(MOUSEEVENTF_LEFTUP);
  pumpFor(60);
  const std::vector<Received> ups = view_->of(Received::up);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].where, CPoint(200, 150));
  // Released outside: the window tells the pointer has left.
  pumpFor(100);
  EXPECT_FALSE(view_->of(Received::exited).empty());
  CPoint pointer;
  frame_->getCurrentMouseLocation(pointer);
  // With the pointer gone the frame reports (-1, -1), a place outside itself, and not the last
  // position it saw.
  EXPECT_EQ(pointer, CPoint(-1, -1));
}

}  // namespace

namespace {

// An editor in a host window of its own, as each instance of a plug-in has.
struct HostedEditor {
  explicit HostedEditor(int top) {
    registerHostClass();
    host = CreateWindowExW(0, kHostClassName, L"host", WS_POPUP | WS_VISIBLE, kHostX, top, 200, 50,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~HostedEditor() {
    // The editor's window closes before its parent goes. The last pump clears messages left in the
    // queue, so that the next editor on this thread starts without them.
    window.close();
    if (host) DestroyWindow(host);
    pumpMessages();
  }
  // A copy would hold the same host handle, and both would destroy it.
  HostedEditor(const HostedEditor&) = delete;
  HostedEditor& operator=(const HostedEditor&) = delete;

  bool open() { return host && window.open(host, 200, 50); }
  HWND child() const { return static_cast<HWND>(window.windowHandle()); }
  std::wstring className() const {
    wchar_t name[256] = {};
    GetClassNameW(child(), name, 256);
    return name;
  }
  // Its window procedure runs: a message to the window comes back as an event.
  bool answers() {
    // A posted message waits in the queue of the thread that made the window, so this must be
    // called on that thread. The real pointer may add moves of its own, which is why the loop
    // looks for this exact point.
    PostMessageW(child(), WM_MOUSEMOVE, 0, MAKELPARAM(7, 9));
    pumpMessages();
    std::vector<gui::Event> events;
    window.pollEvents(events);
    for (const gui::Event& event : events) {
      if (event.type == gui::EventType::mouseMoved && event.where == CPoint(7, 9)) return true;
    }
    return false;
  }

  HWND host = nullptr;
  gui::Win32Window window;
};

TEST(Win32WindowClass, EditorsOpenAndCloseInAnyOrderAndTheClassStaysForTheModule) {
  // The hosts are 50 high and stand 60 apart, so they don't cover each other.
  auto first = std::make_unique<HostedEditor>(kHostY);
  auto second = std::make_unique<HostedEditor>(kHostY + 60);
  ASSERT_TRUE(first->open());
  ASSERT_TRUE(second->open());
  const std::wstring name = first->className();
  EXPECT_EQ(second->className(), name);

  // The first to open closes first; the second goes on with the class.
  first.reset();
  EXPECT_TRUE(classIsRegistered(name));
  // Being registered isn't enough: the second window must still handle messages after the editor
  // that came first has gone.
  EXPECT_TRUE(second->answers());
  second.reset();
  EXPECT_TRUE(classIsRegistered(name));

  // All closed: a third opens with the same class.
  HostedEditor third(kHostY + 120);
  ASSERT_TRUE(third.open());
  EXPECT_EQ(third.className(), name);
  EXPECT_TRUE(third.answers());
}

TEST(Win32WindowClass, TwoThreadsOpeningTheFirstEditorsAtOnceBothGetAWindow) {
  std::wstring name;
  {
    // Opens an editor just to learn the class name, then closes it, because a class in use can't
    // be unregistered.
    HostedEditor probe(kHostY);
    ASSERT_TRUE(probe.open());
    name = probe.className();
  }
  // Two threads meet in the critical moment only by chance, so the attempt is repeated.
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    // As a module that no window has needed yet.
    ASSERT_TRUE(UnregisterClassW(name.c_str(), GetModuleHandleW(nullptr))) << round;
    // A starting gate: each thread makes its host, counts down and spins until the other has done
    // so too. Both then call open() as nearly together as possible, with the class not yet
    // registered.
    std::atomic<int> waiting{2};
    bool answered[2] = {false, false};
    auto openOne = [&](int index) {
      // The editor is made, used and destroyed on the same thread, as a window's messages and its
      // destruction belong to the thread that created it.
      HostedEditor editor(kHostY + 60 * index);
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      // Each thread writes its own element, and the results are read after both have been joined,
      // so no lock is needed.
      answered[index] = editor.open() && editor.answers();
    };
    std::thread first(openOne, 0);
    std::thread second(openOne, 1);
    first.join();
    second.join();
    EXPECT_TRUE(answered[0]) << round;
    EXPECT_TRUE(answered[1]) << round;
  }
}

// The window at another density -------------------------------------------------

std::vector<gui::Event> scaleChanges(gui::Win32Window& window) {
  // Polling takes the waiting events out of the window, and those of other kinds are dropped here.
  // A second call therefore reports just the scale changes made since the first.
  std::vector<gui::Event> events, changes;
  window.pollEvents(events);
  for (const gui::Event& event : events)
    if (event.type == gui::EventType::scaleChanged) changes.push_back(event);
  return changes;
}

TEST(Win32Density, AResizedWindowShowsAWholePictureOfItsNewSize) {
  HostedEditor editor(kHostY);
  ASSERT_TRUE(editor.open());
  EXPECT_FALSE(gui::Win32Window().resize(400, 100)) << "no window, no size";
  ASSERT_TRUE(editor.window.resize(400, 100));
  RECT client = {};
  GetClientRect(editor.child(), &client);
  // A client rectangle starts at 0, 0, so its right and bottom edges are the width and height.
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 100);
  EXPECT_FALSE(editor.window.resize(0, 100));
  GetClientRect(editor.child(), &client);
  EXPECT_EQ(client.right, 400) << "a refused size leaves the window as it was";

  // Its picture is the new size: the far corner shows what was put there.
  gui::Image pixels(400, 100, gui::packRgba(10, 20, 30));
  // The last pixel in the array is the one at (399, 99), the lower right corner. It gets a colour
  // of its own to show that the picture reaches that far.
  pixels.pixels.back() = gui::packRgba(200, 100, 50);
  editor.window.put(pixels, {gui::PixelRect{0, 0, 400, 100}});
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 100);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // Has the window draw itself into the bitmap, so another window lying over it can't spoil the
  // samples.
  PrintWindow(editor.child(), memory, PW_CLIENTONLY);
  const COLORREF corner = GetPixel(memory, 399, 99);
  // Outside the 200 by 50 the window opened with, so this spot too has to come from the new
  // picture.
  const COLORREF inside = GetPixel(memory, 250, 70);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(corner, RGB(200, 100, 50));
  EXPECT_EQ(inside, RGB(10, 20, 30));
}

// Windows tells a top-level window its new DPI in WM_DPICHANGED and a child
// window after its parent (WM_DPICHANGED_AFTERPARENT, read back with
// GetDpiForWindow). Wine keeps every screen at the system's DPI, so the test
// sends the first message itself.
TEST(Win32Density, ADpiChangeIsOneScaleChangeEventAndTheWindowsNewScale) {
  HostedEditor editor(kHostY);
  ASSERT_TRUE(editor.open());
  EXPECT_DOUBLE_EQ(editor.window.scaleFactor(), gui::systemScaleFactor());
  EXPECT_TRUE(scaleChanges(editor.window).empty());

  RECT suggested = {0, 0, 400, 100};
  // 192 against the standard 96 DPI is a scale of 2.0. A sent message runs the window procedure at
  // once, so nothing needs pumping before the events are read. The test expects a change, so the
  // system's own scale must be another than 2.0.
  SendMessageW(editor.child(), WM_DPICHANGED, MAKEWPARAM(192, 192),
               reinterpret_cast<LPARAM>(&suggested));
  std::vector<gui::Event> changes = scaleChanges(editor.window);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_DOUBLE_EQ(changes[0].scale, 2.0);
  EXPECT_DOUBLE_EQ(editor.window.scaleFactor(), 2.0);
  SendMessageW(editor.child(), WM_DPICHANGED, MAKEWPARAM(192, 192),
               reinterpret_cast<LPARAM>(&suggested));
  EXPECT_TRUE(scaleChanges(editor.window).empty()) << "the same DPI again changes nothing";

  // After the parent: the DPI the window has where it is, the system's here.
  SendMessageW(editor.child(), WM_DPICHANGED_AFTERPARENT, 0, 0);
  changes = scaleChanges(editor.window);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_DOUBLE_EQ(changes[0].scale, gui::systemScaleFactor());
  EXPECT_DOUBLE_EQ(editor.window.scaleFactor(), gui::systemScaleFactor());
}

// A frame at 200 % in a host window of that size: the list opens below the
// menu's device rectangle, its entries twice their 100 % size.
TEST(Win32Density, ThePopupOpensAtTheDensityOfItsFrame) {
  registerHostClass();
  constexpr double kScale = 2.0;
  const CRect menuRect(130, 20, 230, 33);
  HWND host = CreateWindowExW(0, kHostClassName, L"host", WS_POPUP | WS_VISIBLE, kHostX, kHostY,
                              800, 120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  guitest::RecordingEditor frameEditor;
  guitest::RecordingListener listener;
  // The frame keeps its size in 100 % units, 400 by 60, and the density doubles it to the 800 by
  // 120 of the host. The menu's rectangle is given in the same units.
  CFrame* frame = new CFrame(CRect(0, 0, 400, 60), host, &frameEditor, gui::Density::k200);
  auto* menu = new COptionMenu(menuRect, &listener, 83, nullptr, kPopupStyle | kCheckStyle);
  menu->setFont(kNormalFontVerySmall);
  for (int i = 0; i < kEntries; ++i) menu->addEntry(("Preset " + std::to_string(i)).c_str());
  frame->addView(menu);
  const auto pump = [&](DWORD milliseconds) {
    const DWORD start = GetTickCount();
    do {
      pumpMessages();
      frame->idle();
      Sleep(5);
    } while (GetTickCount() - start < milliseconds);
  };
  pump(50);
  const LONG width = GetSystemMetrics(SM_CXSCREEN);
  const LONG height = GetSystemMetrics(SM_CYSCREEN);
  // Scaled before the fraction is cut off: a centre at 26.5 becomes 53 pixels, where cutting first
  // would give 52. The point is (400, 153) on the screen.
  const int x = kHostX + int(menuRect.getCenter().x * kScale);
  const int y = kHostY + int(menuRect.getCenter().y * kScale);
  sendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (x * 65535 + width / 2) / (width - 1),
            (y * 65535 + height / 2) / (height - 1));
  pump(30);
  sendMouse(MOUSEEVENTF_LEFTDOWN);
  sendMouse(MOUSEEVENTF_LEFTUP);
  pump(100);
  ASSERT_TRUE(menu->isPopupOpen());
  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), collectPopup, reinterpret_cast<LPARAM>(&windows));
  RECT popup = {};
  // The host is a WS_POPUP window as well and has to be passed over. Without a list the rectangle
  // stays empty and the checks below fail.
  for (HWND window : windows)
    if (window != host) GetWindowRect(window, &popup);
  const MenuLayout& layout = menu->getPopupLayout();
  // In device pixels the list starts at 40 + 260 = 300 across and 100 + 66 = 166 down. The layout
  // stays in 100 % units, so its width and height are doubled for the comparison.
  EXPECT_EQ(popup.left, kHostX + int(menuRect.left * kScale));
  EXPECT_EQ(popup.top, kHostY + int(menuRect.bottom * kScale));
  EXPECT_EQ(popup.right - popup.left, int(layout.width() * kScale));
  EXPECT_EQ(popup.bottom - popup.top, int(layout.height() * kScale));
  // The list is drawn at the full device width, not drawn small and stretched by the window.
  EXPECT_EQ(menu->getPopupPixels().width, popup.right - popup.left);
  frame->close();
  DestroyWindow(host);
  pumpMessages();
}

}  // namespace
