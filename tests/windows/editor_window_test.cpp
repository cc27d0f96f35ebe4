// The editor window of Tyx27.dll in a Windows host of ours, under Wine with a
// display: opened through the entry point with the host's HWND, driven with
// real input, and pictured as the screen shows it, which must equal the Linux
// build's headless render of the same state pixel for pixel.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/screenshot_request.h"
#include "tools/host/host_context.h"
#include "tools/host/plugin_instance.h"

namespace {

using tyx::kHostScaleRequest;
using tyx::kHostScaleVendor;
using tyx::host::HostContext;
using tyx::host::HostSettings;
using tyx::host::PluginInstance;

constexpr wchar_t kHostClassName[] = L"Tyx27TestHost";
// Where the host puts its window on the screen.
constexpr int kHostLeft = 40;
constexpr int kHostTop = 40;
// Long enough for Wine to deliver input and the editor to idle over it.
constexpr DWORD kSettleMilliseconds = 120;
constexpr DWORD kIdlePeriodMilliseconds = 10;

// The parameters and editor positions the input tests use.
constexpr int kLeftFeedback = 3;  // a knob at (162, 29)-(199, 65)
const POINT kLeftFeedbackKnob = {180, 47};
constexpr int kFilterMode = 23;  // a three-way switch at (397, 25)-(428, 36)
const POINT kFilterModeRightmost = {424, 30};
// The linear knob covers its range in this many pixels of upward drag.
constexpr int kKnobRangePixels = 200;
constexpr int kKnobDragPixels = 50;
// Parameters a host sets before opening; the Linux reference sets the same
// with --param.
struct ParameterValue {
  int index;
  float value;
};
constexpr ParameterValue kHostSettings[] = {{24, 1.0f}, {14, 1.0f}, {21, 0.6f}, {42, 1.0f}};
constexpr int kRightFeedback = 4;

// Room for a preset name, more than hosts give.
constexpr std::size_t kNameBuffer = 64;
// The preset panel: the name field, the menu symbol beside it, and the pop-up's
// 61 entries in columns of 16.
const POINT kPresetNameField = {266, 163};
const POINT kPresetMenuSymbol = {328, 163};
constexpr int kPresetEntries = 61;
constexpr int kPopupRows = 16;
constexpr int kPopupColumns = (kPresetEntries + kPopupRows - 1) / kPopupRows;
constexpr int kChosenPreset = 12;
// The state chunk holds the current preset's index at this byte offset.
constexpr std::size_t kChunkCurrentPresetOffset = 12;
// More than the longest preset name, so the field ends up empty.
constexpr int kBackspacesToClearTheName = 30;
// The window at 100 %.
constexpr LONG kWidth100 = 875;
constexpr LONG kHeight100 = 171;
// Wine without a window manager takes about 2 s to show a top-level window.
constexpr DWORD kWindowWaitMilliseconds = 5000;

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

void registerHostClass() {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = hostProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  windowClass.lpszClassName = kHostClassName;
  RegisterClassExW(&windowClass);  // once per process; later calls fail harmlessly
}

// The host's top-level window, its client area the editor's size.
class HostWindow {
 public:
  HostWindow(int width, int height, int left = kHostLeft, int top = kHostTop) {
    registerHostClass();
    window_ =
        CreateWindowExW(0, kHostClassName, L"Tyx 27 test host", WS_POPUP | WS_VISIBLE, left, top,
                        width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_) SetForegroundWindow(window_);
  }
  ~HostWindow() { destroy(); }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND handle() const { return window_; }
  void destroy() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
  }

 private:
  HWND window_ = nullptr;
};

void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

