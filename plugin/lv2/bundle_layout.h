#pragma once

// What the LV2 bundle's descriptions promise and the binary keeps: the URIs,
// the port layout and the state's properties. The description generator, the
// plug-in and its UI all read them from here.

#include <cstdint>

#include "engine/parameter_ids.h"

namespace tyx::lv2 {

// Ours and fixed forever: hosts keep sessions and presets by these. URNs need
// no web domain of ours.
inline constexpr char kPluginUri[] = "urn:vantrel:tyx27";
inline constexpr char kUiUri[] = "urn:vantrel:tyx27:ui";
inline constexpr char kPresetUriPrefix[] = "urn:vantrel:tyx27:preset:";
// The whole state as the effect's chunk, and the factory preset a preset selects.
inline constexpr char kChunkKeyUri[] = "urn:vantrel:tyx27:chunk";
inline constexpr char kPresetIndexKeyUri[] = "urn:vantrel:tyx27:preset-index";

inline constexpr char kBundleName[] = "Tyx27.lv2";
inline constexpr char kBinaryName[] = "Tyx27_lv2.so";
inline constexpr char kManifestFile[] = "manifest.ttl";
inline constexpr char kPluginFile[] = "tyx27.ttl";
inline constexpr char kUiFile[] = "tyx27_ui.ttl";
inline constexpr char kPresetsFile[] = "presets.ttl";

// Ports: the 48 parameters first, each at its own index, then audio and events.
enum Port : uint32_t {
  kFirstParameterPort = 0,
  kAudioInLeft = kNumEngineParams,
  kAudioInRight,
  kAudioOutLeft,
  kAudioOutRight,
  kEventsIn,  // MIDI and the host's time position; a host may leave it unconnected
  kNumPorts
};
constexpr int kNumAudioPorts = 4;

struct FixedPort {
  Port index;
  const char* symbol;
  const char* name;
};
inline constexpr FixedPort kAudioPorts[kNumAudioPorts] = {
    {kAudioInLeft, "in_l", "Input Left"},
    {kAudioInRight, "in_r", "Input Right"},
    {kAudioOutLeft, "out_l", "Output Left"},
    {kAudioOutRight, "out_r", "Output Right"},
};
inline constexpr FixedPort kEventsPort = {kEventsIn, "events", "MIDI and Time"};

}  // namespace tyx::lv2
