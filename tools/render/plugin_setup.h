#pragma once

// Bringing a plug-in into the state the command line asks for, and listing
// what it offers: state files, presets, parameters.

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/host/plugin_instance.h"
#include "tools/render/options.h"
#include "tools/render/output_file.h"

namespace tyx::render {

// A parameter by its reported name (exact, else ignoring case) or by its index.
int findParameter(host::PluginInstance& plugin, const std::string& nameOrIndex);
void applyParameters(host::PluginInstance& plugin, const std::vector<ParameterSetting>& settings);

// A preset by its name (exact, else ignoring case and outer spaces) or by its index.
int findPreset(host::PluginInstance& plugin, const std::string& nameOrIndex);
// Through the state chunk's current-preset field when the plug-in keeps its
// presets in its chunk (the host sees one program), else as a host program.
void selectPreset(host::PluginInstance& plugin, int index);

// The bytes of a state file (readStateFile); path names it in messages.
void loadState(host::PluginInstance& plugin, std::vector<unsigned char> state,
               const std::string& path);
// Into the target's temporary file; the caller commits it.
void saveState(host::PluginInstance& plugin, OutputFile& target);

// A header line, then one line per parameter: index, name, label, display text
// and value, tab-separated.
void listParameters(host::PluginInstance& plugin, std::ostream& out);
// One line per preset: index and name, tab-separated.
void listPresets(host::PluginInstance& plugin, std::ostream& out);

}  // namespace tyx::render