int gdiObjects() {
  return int(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}

int userObjects() {
  return int(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
}

// Wine's GetGuiResources counts nothing; on Windows one more bitmap shows.
bool gdiObjectsAreCounted() {
  const int before = gdiObjects();
  HBITMAP probe = CreateBitmap(1, 1, 1, 32, nullptr);
  const bool counted = gdiObjects() > before;
  DeleteObject(probe);
  return counted;
}

std::wstring classNameOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

bool classIsRegistered(const std::wstring& name, HINSTANCE module) {
  WNDCLASSEXW info = {};
  info.cbSize = sizeof info;
  return GetClassInfoExW(module, name.c_str(), &info) != FALSE;
}

HINSTANCE pluginModule() {
  return GetModuleHandleW(L"Tyx27.dll");
}

// One plug-in instance as a host drives it, through the dispatcher alone.
class Plugin {
 public:
  Plugin() : host_(HostSettings{}), instance_(PluginInstance::load(TYX27_MODULE_PATH, host_)) {}

  HostContext& host() { return host_; }
  // The content scale factor some hosts send, before or after effEditOpen.
  void sendHostScaleFactor(float factor) {
    effect().dispatcher(&effect(), effVendorSpecific, kHostScaleVendor, kHostScaleRequest, nullptr,
                        factor);
  }

  AEffect& effect() { return instance_->effect(); }
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                     void* ptr = nullptr) {
    return effect().dispatcher(&effect(), opcode, index, value, ptr, 0.0f);
  }
  float parameter(int index) { return instance_->parameter(index); }
  void setParameter(int index, float value) { instance_->setParameter(index, value); }

  bool editorSize(int& width, int& height) {
    ERect* rect = nullptr;
    if (!dispatch(effEditGetRect, 0, 0, &rect) || !rect) return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return true;
  }
  bool openEditor(void* parent) { return dispatch(effEditOpen, 0, 0, parent) != 0; }
  void idleEditor() { dispatch(effEditIdle); }
  void closeEditor() { dispatch(effEditClose); }

  // Runs the host's loop with the editor's idle for a while.
  void settle(DWORD milliseconds = kSettleMilliseconds) {
    const DWORD start = GetTickCount();
    do {
      pumpMessages();
      idleEditor();
      Sleep(kIdlePeriodMilliseconds);
    } while (GetTickCount() - start < milliseconds);
    pumpMessages();
  }
  // The same loop until the condition holds or the limit passes.
  bool settleUntil(const std::function<bool()>& done, DWORD limit = kWindowWaitMilliseconds) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < limit) {
      pumpMessages();
      idleEditor();
      if (done()) return true;
      Sleep(kIdlePeriodMilliseconds);
    }
    return done();
  }

  std::string programName() {
    char name[kNameBuffer] = {};
    dispatch(effGetProgramName, 0, 0, name);
    return name;
  }
  std::string programNameAt(int index) {
    char name[kNameBuffer] = {};
    dispatch(effGetProgramNameIndexed, index, 0, name);
    return name;
  }
  // The current preset as the state chunk records it, -1 without a chunk.
  int currentPresetInChunk() {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    if (!data || size < VstIntPtr(kChunkCurrentPresetOffset + sizeof(int32_t))) return -1;
    int32_t index = 0;
    std::memcpy(&index, static_cast<const unsigned char*>(data) + kChunkCurrentPresetOffset,
                sizeof index);
    return index;
  }

 private:
  HostContext host_;
  std::unique_ptr<PluginInstance> instance_;
};

// The pointer and its buttons as the user works them.
void sendMouse(DWORD flags, LONG x = 0, LONG y = 0) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  input.mi.dx = x;
  input.mi.dy = y;
  SendInput(1, &input, sizeof input);
}

void movePointerTo(POINT screen) {
  // Absolute positions run from 0 to 65535 across the primary screen.
  const LONG width = GetSystemMetrics(SM_CXSCREEN);
  const LONG height = GetSystemMetrics(SM_CYSCREEN);
  sendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (screen.x * 65535 + width / 2) / (width - 1),
            (screen.y * 65535 + height / 2) / (height - 1));
}

