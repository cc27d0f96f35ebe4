#pragma once

// --bench: the cost of a plug-in's processReplacing on white noise, for any
// VST 2.4 library, measured the way a DAW would drive it.

#include "tools/host/host_context.h"
#include "tools/host/plugin_instance.h"

namespace tyx::render {

struct BenchResult {
  double nanosecondsPerFrame = 0.0;  // process CPU time per stereo frame
  double realTimeFactor = 0.0;       // seconds of audio per CPU second
  double wallNanosecondsPerFrame = 0.0;
};

// The plug-in must be resumed. Plays ~0.5 s of silence at real-time pace, then
// `seconds` of noise as fast as the plug-in takes it.
BenchResult benchmarkPlugin(host::PluginInstance& plugin, host::HostContext& host, double seconds);

}  // namespace tyx::render
