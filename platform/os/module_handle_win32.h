#pragma once

// The handle of the module (DLL or program) this code was linked into, found
// from the address of one of its own functions: a plug-in's resources and
// window classes belong to its DLL, not to the host's program.

#include <windows.h>

namespace tyx {

inline HINSTANCE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

}  // namespace tyx