void sendKey(WORD virtualKey, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

void pressKey(WORD virtualKey) {
  sendKey(virtualKey, false);
  sendKey(virtualKey, true);
}

// Lower-case letters, digits and spaces, as the keys that make them.
void typeText(const std::string& text) {
  for (const char c : text) {
    if (c >= 'a' && c <= 'z') {
      pressKey(WORD('A' + (c - 'a')));
    } else if (c >= '0' && c <= '9') {
      pressKey(WORD(c));
    } else if (c == ' ') {
      pressKey(VK_SPACE);
    } else {
      ADD_FAILURE() << "no key typed for '" << c << "'";
    }
  }
}

struct PopupSearch {
  HWND editor;
  HWND topLevel;
  std::vector<HWND> found;
};

BOOL CALLBACK collectOwnedPopup(HWND window, LPARAM search) {
  auto& wanted = *reinterpret_cast<PopupSearch*>(search);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const HWND owner = GetWindow(window, GW_OWNER);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (IsWindowVisible(window) && (style & WS_POPUP) && process == GetCurrentProcessId() && owner &&
      (owner == wanted.editor || owner == wanted.topLevel)) {
    wanted.found.push_back(window);
  }
  return TRUE;
}

// The process's visible top-level pop-up windows owned by the editor; Windows
// gives a child window's ownership to its top-level window.
std::vector<HWND> popupsOwnedBy(HWND editor) {
  PopupSearch search{editor, GetAncestor(editor, GA_ROOT), {}};
  EnumWindows(collectOwnedPopup, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

POINT onScreen(HWND window, POINT client) {
  ClientToScreen(window, &client);
  return client;
}

// A picture of a window's client area: BGRX words, top row first.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// From the screen, where the user sees the window (or from the window's own
// painting with PrintWindow).
Capture capture(HWND window, bool fromScreen) {
  RECT client = {};
  GetClientRect(window, &client);
  Capture picture;
  picture.width = client.right;
  picture.height = client.bottom;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (memory && bitmap && bits) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    if (fromScreen) {
      const POINT corner = onScreen(window, POINT{0, 0});
      BitBlt(memory, 0, 0, picture.width, picture.height, screen, corner.x, corner.y, SRCCOPY);
    } else {
      PrintWindow(window, memory, PW_CLIENTONLY);
    }
    GdiFlush();
    const auto* words = static_cast<const uint32_t*>(bits);
    picture.pixels.assign(words, words + std::size_t(picture.width) * picture.height);
    SelectObject(memory, previous);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

// A 24-bit BMP of the capture, to look at.
void saveAsBmp(const Capture& picture, const std::string& path) {
  const uint32_t stride = uint32_t(picture.width * 3 + 3) / 4 * 4;
  const uint32_t pixelBytes = stride * uint32_t(picture.height);
  std::vector<unsigned char> file(54 + pixelBytes, 0);
  const auto put32 = [&file](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = (unsigned char)(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, uint32_t(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(picture.width));
  put32(22, uint32_t(-picture.height));
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t p = picture.pixels[std::size_t(y) * picture.width + x];
      unsigned char* out = &file[54 + y * stride + x * 3];
      out[0] = (unsigned char)p;
      out[1] = (unsigned char)(p >> 8);
      out[2] = (unsigned char)(p >> 16);
    }
  }
  std::ofstream(path, std::ios::binary)
      .write((const char*)file.data(), std::streamsize(file.size()));
}

std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Pixels where the capture differs from the Linux render (RGBA bytes).
struct Difference {
  int count = 0;
  std::string first;
};

Difference compare(const Capture& picture, const std::vector<unsigned char>& rgba) {
  Difference difference;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::size_t i = std::size_t(y) * picture.width + x;
      const uint32_t p = picture.pixels[i];
      const unsigned char* q = &rgba[4 * i];
      const bool same =
          ((p >> 16) & 0xff) == q[0] && ((p >> 8) & 0xff) == q[1] && (p & 0xff) == q[2];
      if (same) continue;
      if (difference.count++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d): shown %06x, render %02x%02x%02x", x, y,
                      unsigned(p & 0xffffff), q[0], q[1], q[2]);
        difference.first = text;
      }
    }
  }
  return difference;
}

void expectShowsTheLinuxRender(HWND editor, const std::string& reference,
                               const std::string& savedAs) {
  const std::vector<unsigned char> rgba = readFile(reference);
  const Capture screen = capture(editor, true);
  saveAsBmp(screen, savedAs);
  ASSERT_EQ(rgba.size(), std::size_t(screen.width) * screen.height * 4) << reference;
  const Difference onScreen = compare(screen, rgba);
  EXPECT_EQ(onScreen.count, 0) << "on the screen, first at " << onScreen.first;
  const Difference printed = compare(capture(editor, false), rgba);
  EXPECT_EQ(printed.count, 0) << "with PrintWindow, first at " << printed.first;
}

// An instance with its editor open in a host window of the editor's size.
class OpenEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // Away from the window: the value display shows the tempo, whatever an
    // earlier program left the pointer over.
    movePointerTo(POINT{GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2});
    gdiBefore_ = gdiObjects();
    userBefore_ = userObjects();
    plugin_ = std::make_unique<Plugin>();
    ASSERT_TRUE(plugin_->editorSize(width_, height_));
  }
  void open() {
    host_ = std::make_unique<HostWindow>(width_, height_);
    ASSERT_NE(host_->handle(), nullptr);
    ASSERT_TRUE(plugin_->openEditor(host_->handle()));
    editor_ = GetWindow(host_->handle(), GW_CHILD);
    ASSERT_NE(editor_, nullptr);
    className_ = classNameOf(editor_);
    plugin_->settle();
  }
  void TearDown() override {
    if (plugin_) plugin_->closeEditor();
    plugin_.reset();
    host_.reset();
    pumpMessages();
    if (!className_.empty()) {
      EXPECT_FALSE(classIsRegistered(className_, pluginModule()));
    }
    EXPECT_EQ(gdiObjects(), gdiBefore_) << "GDI objects before and after";
    EXPECT_EQ(userObjects(), userBefore_) << "USER objects before and after";
    std::printf("GDI objects %d before, %d after; USER objects %d before, %d after%s\n", gdiBefore_,
                gdiObjects(), userBefore_, userObjects(),
                gdiObjectsAreCounted() ? "" : " (this system does not count them)");
  }

  POINT screenPoint(POINT client) const { return onScreen(editor_, client); }
  void clickAt(POINT screen) {
    movePointerTo(screen);
    plugin_->settle();
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    plugin_->settle(30);
    sendMouse(MOUSEEVENTF_LEFTUP);
    plugin_->settle();
  }

  std::unique_ptr<Plugin> plugin_;
  std::unique_ptr<HostWindow> host_;
  HWND editor_ = nullptr;
  std::wstring className_;
  int width_ = 0;
  int height_ = 0;
  int gdiBefore_ = 0;
  int userBefore_ = 0;
};

