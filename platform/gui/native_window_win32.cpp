#include "platform/gui/native_window_win32.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>

#include "platform/gui/dpi_win32.h"
#include "platform/os/module_handle_win32.h"
#include "platform/os/ticks.h"

namespace gui {
namespace {

// One wheel notch as Windows counts it.
constexpr int kWheelNotch = WHEEL_DELTA;
// The window's own idle for hosts that call effEditIdle rarely.
constexpr UINT_PTR kIdleTimerId = 1;
constexpr UINT kIdleTimerMilliseconds = 30;

// One class per module, named after it, so that two plug-in DLLs of ours
// (or two copies of one) never share a window procedure.
std::wstring classNameOf(HINSTANCE module) {
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"Tyx27Editor%p", static_cast<void*>(module));
  return name;
}

// Windows keeps a DLL's classes registered after the DLL unloads, their
// window procedure pointing into code that is gone; a later load at the same
// address would find the class "already registered" and use it. The C++
// runtime runs this destructor when the module unloads (and when a program
// ends), so the class lasts exactly as long as the module, without a DllMain
// of ours. No windows of the class are left by then: the host closes its
// editors before it unloads the plug-in, and a class that still has windows
// stays registered.
struct WindowClassUnregistration {
  ~WindowClassUnregistration() {
    const HINSTANCE module = tyx::thisModule();
    UnregisterClassW(classNameOf(module).c_str(), module);
  }
};
const WindowClassUnregistration unregisterWhenTheModuleUnloads;

int32_t modifierFlags(WPARAM keys) {
  int32_t flags = 0;
  if (keys & MK_SHIFT) flags |= kShift;
  if (keys & MK_CONTROL) flags |= kControl;
  if (GetKeyState(VK_MENU) < 0) flags |= kAlt;
  return flags;
}

int32_t heldButtonFlags(WPARAM keys) {
  int32_t flags = 0;
  if (keys & MK_LBUTTON) flags |= kLButton;
  if (keys & MK_MBUTTON) flags |= kMButton;
  if (keys & MK_RBUTTON) flags |= kRButton;
  return flags;
}

constexpr WPARAM kAnyButton = MK_LBUTTON | MK_MBUTTON | MK_RBUTTON;

struct ButtonMessage {
  UINT message;
  EventType type;
  int32_t button;
  bool doubleClick;
};
constexpr ButtonMessage kButtonMessages[] = {
    {WM_LBUTTONDOWN, EventType::mouseDown, kLButton, false},
    {WM_LBUTTONDBLCLK, EventType::mouseDown, kLButton, true},
    {WM_LBUTTONUP, EventType::mouseUp, kLButton, false},
    {WM_MBUTTONDOWN, EventType::mouseDown, kMButton, false},
    {WM_MBUTTONDBLCLK, EventType::mouseDown, kMButton, true},
    {WM_MBUTTONUP, EventType::mouseUp, kMButton, false},
    {WM_RBUTTONDOWN, EventType::mouseDown, kRButton, false},
    {WM_RBUTTONDBLCLK, EventType::mouseDown, kRButton, true},
    {WM_RBUTTONUP, EventType::mouseUp, kRButton, false},
};

const ButtonMessage* buttonMessageOf(UINT message) {
  for (const ButtonMessage& entry : kButtonMessages) {
    if (entry.message == message) return &entry;
  }
  return nullptr;
}

struct KeyMapping {
  WPARAM virtualKey;
  uint8_t virt;
};
constexpr KeyMapping kKeys[] = {
    {VK_BACK, kVirtualKeyBack},     {VK_TAB, kVirtualKeyTab},       {VK_RETURN, kVirtualKeyReturn},
    {VK_ESCAPE, kVirtualKeyEscape}, {VK_HOME, kVirtualKeyHome},     {VK_END, kVirtualKeyEnd},
    {VK_LEFT, kVirtualKeyLeft},     {VK_RIGHT, kVirtualKeyRight},   {VK_UP, kVirtualKeyUp},
    {VK_DOWN, kVirtualKeyDown},     {VK_DELETE, kVirtualKeyDelete},
};

uint8_t virtualKeyOf(WPARAM key) {
  for (const KeyMapping& mapping : kKeys) {
    if (mapping.virtualKey == key) return mapping.virt;
  }
  return kVirtualKeyNone;
}

uint8_t keyModifiers() {
  uint8_t modifier = 0;
  if (GetKeyState(VK_SHIFT) < 0) modifier |= kKeyModifierShift;
  if (GetKeyState(VK_CONTROL) < 0) modifier |= kKeyModifierControl;
  if (GetKeyState(VK_MENU) < 0) modifier |= kKeyModifierAlternate;
  return modifier;
}

// Control characters come as virtual keys; WM_CHAR brings the printable ones.
bool isTypedCharacter(WPARAM character) {
  return character >= 0x20 && character != 0x7f;
}

// Our pixels are red in the low byte; a DIB wants blue there.
uint32_t toBgrx(Pixel p) {
  return (p & 0x0000ff00u) | (p & 0x000000ffu) << 16 | (p >> 16 & 0x000000ffu);
}

}  // namespace

