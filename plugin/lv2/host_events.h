#pragma once

// What arrives on the events port, as the effect knows it from a VST host: MIDI
// messages become VstMidiEvents, the host's time:Position becomes the time
// information the effect asks for at each block.

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>

#include "platform/vst/aeffect.h"

namespace tyx::lv2 {

// The URIDs the events port needs; all 0 without the host's urid:map.
struct EventUrids {
  LV2_URID atomBlank = 0;
  LV2_URID atomObject = 0;
  LV2_URID atomInt = 0;
  LV2_URID atomLong = 0;
  LV2_URID atomFloat = 0;
  LV2_URID atomDouble = 0;
  LV2_URID midiEvent = 0;
  LV2_URID position = 0;
  LV2_URID bar = 0;
  LV2_URID barBeat = 0;
  LV2_URID beat = 0;
  LV2_URID beatUnit = 0;
  LV2_URID beatsPerBar = 0;
  LV2_URID beatsPerMinute = 0;
  LV2_URID speed = 0;

  void map(const LV2_URID_Map& map);
  bool mapped() const { return midiEvent != 0; }
};

// The host's transport as its last time:Position told it, carried forward over
// the frames run since.
class HostPosition {
 public:
  void read(const LV2_Atom_Object& position, const EventUrids& urids);
  // The frames just run: the song position moves on at the host's speed.
  void advance(uint32_t frames, double sampleRate);
  // Null until the host told what the filter asks for (tempo or song position).
  VstTimeInfo* timeInfo(VstInt32 filter, double sampleRate);

 private:
  bool hasTempo_ = false;
  bool hasSongPosition_ = false;
  double tempo_ = 0.0;
  double speed_ = 0.0;
  double quarterNotes_ = 0.0;
  VstTimeInfo info_{};
};

// The MIDI of one run, as the VST's event list: room for a fixed number of
// messages, so nothing is allocated while running; later ones are dropped.
class MidiEventList {
 public:
  static constexpr int kCapacity = 512;

  void clear() { count_ = 0; }
  void add(const uint8_t* bytes, uint32_t size, uint32_t frame);
  bool empty() const { return count_ == 0; }
  VstEvents* events();

 private:
  // VstEvents with room for kCapacity pointers.
  struct List {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[kCapacity];
  };

  int count_ = 0;
  VstMidiEvent midi_[kCapacity] = {};
  List list_{};
};

// Sorts a run's events: MIDI into the list, the latest position into position.
void readEvents(const LV2_Atom_Sequence& sequence, const EventUrids& urids, MidiEventList& midi,
                HostPosition& position);

}  // namespace tyx::lv2
