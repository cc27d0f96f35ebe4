// The bitmaps are BITMAP resources of the module under their numeric ids; the
// same committed .bmp files as elsewhere, compiled in by windres.

#include <windows.h>

#include "platform/os/bitmap_resources.h"
#include "platform/os/module_handle_win32.h"

namespace tyx {
namespace {

// RT_BITMAP, in its wide form whatever UNICODE says.
const LPCWSTR kBitmapResourceType = MAKEINTRESOURCEW(2);

}  // namespace

ResourceBytes findBitmapResource(int id) {
  if (id <= 0 || id > 0xffff) return {nullptr, 0};  // not a resource id
  const HINSTANCE module = thisModule();
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), kBitmapResourceType);
  if (!resource) return {nullptr, 0};
  HGLOBAL loaded = LoadResource(module, resource);
  const DWORD size = SizeofResource(module, resource);
  // Resource memory lives as long as the module; nothing to free.
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data || size == 0) return {nullptr, 0};
  return {static_cast<const unsigned char*>(data), size, true};
}

}  // namespace tyx
