#include "tools/host/plugin_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "tools/host/tool_error.h"

namespace tyx::host {

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path) {
  if (!fileExists(path)) throw ToolError("plug-in file not found: " + path);
  // A path without a slash would make dlopen search the library path instead.
  const std::string loadPath = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    throw ToolError("cannot load plug-in " + path + ": " + (reason ? reason : "unknown error"));
  }
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(path, handle));
}

// The library stays loaded until the process ends, as in hosts that cache their
// plug-in libraries. A plug-in with a statically linked C++ runtime keeps an
// emergency exception pool that nothing frees; unloading the library would turn
// that into a leak report under LeakSanitizer. Opening the same path again
// finds the loaded library.
PluginLibrary::~PluginLibrary() = default;

void* PluginLibrary::symbol(const char* name) const {
  return dlsym(handle_, name);
}

const char* defaultPluginFileName() {
  return "Tyx27.so";
}

std::string executableDirectory() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return {};
  std::string path(buffer, static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace tyx::host
