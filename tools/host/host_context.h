#pragma once

// The host side of the audio master: what our command-line hosts answer when a
// plug-in calls back. One HostContext serves one plug-in instance.

#include <functional>
#include <optional>

#include <utility>

#include "platform/vst/aeffect.h"

namespace tyx::host {

struct HostSettings {
  double sampleRate = 44100.0;
  int blockSize = 512;
  std::optional<double> tempo;  // without a tempo the host has no time information
  int connectedInputs = 2;      // 1 for a mono source: the second input pin reads as open
  int connectedOutputs = 2;
};

class HostContext {
 public:
  explicit HostContext(const HostSettings& settings) : settings_(settings) {}
  HostContext(const HostContext&) = delete;
  HostContext& operator=(const HostContext&) = delete;

  const HostSettings& settings() const { return settings_; }

  // Frames played before the block about to be processed; drives the song position.
  void setSamplePosition(double frames) { samplePosition_ = frames; }

  // The function handed to the plug-in's entry point.
  static VstIntPtr VST_CALL callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                     VstIntPtr value, void* ptr, float opt);

  // Calls made while the plug-in is being created carry no known effect record;
  // they go to the host that is creating it.
  static void setCreatingHost(HostContext* host);
  // Later calls find their host through the record's host-reserved field.
  void attachTo(AEffect* effect);

  // A host with an editor window that it can size: asked for width and
  // height, true when the window took them. Without one the host cannot.
  using WindowSizer = std::function<bool(int width, int height)>;
  void setWindowSizer(WindowSizer sizer) { windowSizer_ = std::move(sizer); }

 private:
  VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr);
  VstIntPtr timeInfo();
  VstIntPtr pinConnected(VstInt32 pin, bool isOutput) const;
  VstIntPtr canDo(const char* feature) const;

  HostSettings settings_;
  WindowSizer windowSizer_;
  double samplePosition_ = 0.0;
  VstTimeInfo timeInfo_{};
};

}  // namespace tyx::host
