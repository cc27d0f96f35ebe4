#pragma once

// Ardour for host tests: its configuration file, and the Lua that ardour7-lua
// runs to build a session with one stereo track and the plug-in on it.

#include <string>
#include <utility>
#include <vector>

namespace tyx::test::ardour {

// Ardour 7's audio backend without a sound card, by the name its Lua and its
// audio setup know it.
inline constexpr const char* kDummyBackend = "None (Dummy)";

using Options = std::vector<std::pair<std::string, std::string>>;

// The file $XDG_CONFIG_HOME/ardour7/config: options by name, and extra XML for
// what Ardour keeps beside them.
inline std::string configFile(const Options& options, const std::string& extra = "") {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n";
  for (const auto& [name, value] : options)
    text += "    <Option name=\"" + name + "\" value=\"" + value + "\"/>\n";
  return text + "  </Config>\n" + extra + "</Ardour>\n";
}

// The plug-in as Ardour's Lua makes it: the VST 2.4 module by name, or the LV2
// plug-in by URI, with a preset of its own applied when one is named.
inline std::string vstPlugin() {
  return "ARDOUR.LuaAPI.new_plugin(s, \"Tyx 27\", ARDOUR.PluginType.LXVST, \"\")";
}
inline std::string lv2Plugin(const std::string& uri, const std::string& preset = "") {
  return "ARDOUR.LuaAPI.new_plugin(s, \"" + uri + "\", ARDOUR.PluginType.LV2, \"" + preset + "\")";
}

// A new session in folder named name, one stereo track "Tyx" with newPlugin
// (one of the expressions above) as its first processor, saved; the script
// prints "session saved" at its end.
inline std::string buildSessionScript(const std::string& folder, const std::string& name, int rate,
                                      const std::string& newPlugin) {
  return "AudioEngine:set_backend(\"" + std::string(kDummyBackend) +
         "\", \"\", \"\")\n"
         "local s = create_session(\"" +
         folder + "\", \"" + name + "\", " + std::to_string(rate) +
         ")\n"
         "assert(s, \"no session\")\n"
         "local tracks = s:new_audio_track(2, 2, nil, 1, \"Tyx\", "
         "ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)\n"
         "local plugin = " +
         newPlugin +
         "\n"
         "assert(not plugin:isnil(), \"Ardour does not know Tyx 27\")\n"
         "assert(tracks:front():add_processor_by_index(plugin, 0, nil, true) == 0)\n"
         "s:save_state(\"\", false, false, false, false, false)\n"
         "print(\"session saved\")\n"
         "close_session()\n";
}

}  // namespace tyx::test::ardour