TEST_F(OpenEditor, IsAChildOfTheHostWindowOfTheEditorSize) {
  open();
  RECT client = {};
  GetClientRect(editor_, &client);
  EXPECT_EQ(client.right, width_);
  EXPECT_EQ(client.bottom, height_);
  EXPECT_EQ(GetParent(editor_), host_->handle());
  EXPECT_TRUE(GetWindowLongW(editor_, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(editor_));
  WNDCLASSEXW info = {};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetClassInfoExW(pluginModule(), className_.c_str(), &info));
  EXPECT_TRUE(info.style & CS_DBLCLKS);
}

TEST_F(OpenEditor, ShowsTheLinuxRenderOfTheDefaultState) {
  open();
  expectShowsTheLinuxRender(editor_, "editor-default.rgba", "editor-default-windows.bmp");
}

TEST_F(OpenEditor, ShowsTheLinuxRenderOfParametersSetBeforeOpening) {
  for (const ParameterValue& setting : kHostSettings)
    plugin_->setParameter(setting.index, setting.value);
  open();
  expectShowsTheLinuxRender(editor_, "editor-parameters.rgba", "editor-parameters-windows.bmp");
}

TEST_F(OpenEditor, KnobDragAndSwitchClickSetTheirParameters) {
  open();
  ASSERT_EQ(plugin_->parameter(kLeftFeedback), 0.0f);
  const POINT knob = screenPoint(kLeftFeedbackKnob);
  movePointerTo(knob);
  plugin_->settle();
  sendMouse(MOUSEEVENTF_LEFTDOWN);
  plugin_->settle();
  for (int step = 5; step <= kKnobDragPixels; step += 5) {
    movePointerTo(POINT{knob.x, knob.y - step});
    plugin_->settle(30);
  }
  sendMouse(MOUSEEVENTF_LEFTUP);
  plugin_->settle();
  EXPECT_NEAR(plugin_->parameter(kLeftFeedback), float(kKnobDragPixels) / kKnobRangePixels, 1e-4f);
  // Both sides were equal at opening, so the editor opened linked.
  EXPECT_EQ(plugin_->parameter(kRightFeedback), plugin_->parameter(kLeftFeedback));

  const float modeBefore = plugin_->parameter(kFilterMode);
  movePointerTo(screenPoint(kFilterModeRightmost));
  plugin_->settle();
  sendMouse(MOUSEEVENTF_LEFTDOWN);
  plugin_->settle();
  sendMouse(MOUSEEVENTF_LEFTUP);
  plugin_->settle();
  EXPECT_NE(plugin_->parameter(kFilterMode), modeBefore);

  // The pointer leaves; the window shows the state as the Linux render does.
  movePointerTo(POINT{GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2});
  plugin_->settle(1500);
  expectShowsTheLinuxRender(editor_, "editor-edited.rgba", "editor-edited-windows.bmp");
}

TEST_F(OpenEditor, APresetChosenFromThePopupBecomesCurrent) {
  open();
  ASSERT_NE(plugin_->currentPresetInChunk(), kChosenPreset);
  clickAt(screenPoint(kPresetMenuSymbol));
  std::vector<HWND> popups;
  ASSERT_TRUE(plugin_->settleUntil([&] {
    popups = popupsOwnedBy(editor_);
    return !popups.empty();
  })) << "no pop-up owned by the editor";
  ASSERT_EQ(popups.size(), 1u);
  RECT popup = {};
  GetWindowRect(popups.front(), &popup);
  RECT editor = {};
  GetWindowRect(editor_, &editor);
  EXPECT_GT(popup.bottom, editor.bottom) << "the pop-up reaches beyond the editor";
  // Entry 12: the first column, the 13th row.
  const LONG rowHeight = (popup.bottom - popup.top) / kPopupRows;
  const LONG columnWidth = (popup.right - popup.left) / kPopupColumns;
  clickAt(
      POINT{popup.left + columnWidth / 2, popup.top + kChosenPreset * rowHeight + rowHeight / 2});
  EXPECT_TRUE(plugin_->settleUntil([&] { return popupsOwnedBy(editor_).empty(); }))
      << "a choice closes the pop-up";
  EXPECT_FALSE(IsWindow(popups.front()) && IsWindowVisible(popups.front()));
  EXPECT_EQ(plugin_->currentPresetInChunk(), kChosenPreset);
  EXPECT_EQ(plugin_->programName(), plugin_->programNameAt(kChosenPreset));
}

