/*
 * Collects control changes as MIDI events and lays them out as the variable-length VstEvents
 * block. The block holds pointers into the event vector, so events() is called after the last
 * addition.
 */
#include "tools/host/midi_events.h"

#include <cstddef>

namespace tyx::host {

namespace {

constexpr unsigned char kControlChangeStatus = 0xB0;
constexpr unsigned char kDataMask = 0x7F;
constexpr unsigned char kChannelMask = 0x0F;
constexpr size_t kHeaderWords = offsetof(VstEvents, events) / sizeof(VstIntPtr);
static_assert(offsetof(VstEvents, events) % sizeof(VstIntPtr) == 0, "VstEvents header words");

}  // namespace

void MidiEventList::addControlChange(int channel, int controller, int value, int deltaFrames) {
  VstMidiEvent event{};
  event.type = kVstMidiType;
  event.byteSize = sizeof(VstMidiEvent);
  event.deltaFrames = deltaFrames;
  // The channel fills the low four bits: channel 3 gives 0xB3, and 16 wraps to channel 0.
  event.midiData[0] = static_cast<char>(kControlChangeStatus | (channel & kChannelMask));
  event.midiData[1] = static_cast<char>(controller & kDataMask);
  event.midiData[2] = static_cast<char>(value & kDataMask);
  midi_.push_back(event);
}

VstEvents* MidiEventList::events() {
  // Rebuilt on each call, because adding an event may move midi_ and leave the old pointers
  // dangling.
  storage_.assign(kHeaderWords + midi_.size(), 0);
  auto* header = reinterpret_cast<VstEvents*>(storage_.data());
  header->numEvents = static_cast<VstInt32>(midi_.size());
  header->reserved = 0;
  auto** pointers = reinterpret_cast<VstEvent**>(storage_.data() + kHeaderWords);
  for (size_t i = 0; i < midi_.size(); ++i) pointers[i] = reinterpret_cast<VstEvent*>(&midi_[i]);
  return header;
}

}  // namespace tyx::host