struct Win32Window::State {
  HWND window = nullptr;
  HINSTANCE module = nullptr;
  std::wstring className;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> shown;  // what the window shows, as a top-down DIB
  BITMAPINFO dib = {};
  std::vector<Event> queued;
  std::function<void()> idleHandler;
  DWORD lastIdle = 0;
  bool trackingLeave = false;
  int wheelRemainder = 0;
  int horizontalWheelRemainder = 0;
  CPoint lastPointer{-1, -1};
  // A pop-up keeps the pointer, so presses outside it come here too.
  bool isPopup = false;
  State* owner = nullptr;      // of a pop-up: the editor's window
  std::vector<State*> popups;  // of the editor's window: its open pop-ups
  HWND focusBefore = nullptr;  // while a text field holds the keyboard
  bool holdsFocus = false;
  unsigned dpi = win32::kDefaultDpi;  // as Windows last gave it to the window

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void paint(HDC dc);
  void queueButton(const ButtonMessage& button, WPARAM keys, LPARAM position);
  void queueMove(WPARAM keys, LPARAM position);
  void queueWheel(int delta, int& remainder, WPARAM keys, LPARAM screenPosition);
  void queueKey(EventType type, CKeyCode key);
  void runTimerIdle();
  void queueOutsidePress();
  bool isInside(const CPoint& where) const;
  bool isOwnPopup(HWND other) const;
  // The pointer left: told once, and a later move in tells it came back.
  void queueLeave();
  void dpiChanged(unsigned newDpi);
  void setSize(int newWidth, int newHeight);
  bool create(HWND parent, DWORD style, DWORD extendedStyle, const RECT& area);
  void destroyWindow();
};

LRESULT CALLBACK Win32Window::State::procedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created =
        static_cast<State*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!state) return DefWindowProcW(window, message, wParam, lParam);
  return state->handle(message, wParam, lParam);
}

void Win32Window::State::paint(HDC dc) {
  // The whole picture; GDI clips it to what needs painting.
  SetDIBitsToDevice(dc, 0, 0, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), shown.data(),
                    &dib, DIB_RGB_COLORS);
}

void Win32Window::State::queueButton(const ButtonMessage& button, WPARAM keys, LPARAM position) {
  Event event;
  event.type = button.type;
  event.where = CPoint(GET_X_LPARAM(position), GET_Y_LPARAM(position));
  // The flags of a release still name the button released.
  event.buttons = button.button | heldButtonFlags(keys) | modifierFlags(keys);
  if (button.doubleClick) event.buttons |= kDoubleClick;
  queued.push_back(event);
  lastPointer = event.where;
  if (isPopup) return;  // it holds the pointer while open
  if (button.type == EventType::mouseDown) {
    SetCapture(window);  // a drag goes on outside the window
  } else if (!(keys & kAnyButton) && GetCapture() == window) {
    ReleaseCapture();
    if (!isInside(event.where)) queueLeave();  // released after a drag out of the window
  }
}

void Win32Window::State::queueMove(WPARAM keys, LPARAM position) {
  Event event;
  event.where = CPoint(GET_X_LPARAM(position), GET_Y_LPARAM(position));
  event.buttons = heldButtonFlags(keys) | modifierFlags(keys);
  if (!trackingLeave) {
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    trackingLeave = TrackMouseEvent(&track) != FALSE;
    event.type = EventType::mouseEntered;
    queued.push_back(event);
  }
  event.type = EventType::mouseMoved;
  queued.push_back(event);
  lastPointer = event.where;
}

