#pragma once

// A picture of the plug-in's editor window, as it shows in the state the other
// options set, drawn by the plug-in without a display and written as PNG.

#include "tools/host/plugin_instance.h"
#include "tools/render/output_file.h"

namespace tyx::render {

// Throws host::ToolError when the plug-in cannot draw its window this way or
// the picture cannot be written. raw writes the bare RGBA bytes, row after
// row, top first, instead of a PNG. zoomPercent: 100, 150 or 200.
void writeScreenshot(host::PluginInstance& plugin, OutputFile& target, int zoomPercent,
                     bool raw = false);

}  // namespace tyx::render
