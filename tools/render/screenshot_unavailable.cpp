#include "tools/host/tool_error.h"
#include "tools/render/screenshot.h"

namespace tyx::render {

// This build has no PNG library.
void writeScreenshot(host::PluginInstance&, OutputFile&, int, bool) {
  throw host::ToolError("--screenshot is not available in this build of tyx27-render");
}

}  // namespace tyx::render