TEST_F(OpenEditor, ANameTypedIntoTheFieldBecomesThePresetsName) {
  open();
  ASSERT_NE(plugin_->programName(), "mine 7");
  const int preset = plugin_->currentPresetInChunk();
  clickAt(screenPoint(kPresetNameField));  // editing starts with the caret at the end
  for (int i = 0; i < kBackspacesToClearTheName; ++i) pressKey(VK_BACK);
  typeText("mine 7");
  plugin_->settle();
  pressKey(VK_RETURN);
  EXPECT_TRUE(plugin_->settleUntil([&] { return plugin_->programName() == "mine 7"; }))
      << "the name is \"" << plugin_->programName() << "\"";
  EXPECT_EQ(plugin_->currentPresetInChunk(), preset);
  EXPECT_EQ(plugin_->programNameAt(preset), "mine 7");
}

// The window at 150 % and 200 % -------------------------------------------------

// The device size of the 875 × 171 window by the rounding rule (halves down).
constexpr SIZE kSize150 = {1312, 256};
constexpr SIZE kSize200 = {1750, 342};
constexpr int kDpiAt100 = 96;
constexpr int kDpiAt200 = 192;
// The user's zoom as the settings store keeps it: in the product's key, or in
// the key a test run names in TYX27_REGISTRY_KEY.
constexpr wchar_t kProductKey[] = L"SOFTWARE\\Vantrel\\Tyx27";
constexpr wchar_t kTestKeyVariable[] = L"TYX27_REGISTRY_KEY";
constexpr wchar_t kZoomValue[] = L"Zoom";
// Points of the 100 % window: the mix knob, the left delay's two-way mode
// switch ({87, 25, 114, 38}), the background beside the meters (no control,
// not the logo), and the preset list's lower left corner.
constexpr double kMixKnobX = 737, kMixKnobY = 47;
constexpr int kMainMix = 2;
constexpr int kLeftDelayMode = 24;
constexpr double kModeLeftHalfX = 93, kModeRightHalfX = 108, kModeY = 31;
constexpr double kBackgroundX = 20, kBackgroundY = 100;
constexpr double kPresetListLeft = 322, kPresetListBottom = 169;
constexpr int kZoomMenuRows = 4;
constexpr int kZoom200Row = 2;

LONG device(double v, double scale) {
  return LONG(std::ceil(v * scale - 0.5));
}

