/*
 * Finds user32's DPI functions by name on every call and falls back step by step where one is
 * absent or answers zero: the window's own DPI, then the system's, then the screen device
 * context's, then kDefaultDpi. AwarenessScope uses the same lookup to switch the calling thread's
 * awareness on construction and to restore the former one on destruction. A scope must therefore
 * end on the thread that began it, and nested scopes in reverse order.
 */
#include "platform/gui/dpi_win32.h"

namespace gui::win32 {
namespace {

using SetThreadAwareness = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
using WindowAwareness = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
using DpiForWindow = UINT(WINAPI*)(HWND);
using DpiForSystem = UINT(WINAPI*)();

// One of user32's functions, nullptr where this system has none.
template <typename Function>
Function user32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return nullptr;
  // Through void (*)(), the type that converts to any function type.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

unsigned screenDotsPerInch() {
  HDC screen = GetDC(nullptr);
  if (!screen) return kDefaultDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? unsigned(dpi) : kDefaultDpi;
}

}  // namespace

AwarenessScope::AwarenessScope() {
  enter(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

AwarenessScope::AwarenessScope(HWND like) {
  const auto ofWindow = user32Function<WindowAwareness>("GetWindowDpiAwarenessContext");
  if (ofWindow && like) enter(ofWindow(like));
}

void AwarenessScope::enter(DPI_AWARENESS_CONTEXT context) {
  const auto set = user32Function<SetThreadAwareness>("SetThreadDpiAwarenessContext");
  // previous_ is set only by a switch that worked, so the destructor does nothing after a missing
  // function, a null window or a refusal.
  if (set && context) previous_ = set(context);  // nullptr: refused (v2 is Windows 10 1703 on)
}

AwarenessScope::~AwarenessScope() {
  if (!previous_) return;
  if (const auto set = user32Function<SetThreadAwareness>("SetThreadDpiAwarenessContext"))
    set(previous_);
}

unsigned dpiOfWindow(HWND window) {
  const auto forWindow = user32Function<DpiForWindow>("GetDpiForWindow");
  const unsigned dpi = forWindow && window ? forWindow(window) : 0;
  return dpi > 0 ? dpi : systemDpi();
}

unsigned systemDpi() {
  const auto forSystem = user32Function<DpiForSystem>("GetDpiForSystem");
  const unsigned dpi = forSystem ? forSystem() : 0;
  return dpi > 0 ? dpi : screenDotsPerInch();
}

}  // namespace gui::win32
