/*
 * Turns command-line choices into calls on a plug-in and prints the parameters and presets it
 * reports. Parameters and presets are looked up the same way: a short string of digits is checked
 * against the number available, and other text goes through findName. A plug-in with chunks gets
 * its preset by a round trip: the chunk is fetched, one field in it is overwritten and the whole
 * is handed back. loadState and saveState pass the chunk through unchanged. Requests that cannot
 * be met end in a ToolError.
 */
#include "tools/render/plugin_setup.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "tools/host/tool_error.h"
#include "tools/render/state_file.h"

namespace tyx::render {

using host::PluginInstance;
using host::ToolError;

namespace {

// The limit of nine digits keeps std::stoi within a 32-bit int, as 999999999 still fits. Signs,
// spaces and points are not digits, so "-1" or "1.5" is looked up as a name, and an index that
// passes is never negative.
bool isIndexText(const std::string& text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string trimmedLower(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  std::string result = text.substr(first, last - first + 1);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// Exact match first; a looser one only when it is unambiguous.
int findName(const std::vector<std::string>& names, const std::string& wanted) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == wanted) return static_cast<int>(i);
  int found = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    if (trimmedLower(names[i]) != trimmedLower(wanted)) continue;
    // A second loose match makes the name ambiguous, and the caller reports it as unknown. With
    // "Drive" and "drive" both present, "DRIVE" finds nothing, while "drive" was already settled
    // by the exact pass.
    if (found >= 0) return -1;
    found = static_cast<int>(i);
  }
  return found;
}

std::vector<std::string> parameterNames(PluginInstance& plugin) {
  std::vector<std::string> names;
  for (int i = 0; i < plugin.numParameters(); ++i) names.push_back(plugin.parameterName(i));
  return names;
}

std::string answerText(intptr_t answer) {
  return std::to_string(static_cast<long long>(answer));
}

}  // namespace

int findParameter(PluginInstance& plugin, const std::string& nameOrIndex) {
  // Digits are taken as an index before any name is compared, so a parameter whose name is "12" is
  // reached only through its index.
  if (isIndexText(nameOrIndex)) {
    const int index = std::stoi(nameOrIndex);
    if (index >= plugin.numParameters())
      throw ToolError("parameter index " + nameOrIndex + " is out of range (the plug-in has " +
                      std::to_string(plugin.numParameters()) + " parameters)");
    return index;
  }
  const int index = findName(parameterNames(plugin), nameOrIndex);
  if (index < 0) throw ToolError("unknown parameter '" + nameOrIndex + "' (see --list-params)");
  return index;
}

void applyParameters(PluginInstance& plugin, const std::vector<ParameterSetting>& settings) {
  // Settings are applied in the order given, so the last one wins when a parameter appears twice.
  // An unknown name throws midway, with the settings before it already applied.
  for (const ParameterSetting& setting : settings)
    plugin.setParameter(findParameter(plugin, setting.parameter), setting.value);
}

int findPreset(PluginInstance& plugin, const std::string& nameOrIndex) {
  const std::vector<std::string> names = plugin.presetNames();
  if (isIndexText(nameOrIndex)) {
    const int index = std::stoi(nameOrIndex);
    if (index >= static_cast<int>(names.size()))
      throw ToolError("preset index " + nameOrIndex + " is out of range (the plug-in has " +
                      std::to_string(names.size()) + " presets)");
    return index;
  }
  const int index = findName(names, nameOrIndex);
  if (index < 0) throw ToolError("unknown preset '" + nameOrIndex + "' (see --list-presets)");
  return index;
}

void selectPreset(PluginInstance& plugin, int index) {
  if (!plugin.usesChunks()) {
    plugin.selectProgram(index);
    return;
  }
  std::vector<unsigned char> chunk = plugin.chunk();
  // The field takes the four bytes from kCurrentPresetOffset, so the chunk needs at least 12 + 4 =
  // 16 bytes for the copy below to stay inside it.
  if (chunk.size() < kCurrentPresetOffset + sizeof(int32_t))
    throw ToolError("the plug-in's state has no preset field");
  const int32_t field = index;
  std::memcpy(chunk.data() + kCurrentPresetOffset, &field, sizeof(field));
  // Any answer but zero counts as a refusal, and its number goes into the message.
  if (const intptr_t answer = plugin.setChunk(std::move(chunk)))
    throw ToolError("the plug-in refused preset " + std::to_string(index) +
                    " (effSetChunk answered " + answerText(answer) + ")");
}

void loadState(PluginInstance& plugin, std::vector<unsigned char> state, const std::string& path) {
  if (!plugin.usesChunks()) throw ToolError("the plug-in keeps no state chunk to load");
  if (const intptr_t answer = plugin.setChunk(std::move(state)))
    throw ToolError("the plug-in rejected the state in " + path +
                    ": it is no state this plug-in saved (effSetChunk answered " +
                    answerText(answer) + ")");
}

void saveState(PluginInstance& plugin, OutputFile& target) {
  if (!plugin.usesChunks()) throw ToolError("the plug-in keeps no state chunk to save");
  const std::vector<unsigned char> bytes = plugin.chunk();
  // Checked before the write, so an empty chunk leaves the target untouched.
  if (bytes.empty()) throw ToolError("the plug-in gave no state to save");
  target.write(bytes.data(), bytes.size());
}

void listParameters(PluginInstance& plugin, std::ostream& out) {
  out << "index\tname\tlabel\tdisplay\tvalue\n";
  for (int i = 0; i < plugin.numParameters(); ++i) {
    char value[32];
    std::snprintf(value, sizeof(value), "%.6f", plugin.parameter(i));
    out << i << '\t' << plugin.parameterName(i) << '\t' << plugin.parameterLabel(i) << '\t'
        << plugin.parameterDisplay(i) << '\t' << value << '\n';
  }
}

void listPresets(PluginInstance& plugin, std::ostream& out) {
  const std::vector<std::string> names = plugin.presetNames();
  for (size_t i = 0; i < names.size(); ++i) out << i << '\t' << names[i] << '\n';
}

}  // namespace tyx::render