std::wstring storeKey() {
  wchar_t name[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(kTestKeyVariable, name, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(name, length) : kProductKey;
}

void storeZoomChoice(const wchar_t* text) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, storeKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, kZoomValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 DWORD((std::wcslen(text) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

std::wstring storedZoomChoice() {
  wchar_t text[16] = {};
  DWORD bytes = sizeof text - sizeof text[0];
  if (RegGetValueW(HKEY_CURRENT_USER, storeKey().c_str(), kZoomValue, RRF_RT_REG_SZ, nullptr, text,
                   &bytes) != ERROR_SUCCESS)
    return L"";
  return text;
}

void forgetZoomChoice() {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, storeKey().c_str(), kZoomValue);
}

SIZE clientSize(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

bool operator==(const SIZE& a, const SIZE& b) {
  return a.cx == b.cx && a.cy == b.cy;
}

// The editor at a density from the first, with a host that sizes its window
// as asked when it grants that.
class ZoomingEditor : public OpenEditor {
 protected:
  void SetUp() override {
    forgetZoomChoice();
    OpenEditor::SetUp();
  }
  void TearDown() override {
    OpenEditor::TearDown();
    forgetZoomChoice();
  }
  // The host's window follows the plug-in's requests while it grants them.
  void hostSizesItsWindow(bool grants) {
    plugin_->host().setWindowSizer([this, grants](int width, int height) {
      sizeRequests_.push_back(SIZE{width, height});
      if (!grants || !host_) return false;
      return SetWindowPos(host_->handle(), nullptr, 0, 0, width, height,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
    });
  }
  // Asks effEditGetRect again (a new factor or choice changes it).
  void reReadSize() { ASSERT_TRUE(plugin_->editorSize(width_, height_)); }
  void moveTo(double x, double y, double scale) {
    movePointerTo(screenPoint(POINT{device(x, scale), device(y, scale)}));
    plugin_->settle(30);
  }
  void dragUp(double x, double y, double scale, LONG distance) {
    const POINT start = screenPoint(POINT{device(x, scale), device(y, scale)});
    movePointerTo(start);
    plugin_->settle();
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    plugin_->settle();
    for (LONG moved = 10; moved < distance + 10; moved += 10) {
      movePointerTo(POINT{start.x, start.y - std::min(moved, distance)});
      plugin_->settle(30);
    }
    sendMouse(MOUSEEVENTF_LEFTUP);
    plugin_->settle();
  }
  void pointerAway() {
    movePointerTo(POINT{GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2});
    plugin_->settle(1500);
  }
  // The one pop-up the editor opened, false when none came.
  bool waitForPopup(RECT& area) {
    std::vector<HWND> popups;
    if (!plugin_->settleUntil([&] {
          popups = popupsOwnedBy(editor_);
          return !popups.empty();
        }))
      return false;
    GetWindowRect(popups.front(), &area);
    return popups.size() == 1;
  }
  // A click into a row of the open pop-up's first column.
  void clickRow(const RECT& popup, int rows, int columns, int row) {
    const LONG rowHeight = (popup.bottom - popup.top) / rows;
    const LONG columnWidth = (popup.right - popup.left) / columns;
    clickAt(POINT{popup.left + columnWidth / 2, popup.top + row * rowHeight + rowHeight / 2});
  }

  std::vector<SIZE> sizeRequests_;
};

// How the window comes to open at a density.
struct ZoomedOpening {
  const char* name;
  float hostFactor;           // 0: none sent
  const wchar_t* storedZoom;  // nullptr: none stored
  double scale;
  SIZE size;
  const char* reference;  // the Linux build's picture at that zoom
};

const ZoomedOpening kZoomedOpenings[] = {
    {"HostFactor2", 2.0f, nullptr, 2.0, kSize200, "editor-default-200.rgba"},
    {"HostFactor15", 1.5f, nullptr, 1.5, kSize150, "editor-default-150.rgba"},
    {"StoredChoice200", 0.0f, L"200", 2.0, kSize200, "editor-default-200.rgba"},
};

class ZoomedEditor : public ZoomingEditor, public ::testing::WithParamInterface<ZoomedOpening> {
 protected:
  void SetUp() override {
    ZoomingEditor::SetUp();
    if (GetParam().storedZoom) {
      // Read as an instance starts: a new one after the choice is stored.
      storeZoomChoice(GetParam().storedZoom);
      plugin_ = std::make_unique<Plugin>();
    }
    if (GetParam().hostFactor > 0) plugin_->sendHostScaleFactor(GetParam().hostFactor);
    reReadSize();
  }
  double scale() const { return GetParam().scale; }
};

TEST_P(ZoomedEditor, OpensAtItsDensityAndShowsTheLinuxRenderThere) {
  EXPECT_EQ(width_, GetParam().size.cx);
  EXPECT_EQ(height_, GetParam().size.cy);
  open();
  EXPECT_TRUE(clientSize(editor_) == GetParam().size);
  pointerAway();
  expectShowsTheLinuxRender(editor_, GetParam().reference,
                            std::string("editor-") + GetParam().name + "-windows.bmp");
}

TEST_P(ZoomedEditor, KnobDragAndSwitchClicksInDevicePixels) {
  open();
  plugin_->setParameter(kMainMix, 0.5f);
  plugin_->settle();
  // A quarter of the knob's 200 units: 100 device pixels at 200 %.
  const LONG quarter = device(kKnobRangePixels / 4.0, scale());
  dragUp(kMixKnobX, kMixKnobY, scale(), quarter);
  EXPECT_NEAR(plugin_->parameter(kMainMix), 0.75f, 0.006f) << quarter << " device pixels";

  ASSERT_LT(plugin_->parameter(kLeftDelayMode), 0.5f);
  clickAt(screenPoint(POINT{device(kModeRightHalfX, scale()), device(kModeY, scale())}));
  EXPECT_FLOAT_EQ(plugin_->parameter(kLeftDelayMode), 1.0f);
  clickAt(screenPoint(POINT{device(kModeLeftHalfX, scale()), device(kModeY, scale())}));
  EXPECT_FLOAT_EQ(plugin_->parameter(kLeftDelayMode), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Openings, ZoomedEditor, ::testing::ValuesIn(kZoomedOpenings),
                         [](const ::testing::TestParamInfo<ZoomedOpening>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ZoomingEditor, ThePresetListOpensBelowTheListWithEntriesTwiceAsLargeAt200) {
  open();
  clickAt(screenPoint(kPresetMenuSymbol));
  RECT at100 = {};
  ASSERT_TRUE(waitForPopup(at100));
  pressKey(VK_ESCAPE);
  ASSERT_TRUE(plugin_->settleUntil([&] { return popupsOwnedBy(editor_).empty(); }));
  plugin_->closeEditor();
  host_.reset();

  plugin_->sendHostScaleFactor(2.0f);
  reReadSize();
  open();
  clickAt(screenPoint(POINT{device(kPresetMenuSymbol.x, 2), device(kPresetMenuSymbol.y, 2)}));
  RECT at200 = {};
  ASSERT_TRUE(waitForPopup(at200));
  const POINT corner = screenPoint(POINT{device(kPresetListLeft, 2), device(kPresetListBottom, 2)});
  EXPECT_EQ(at200.left, corner.x);
  EXPECT_EQ(at200.top, corner.y);
  EXPECT_EQ(at200.right - at200.left, 2 * (at100.right - at100.left));
  EXPECT_EQ(at200.bottom - at200.top, 2 * (at100.bottom - at100.top));
  clickRow(at200, kPopupRows, kPopupColumns, kChosenPreset);
  EXPECT_TRUE(plugin_->settleUntil([&] { return popupsOwnedBy(editor_).empty(); }));
  EXPECT_EQ(plugin_->currentPresetInChunk(), kChosenPreset);
}

// The zoom menu through a host that grants sizeWindow, and one that refuses.
class ZoomMenu : public ZoomingEditor, public ::testing::WithParamInterface<bool> {};

TEST_P(ZoomMenu, Zoom200ResizesTheWindowOnlyWhenTheHostGrantsIt) {
  const bool grants = GetParam();
  hostSizesItsWindow(grants);
  open();
  movePointerTo(screenPoint(POINT{LONG(kBackgroundX), LONG(kBackgroundY)}));
  plugin_->settle();
  sendMouse(MOUSEEVENTF_RIGHTDOWN);
  sendMouse(MOUSEEVENTF_RIGHTUP);
  RECT menu = {};
  ASSERT_TRUE(waitForPopup(menu)) << "no zoom menu";
  clickRow(menu, kZoomMenuRows, 1, kZoom200Row);
  plugin_->settle();
  EXPECT_TRUE(popupsOwnedBy(editor_).empty());

  ASSERT_EQ(sizeRequests_.size(), 1u) << "asked once, not at every idle";
  EXPECT_TRUE(sizeRequests_[0] == kSize200);
  const SIZE expected = grants ? kSize200 : SIZE{kWidth100, kHeight100};
  EXPECT_TRUE(clientSize(editor_) == expected)
      << clientSize(editor_).cx << " x " << clientSize(editor_).cy;
  reReadSize();
  EXPECT_EQ(width_, expected.cx);
  EXPECT_EQ(height_, expected.cy);
  EXPECT_EQ(storedZoomChoice(), L"200") << "the choice is kept";
  pointerAway();
  expectShowsTheLinuxRender(
      editor_, grants ? "editor-default-200.rgba" : "editor-default.rgba",
      grants ? "editor-zoom-menu-granted-windows.bmp" : "editor-zoom-menu-refused-windows.bmp");
}

INSTANTIATE_TEST_SUITE_P(Hosts, ZoomMenu, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Grants" : "Refuses");
                         });

// Wine keeps every screen at 96 dpi, so the test tells the window of another
// screen itself, as Windows does when the window moves there.
TEST_F(ZoomingEditor, AScreenOfAnotherDpiTakesTheWindowToItsDensityThroughTheHost) {
  hostSizesItsWindow(true);
  open();
  RECT suggested = {kHostLeft, kHostTop, kHostLeft + kSize200.cx, kHostTop + kSize200.cy};
  SendMessageW(editor_, WM_DPICHANGED, MAKEWPARAM(kDpiAt200, kDpiAt200),
               reinterpret_cast<LPARAM>(&suggested));
  plugin_->settle();
  ASSERT_FALSE(sizeRequests_.empty());
  EXPECT_TRUE(sizeRequests_.back() == kSize200);
  EXPECT_TRUE(clientSize(editor_) == kSize200);
  pointerAway();
  expectShowsTheLinuxRender(editor_, "editor-default-200.rgba", "editor-dpi-192-windows.bmp");

  SendMessageW(editor_, WM_DPICHANGED, MAKEWPARAM(kDpiAt100, kDpiAt100),
               reinterpret_cast<LPARAM>(&suggested));
  plugin_->settle();
  EXPECT_TRUE(clientSize(editor_) == (SIZE{kWidth100, kHeight100}));
  pointerAway();
  expectShowsTheLinuxRender(editor_, "editor-default.rgba", "editor-dpi-96-windows.bmp");
}

}  // namespace

// Bad input from a host ---------------------------------------------------------

// Counts the process's GDI and USER objects around a piece of host behaviour,
// and checks that no window class of the plug-in outlives the plug-in: the
// host has unloaded it when the test ends.
class HostMistakes : public ::testing::Test {
 protected:
  void SetUp() override {
    gdiBefore_ = gdiObjects();
    userBefore_ = userObjects();
  }
  void TearDown() override {
    pumpMessages();
    ASSERT_EQ(pluginModule(), nullptr) << "the plug-in is still loaded";
    for (const auto& [name, module] : classes_) {
      EXPECT_FALSE(classIsRegistered(name, module)) << "a class left behind by the unload";
    }
    EXPECT_EQ(gdiObjects(), gdiBefore_) << "GDI objects before and after";
    EXPECT_EQ(userObjects(), userBefore_) << "USER objects before and after";
  }
  // The editor window opened in host, after noting its class and module.
  HWND editorIn(const HostWindow& host) {
    HWND editor = GetWindow(host.handle(), GW_CHILD);
    if (editor) classes_.emplace_back(classNameOf(editor), pluginModule());
    return editor;
  }
  const std::wstring& lastClassName() const { return classes_.back().first; }

  std::vector<std::pair<std::wstring, HINSTANCE>> classes_;
  int gdiBefore_ = 0;
  int userBefore_ = 0;
};

TEST_F(HostMistakes, IdleAndCloseWithoutOpen) {
  Plugin plugin;
  plugin.idleEditor();
  plugin.closeEditor();
  plugin.idleEditor();
  plugin.closeEditor();
}

TEST_F(HostMistakes, NoParentWindow) {
  Plugin plugin;
  EXPECT_FALSE(plugin.openEditor(nullptr));
  plugin.settle();
  plugin.closeEditor();
}

TEST_F(HostMistakes, AParentWindowAlreadyDestroyed) {
  Plugin plugin;
  HWND gone = nullptr;
  {
    HostWindow host(100, 100);
    gone = host.handle();
  }
  ASSERT_FALSE(IsWindow(gone));
  plugin.openEditor(gone);  // may refuse, or draw with no window: either way no crash
  plugin.settle();
  plugin.closeEditor();
}

TEST_F(HostMistakes, TheHostDestroysItsWindowBeforeClosingTheEditor) {
  Plugin plugin;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(plugin.editorSize(width, height));
  HostWindow host(width, height);
  ASSERT_TRUE(plugin.openEditor(host.handle()));
  ASSERT_NE(editorIn(host), nullptr);
  plugin.settle();
  host.destroy();
  plugin.settle();
  plugin.closeEditor();
  plugin.settle();
}

TEST_F(HostMistakes, OpenTwiceGivesOneWindow) {
  Plugin plugin;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(plugin.editorSize(width, height));
  HostWindow host(width, height);
  ASSERT_TRUE(plugin.openEditor(host.handle()));
  ASSERT_TRUE(plugin.openEditor(host.handle()));
  plugin.settle();
  int children = 0;
  for (HWND child = GetWindow(host.handle(), GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    ++children;
  }
  EXPECT_EQ(children, 1);
  editorIn(host);
  plugin.closeEditor();
}

TEST_F(HostMistakes, TwoInstancesEditorsOpenAtOnce) {
  auto first = std::make_unique<Plugin>();
  Plugin second;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(second.editorSize(width, height));
  HostWindow firstHost(width, height, kHostLeft, kHostTop);
  HostWindow secondHost(width, height, kHostLeft, kHostTop + height + 20);
  ASSERT_TRUE(first->openEditor(firstHost.handle()));
  ASSERT_TRUE(second.openEditor(secondHost.handle()));
  HWND firstEditor = editorIn(firstHost);
  HWND secondEditor = editorIn(secondHost);
  ASSERT_NE(firstEditor, nullptr);
  ASSERT_NE(secondEditor, nullptr);
  EXPECT_NE(firstEditor, secondEditor);
  first->settle();
  second.settle();

  // The first instance goes entirely; the second's window keeps its class and
  // still paints what it shows.
  first->closeEditor();
  first.reset();
  EXPECT_FALSE(IsWindow(firstEditor));
  EXPECT_TRUE(classIsRegistered(lastClassName(), pluginModule()));
  InvalidateRect(secondEditor, nullptr, FALSE);
  second.settle();
  const Capture shown = capture(secondEditor, true);
  const Capture painted = capture(secondEditor, false);
  EXPECT_EQ(shown.pixels, painted.pixels);
  second.closeEditor();
}
