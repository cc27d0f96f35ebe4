/*
 * Loads a plug-in DLL through the Win32 calls and answers path questions for the tools. Paths are
 * held as narrow strings and widened just before a system call; the executable's own path is
 * narrowed on the way back. open() checks the file, loads the module and stores its handle, which
 * the symbol lookup and the destructor both use.
 */
#include <windows.h>

#include <vector>

#include "platform/os/wide_text_win32.h"
#include "tools/host/plugin_library.h"
#include "tools/host/tool_error.h"

namespace tyx::host {

namespace {

// The colon counts because "C:synth.dll" already names a drive, and ".\" in front would spoil it.
bool hasFolder(const std::string& path) {
  return path.find_first_of("\\/:") != std::string::npos;
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path) {
  if (!fileExists(path)) throw ToolError("plug-in file not found: " + path);
  // A bare name would make LoadLibrary search the system folders instead.
  const std::string loadPath = hasFolder(path) ? path : ".\\" + path;
  HMODULE module = LoadLibraryW(toWide(loadPath).c_str());
  if (!module)
    throw ToolError("cannot load plug-in " + path + ": " + systemErrorText(GetLastError()));
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(path, module));
}

PluginLibrary::~PluginLibrary() {
  FreeLibrary(static_cast<HMODULE>(handle_));
}

void* PluginLibrary::symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

const char* defaultPluginFileName() {
  return "Tyx27.dll";
}

std::string executableDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A path that does not fit is cut and the returned length equals the buffer size, so only a
    // smaller length proves a whole path. Otherwise the buffer doubles, from 260 to 520 characters
    // and so on.
    if (length < buffer.size()) {
      const std::string path = toNarrow(std::wstring(buffer.data(), length));
      const size_t separator = path.find_last_of("\\/");
      return separator == std::string::npos ? std::string() : path.substr(0, separator);
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool fileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(toWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace tyx::host
