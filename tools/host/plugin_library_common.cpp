/*
 * Finds a plug-in's entry point through the per-system symbol lookup, taking the first name that
 * resolves.
 */
#include "tools/host/plugin_library.h"

namespace tyx::host {

VstPluginMainProc PluginLibrary::entryPoint() const {
  for (const char* name : {"VSTPluginMain", "main"}) {
    if (void* address = symbol(name)) return reinterpret_cast<VstPluginMainProc>(address);
  }
  return nullptr;
}

}  // namespace tyx::host