void Win32Window::State::queueWheel(int delta, int& remainder, WPARAM keys, LPARAM screenPosition) {
  // Fine-grained wheels send parts of a notch; they count once they add up to one.
  remainder += delta;
  const int notches = remainder / kWheelNotch;
  if (notches == 0) return;
  remainder -= notches * kWheelNotch;
  POINT where = {GET_X_LPARAM(screenPosition), GET_Y_LPARAM(screenPosition)};
  ScreenToClient(window, &where);
  Event event;
  event.type = EventType::wheel;
  event.where = CPoint(where.x, where.y);
  event.wheelDistance = float(notches);
  event.buttons = heldButtonFlags(keys) | modifierFlags(keys);
  queued.push_back(event);
}

void Win32Window::State::queueKey(EventType type, CKeyCode key) {
  Event event;
  event.type = type;
  key.modifier = keyModifiers();
  event.key = key;
  queued.push_back(event);
}

bool Win32Window::State::isOwnPopup(HWND other) const {
  for (const State* popup : popups) {
    if (popup->window && popup->window == other) return true;
  }
  return false;
}

bool Win32Window::State::isInside(const CPoint& where) const {
  return where.x >= 0 && where.y >= 0 && where.x < width && where.y < height;
}

void Win32Window::State::queueLeave() {
  if (trackingLeave) {
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE | TME_CANCEL;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
  }
  trackingLeave = false;
  Event event;
  event.type = EventType::mouseExited;
  event.where = lastPointer;
  queued.push_back(event);
}

// Another application took the pointer or the activation from a pop-up: to
// the menu that is a press outside it.
void Win32Window::State::queueOutsidePress() {
  Event event;
  event.type = EventType::mouseDown;
  event.where = CPoint(-1, -1);
  event.buttons = kLButton;
  queued.push_back(event);
}

// The editor's window on a screen of another DPI: the frame hears the new
// scale at its next idle. A pop-up keeps its pixels for the little it lives.
void Win32Window::State::dpiChanged(unsigned newDpi) {
  if (isPopup || newDpi == 0 || newDpi == dpi) return;
  dpi = newDpi;
  Event event;
  event.type = EventType::scaleChanged;
  event.scale = double(dpi) / win32::kDefaultDpi;
  queued.push_back(event);
}

void Win32Window::State::runTimerIdle() {
  // A host that idles us often makes this unnecessary.
  if (!idleHandler || GetTickCount() - lastIdle < kIdleTimerMilliseconds) return;
  lastIdle = GetTickCount();
  idleHandler();  // may close this window: nothing of ours is touched afterwards
}

