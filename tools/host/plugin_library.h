#pragma once

// Loading a plug-in library file and finding its entry point. One file per
// operating system implements this header (plugin_library_<os>.cpp).

#include <memory>
#include <string>

#include "platform/vst/aeffect.h"

namespace tyx::host {

class PluginLibrary {
 public:
  // Loads the library file; throws ToolError when the file is missing or not loadable.
  static std::unique_ptr<PluginLibrary> open(const std::string& path);
  ~PluginLibrary();  // leaves the library loaded (see the implementation)
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // "VSTPluginMain", or the older "main"; null when the library exports neither.
  VstPluginMainProc entryPoint() const;
  const std::string& path() const { return path_; }

 private:
  PluginLibrary(std::string path, void* handle) : path_(std::move(path)), handle_(handle) {}
  void* symbol(const char* name) const;

  std::string path_;
  void* handle_;
};

// File name of our plug-in module on this system ("Tyx27.so", "Tyx27.dll").
const char* defaultPluginFileName();

// Folder of the running executable, without a trailing separator; empty if unknown.
std::string executableDirectory();

bool fileExists(const std::string& path);

}  // namespace tyx::host
