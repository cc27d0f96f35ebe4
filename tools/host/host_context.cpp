/*
 * Answers the calls a plug-in makes back to its host. The static callback picks the HostContext,
 * from the effect record once attachTo has filled it and otherwise from the process-wide creating
 * host, and passes the request to answer. Replies come from the settings, the sample position and
 * the optional window sizer; an opcode without a case gets 0.
 */
#include "tools/host/host_context.h"

#include <atomic>
#include <cstring>

namespace tyx::host {

namespace {

constexpr const char* kHostVendor = "Vantrel";
constexpr const char* kHostProduct = "tyx27-render";
constexpr VstIntPtr kHostVersion = 1;
constexpr size_t kHostStringSize = 64;  // the host-string buffers plug-ins hand over
constexpr double kSecondsPerMinute = 60.0;

// Answers to pin-connected queries: the VST 2 convention is inverted, 0 means connected.
constexpr VstIntPtr kPinConnected = 0;
constexpr VstIntPtr kPinOpen = 1;

// Not owned, and one slot for the whole process: two hosts creating plug-ins at once would receive
// each other's early calls.
std::atomic<HostContext*> creatingHost{nullptr};

void copyHostString(void* ptr, const char* text) {
  if (!ptr) return;
  // strncpy pads with zeros, so the buffer needs all 64 bytes even for a short name.
  std::strncpy(static_cast<char*>(ptr), text, kHostStringSize - 1);
  static_cast<char*>(ptr)[kHostStringSize - 1] = 0;
}

}  // namespace

void HostContext::setCreatingHost(HostContext* host) {
  creatingHost.store(host);
}

// Stores a bare pointer, so this host must outlive every callback made with the record.
void HostContext::attachTo(AEffect* effect) {
  effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
}

VstIntPtr VST_CALL HostContext::callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                         VstIntPtr value, void* ptr, float) {
  HostContext* host = effect && effect->resvd1 ? reinterpret_cast<HostContext*>(effect->resvd1)
                                               : creatingHost.load();
  // Answered before the host is checked, so the version is reported even when no host is known.
  if (opcode == audioMasterVersion) return kVstVersion;
  return host ? host->answer(opcode, index, value, ptr) : 0;
}

VstIntPtr HostContext::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr) {
  switch (opcode) {
    case audioMasterGetTime:
      return timeInfo();
    case audioMasterPinConnected:
      return pinConnected(index, value != 0);
    case audioMasterGetSampleRate:
      return static_cast<VstIntPtr>(settings_.sampleRate);
    case audioMasterGetBlockSize:
      return settings_.blockSize;
    case audioMasterGetOutputLatency:
      // Like a sound card driver with one block of buffering.
      return settings_.blockSize;
    case audioMasterCanDo:
      return canDo(static_cast<const char*>(ptr));
    case audioMasterWantMidi:
    case audioMasterUpdateDisplay:
      return 1;
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
      return 0;  // nothing records automation here
    case audioMasterGetVendorString:
      copyHostString(ptr, kHostVendor);
      return 1;
    case audioMasterGetProductString:
      copyHostString(ptr, kHostProduct);
      return 1;
    case audioMasterGetVendorVersion:
      return kHostVersion;
    case audioMasterSizeWindow:
      // Here index is the width and value the height. Calling an empty std::function would throw,
      // hence the first test.
      return windowSizer_ && windowSizer_(index, int(value)) ? 1 : 0;
    default:
      return 0;
  }
}

VstIntPtr HostContext::timeInfo() {
  if (!settings_.tempo) return 0;
  const double tempo = *settings_.tempo;
  // The plug-in receives a pointer to this member, so the next request overwrites what it points
  // to.
  timeInfo_ = VstTimeInfo{};
  timeInfo_.samplePos = samplePosition_;
  timeInfo_.sampleRate = settings_.sampleRate;
  timeInfo_.tempo = tempo;
  // Quarter notes since frame 0: 88200 frames at 44100 Hz and tempo 120 give 2 * 120 / 60 = 4.
  timeInfo_.ppqPos = samplePosition_ / settings_.sampleRate * tempo / kSecondsPerMinute;
  timeInfo_.timeSigNumerator = 4;
  timeInfo_.timeSigDenominator = 4;
  timeInfo_.flags = kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;
  return reinterpret_cast<VstIntPtr>(&timeInfo_);
}

VstIntPtr HostContext::pinConnected(VstInt32 pin, bool isOutput) const {
  const int connected = isOutput ? settings_.connectedOutputs : settings_.connectedInputs;
  // With connectedInputs at 1, pin 0 returns 0 and pin 1 returns 1; negative pins read as open.
  return pin >= 0 && pin < connected ? kPinConnected : kPinOpen;
}

VstIntPtr HostContext::canDo(const char* feature) const {
  if (!feature) return 0;
  if (!std::strcmp(feature, "sendVstMidiEvent") || !std::strcmp(feature, "sendVstEvents")) return 1;
  if (!std::strcmp(feature, "sendVstTimeInfo")) return settings_.tempo ? 1 : 0;
  if (!std::strcmp(feature, "sizeWindow")) return windowSizer_ ? 1 : 0;
  return 0;
}

}  // namespace tyx::host