LRESULT Win32Window::State::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (const ButtonMessage* button = buttonMessageOf(message)) {
    queueButton(*button, GET_KEYSTATE_WPARAM(wParam), lParam);
    return 0;
  }
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(window, &ps)) {
        paint(dc);
        EndPaint(window, &ps);
      }
      return 0;
    }
    case WM_PRINTCLIENT:
      paint(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // every pixel is painted
    case WM_MOUSEMOVE:
      queueMove(wParam, lParam);
      return 0;
    case WM_MOUSELEAVE:
      trackingLeave = false;
      if (GetCapture() != window) queueLeave();  // a drag goes on: told at its release
      return 0;
    case WM_MOUSEWHEEL:
      queueWheel(GET_WHEEL_DELTA_WPARAM(wParam), wheelRemainder, GET_KEYSTATE_WPARAM(wParam),
                 lParam);
      return 0;
    case WM_MOUSEHWHEEL:
      queueWheel(GET_WHEEL_DELTA_WPARAM(wParam), horizontalWheelRemainder,
                 GET_KEYSTATE_WPARAM(wParam), lParam);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      CKeyCode key;
      key.virt = virtualKeyOf(wParam);
      if (key.virt == kVirtualKeyNone) break;
      queueKey(message == WM_KEYDOWN ? EventType::keyDown : EventType::keyUp, key);
      return 0;
    }
    case WM_CHAR: {
      if (!isTypedCharacter(wParam)) return 0;
      CKeyCode key;
      key.character = int32_t(wParam);
      queueKey(EventType::keyDown, key);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (isPopup && reinterpret_cast<HWND>(lParam) != window) queueOutsidePress();
      return 0;
    case WM_KILLFOCUS:
      // Someone else took the keyboard: not our own pop-up (a menu over the field).
      if (!isPopup && !isOwnPopup(reinterpret_cast<HWND>(wParam))) {
        Event event;
        event.type = EventType::keyboardFocusLost;
        queued.push_back(event);
      }
      return 0;
    case WM_ACTIVATE:
      if (isPopup && LOWORD(wParam) == WA_INACTIVE) queueOutsidePress();
      break;
    case WM_DPICHANGED:  // a top-level window: the new DPI in wParam
      dpiChanged(LOWORD(wParam));
      return 0;
    case WM_DPICHANGED_AFTERPARENT:  // a child window, after its parent
      dpiChanged(win32::dpiOfWindow(window));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_TIMER:
      if (wParam == kIdleTimerId) {
        runTimerIdle();
        return 0;
      }
      break;
    case WM_DESTROY:
      // Also when the host destroys its window before closing the editor.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window = nullptr;
      holdsFocus = false;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

Win32Window::Win32Window() = default;

Win32Window::~Win32Window() {
  close();
}

bool Win32Window::isOpen() const {
  return state_ && state_->window;
}

void* Win32Window::windowHandle() const {
  return state_ ? state_->window : nullptr;
}

namespace {

// Registered by the first window that needs it, from whichever thread: a
// class that is already registered (by an earlier window, or by another
// thread a moment before) is as good as one registered now. Windows keeps
// the one fact there is to keep, so no state of ours is shared.
bool ensureWindowClass(HINSTANCE module, const std::wstring& name) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = &Win32Window::State::procedure;
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = name.c_str();
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

void Win32Window::State::setSize(int newWidth, int newHeight) {
  width = newWidth;
  height = newHeight;
  shown.assign(std::size_t(width) * std::size_t(height), 0);
  dib.bmiHeader.biSize = sizeof dib.bmiHeader;
  dib.bmiHeader.biWidth = width;
  dib.bmiHeader.biHeight = -height;  // top row first
  dib.bmiHeader.biPlanes = 1;
  dib.bmiHeader.biBitCount = 32;
  dib.bmiHeader.biCompression = BI_RGB;
}

bool Win32Window::State::create(HWND parent, DWORD style, DWORD extendedStyle, const RECT& area) {
  setSize(area.right - area.left, area.bottom - area.top);
  lastIdle = GetTickCount();
  // The window procedure sets window on WM_NCCREATE.
  if (!CreateWindowExW(extendedStyle, className.c_str(), L"", style, area.left, area.top, width,
                       height, parent, nullptr, module, this))
    return false;
  dpi = win32::dpiOfWindow(window);
  return true;
}

void Win32Window::State::destroyWindow() {
  if (window) DestroyWindow(window);  // releases its capture too
  window = nullptr;
}

// A menu's pop-up: a WS_POPUP window owned by the editor's window (so by the
// host's top-level window), painted and queued like the editor's own.
class Win32Popup : public NativePopup {
 public:
  explicit Win32Popup(std::unique_ptr<Win32Window::State> state) : state_(std::move(state)) {}
  ~Win32Popup() override {
    if (Win32Window::State* owner = state_->owner) {
      auto& list = owner->popups;
      list.erase(std::remove(list.begin(), list.end(), state_.get()), list.end());
    }
    state_->destroyWindow();
  }
  Win32Popup(const Win32Popup&) = delete;
  Win32Popup& operator=(const Win32Popup&) = delete;

  bool isOpen() const override { return state_->window != nullptr; }
  void pollEvents(std::vector<Event>& events) override {
    Win32Window::State& s = *state_;
    events.insert(events.end(), s.queued.begin(), s.queued.end());
    s.queued.clear();
  }
  void put(const Image& pixels, const std::vector<PixelRect>& rects) override {
    Win32Window::putInto(*state_, pixels, rects);
  }

 private:
  std::unique_ptr<Win32Window::State> state_;
};

bool Win32Window::open(void* parent, int width, int height) {
  HWND parentWindow = static_cast<HWND>(parent);
  if (state_ || !parentWindow || !IsWindow(parentWindow) || width <= 0 || height <= 0) {
    return false;
  }
  auto state = std::make_unique<State>();
  State& s = *state;
  s.module = tyx::thisModule();
  s.className = classNameOf(s.module);
  if (!ensureWindowClass(s.module, s.className)) return false;
  const DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  const RECT area = {0, 0, width, height};
  bool created = false;
  {
    // Per-monitor aware where Windows lets a child of this parent be (a host
    // of another awareness may not allow it), else as the host's thread is.
    win32::AwarenessScope perMonitor;
    created = s.create(parentWindow, style, 0, area);
  }
  if (!created && !s.create(parentWindow, style, 0, area)) return false;
  SetTimer(s.window, kIdleTimerId, kIdleTimerMilliseconds, nullptr);
  ShowWindow(s.window, SW_SHOWNA);
  state_ = std::move(state);
  return true;
}

void Win32Window::close() {
  if (!state_) return;
  setKeyboardFocus(false);
  State& s = *state_;
  // Pop-ups still open go with the editor; their owners find them closed.
  for (State* popup : s.popups) {
    popup->destroyWindow();
    popup->owner = nullptr;
  }
  s.popups.clear();
  if (s.window) KillTimer(s.window, kIdleTimerId);
  s.destroyWindow();
  state_.reset();
}

void Win32Window::pollEvents(std::vector<Event>& events) {
  if (!state_) return;
  state_->lastIdle = GetTickCount();
  events.insert(events.end(), state_->queued.begin(), state_->queued.end());
  state_->queued.clear();
}

void Win32Window::put(const Image& pixels, const std::vector<PixelRect>& rects) {
  if (state_) putInto(*state_, pixels, rects);
}

void Win32Window::putInto(State& s, const Image& pixels, const std::vector<PixelRect>& rects) {
  if (!s.window || rects.empty()) return;
  for (PixelRect rect : rects) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min({rect.right, pixels.width, s.width});
    rect.bottom = std::min({rect.bottom, pixels.height, s.height});
    if (rect.empty()) continue;
    for (int y = rect.top; y < rect.bottom; ++y) {
      const Pixel* source = &pixels.pixels[std::size_t(y) * std::size_t(pixels.width)];
      uint32_t* target = &s.shown[std::size_t(y) * std::size_t(s.width)];
      for (int x = rect.left; x < rect.right; ++x) target[x] = toBgrx(source[x]);
    }
    const RECT area = {rect.left, rect.top, rect.right, rect.bottom};
    InvalidateRect(s.window, &area, FALSE);
  }
  // Painted now, not whenever the host's loop gets to it.
  UpdateWindow(s.window);
}

uint32_t Win32Window::ticks() const {
  return static_cast<uint32_t>(tyx::tickCountMs());
}

void Win32Window::setIdleHandler(std::function<void()> handler) {
  if (state_) state_->idleHandler = std::move(handler);
}

bool Win32Window::resize(int width, int height) {
  if (!isOpen() || width <= 0 || height <= 0) return false;
  State& s = *state_;
  // In the window's own pixels, whatever the host's thread is aware of.
  win32::AwarenessScope asTheWindow(s.window);
  if (!SetWindowPos(s.window, nullptr, 0, 0, width, height,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
    return false;
  s.setSize(width, height);
  InvalidateRect(s.window, nullptr, FALSE);
  return true;
}

double Win32Window::scaleFactor() const {
  const unsigned dpi = state_ ? state_->dpi : win32::systemDpi();
  return double(dpi) / win32::kDefaultDpi;
}

std::unique_ptr<NativePopup> Win32Window::openPopup(const PixelRect& area) {
  if (!isOpen() || area.empty()) return nullptr;
  State& owner = *state_;
  // The area is in the editor window's pixels: its corner on the screen, the
  // screen's work area and the pop-up itself in the same terms.
  win32::AwarenessScope asTheWindow(owner.window);
  POINT corner = {area.left, area.top};
  ClientToScreen(owner.window, &corner);
  // Kept on the screen where it fits.
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(owner.window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    corner.x = std::max(work.left, std::min(corner.x, work.right - area.width()));
    corner.y = std::max(work.top, std::min(corner.y, work.bottom - area.height()));
  }
  auto state = std::make_unique<State>();
  State& s = *state;
  s.module = owner.module;
  s.className = owner.className;
  s.isPopup = true;
  const RECT placed = {corner.x, corner.y, corner.x + area.width(), corner.y + area.height()};
  if (!s.create(owner.window, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, placed)) {
    return nullptr;
  }
  s.owner = &owner;
  owner.popups.push_back(&s);
  // Shown active, so the keys come to it, and holding the pointer.
  ShowWindow(s.window, SW_SHOW);
  SetFocus(s.window);
  SetCapture(s.window);
  return std::make_unique<Win32Popup>(std::move(state));
}

void Win32Window::setKeyboardFocus(bool wanted) {
  if (!isOpen() || wanted == state_->holdsFocus) return;
  State& s = *state_;
  if (wanted) {
    s.focusBefore = GetFocus();
    SetFocus(s.window);
    s.holdsFocus = true;
    return;
  }
  s.holdsFocus = false;
  // Someone else took it meanwhile: theirs to keep.
  if (GetFocus() == s.window && s.focusBefore && IsWindow(s.focusBefore)) SetFocus(s.focusBefore);
  s.focusBefore = nullptr;
}

}  // namespace gui
