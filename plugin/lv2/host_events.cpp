/*
 * Decodes the atoms of an LV2 event sequence into the structures a VST effect reads. readEvents
 * walks the sequence and hands MIDI bodies to MidiEventList and position objects to HostPosition,
 * telling them apart by the ids that EventUrids::map must have fetched beforehand. HostPosition
 * keeps tempo, speed and song position between runs and moves on with advance. Both classes return
 * pointers into their own storage, which later calls overwrite.
 */
#include "plugin/lv2/host_events.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <cstring>

namespace tyx::lv2 {

namespace {

constexpr double kSecondsPerMinute = 60.0;
constexpr double kQuarterNoteUnit = 4.0;  // a beat unit of 4: beats are quarter notes
constexpr uint32_t kLongestMidiMessage = 3;

// Hosts write the position's numbers as any of the four numeric atoms.
bool numberOf(const LV2_Atom* atom, const EventUrids& urids, double& value) {
  // On a null atom or another type, value keeps what it held, so callers can preset a default or
  // keep the last known number.
  if (!atom) return false;
  if (atom->type == urids.atomDouble)
    value = reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
  else if (atom->type == urids.atomFloat)
    value = reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
  else if (atom->type == urids.atomLong)
    value = static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
  else if (atom->type == urids.atomInt)
    value = reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
  else
    return false;
  return true;
}

bool isObject(const LV2_Atom& atom, const EventUrids& urids) {
  return atom.type == urids.atomObject || atom.type == urids.atomBlank;
}

}  // namespace

void EventUrids::map(const LV2_URID_Map& host) {
  const auto id = [&host](const char* uri) { return host.map(host.handle, uri); };
  atomBlank = id(LV2_ATOM__Blank);
  atomObject = id(LV2_ATOM__Object);
  atomInt = id(LV2_ATOM__Int);
  atomLong = id(LV2_ATOM__Long);
  atomFloat = id(LV2_ATOM__Float);
  atomDouble = id(LV2_ATOM__Double);
  midiEvent = id(LV2_MIDI__MidiEvent);
  position = id(LV2_TIME__Position);
  bar = id(LV2_TIME__bar);
  barBeat = id(LV2_TIME__barBeat);
  beat = id(LV2_TIME__beat);
  beatUnit = id(LV2_TIME__beatUnit);
  beatsPerBar = id(LV2_TIME__beatsPerBar);
  beatsPerMinute = id(LV2_TIME__beatsPerMinute);
  speed = id(LV2_TIME__speed);
}

void HostPosition::read(const LV2_Atom_Object& object, const EventUrids& urids) {
  const LV2_Atom* tempo = nullptr;
  const LV2_Atom* speed = nullptr;
  const LV2_Atom* beat = nullptr;
  const LV2_Atom* bar = nullptr;
  const LV2_Atom* barBeat = nullptr;
  const LV2_Atom* beatsPerBar = nullptr;
  const LV2_Atom* beatUnit = nullptr;
  // Properties may come in any order and the bar formula needs several at once, so they are
  // gathered first and converted after the loop.
  LV2_ATOM_OBJECT_FOREACH(&object, property) {
    const LV2_URID key = property->key;
    const LV2_Atom* value = &property->value;
    if (key == urids.beatsPerMinute) tempo = value;
    if (key == urids.speed) speed = value;
    if (key == urids.beat) beat = value;
    if (key == urids.bar) bar = value;
    if (key == urids.barBeat) barBeat = value;
    if (key == urids.beatsPerBar) beatsPerBar = value;
    if (key == urids.beatUnit) beatUnit = value;
  }
  // A position without a tempo keeps the earlier one, and speed likewise.
  if (numberOf(tempo, urids, tempo_)) hasTempo_ = true;
  numberOf(speed, urids, speed_);
  double unit = kQuarterNoteUnit;
  numberOf(beatUnit, urids, unit);
  // The unit divides below, so zero or less falls back to quarter notes.
  if (unit <= 0.0) unit = kQuarterNoteUnit;
  double beats = 0.0;
  double bars = 0.0, inBar = 0.0, perBar = 0.0;
  if (numberOf(beat, urids, beats)) {
    hasSongPosition_ = true;
    // Beat 6 in units of 8 gives 6 * 4 / 8 = 3 quarter notes.
    quarterNotes_ = beats * kQuarterNoteUnit / unit;
  } else if (numberOf(bar, urids, bars) && numberOf(barBeat, urids, inBar) &&
             numberOf(beatsPerBar, urids, perBar)) {
    hasSongPosition_ = true;
    // Used when no running beat count came: bar 2 with 3 beats per bar plus 1.5 beats, unit 4,
    // gives 7.5 quarter notes.
    quarterNotes_ = (bars * perBar + inBar) * kQuarterNoteUnit / unit;
  }
}

void HostPosition::advance(uint32_t frames, double sampleRate) {
  if (!hasTempo_ || sampleRate <= 0.0) return;
  // At speed 1, tempo 120 and 48000 Hz, 24000 frames add 24000 * 120 / (60 * 48000) = 1 quarter
  // note; speed 0 adds nothing.
  quarterNotes_ += speed_ * frames * tempo_ / (kSecondsPerMinute * sampleRate);
}

VstTimeInfo* HostPosition::timeInfo(VstInt32 filter, double sampleRate) {
  // A filter with the tempo bit is judged by the tempo alone; the flags set below tell which
  // fields hold.
  const bool wanted = (filter & kVstTempoValid) ? hasTempo_ : hasSongPosition_;
  if (!wanted) return nullptr;
  info_ = VstTimeInfo{};
  info_.sampleRate = sampleRate;
  info_.tempo = tempo_;
  info_.ppqPos = quarterNotes_;
  info_.flags = (hasTempo_ ? kVstTempoValid : 0) | (hasSongPosition_ ? kVstPpqPosValid : 0) |
                (speed_ != 0.0 ? kVstTransportPlaying : 0);
  return &info_;
}

void MidiEventList::add(const uint8_t* bytes, uint32_t size, uint32_t frame) {
  if (count_ >= kCapacity || size == 0 || size > kLongestMidiMessage) return;
  VstMidiEvent& event = midi_[count_++];
  // Slots are reused from run to run, so old bytes must go: a two-byte message leaves the rest of
  // midiData zero.
  event = VstMidiEvent{};
  event.type = kVstMidiType;
  event.byteSize = sizeof(VstMidiEvent);
  event.deltaFrames = static_cast<VstInt32>(frame);
  std::memcpy(event.midiData, bytes, size);
}

VstEvents* MidiEventList::events() {
  list_.numEvents = count_;
  list_.reserved = 0;
  for (int i = 0; i < count_; ++i) list_.events[i] = reinterpret_cast<VstEvent*>(&midi_[i]);
  return reinterpret_cast<VstEvents*>(&list_);
}

void readEvents(const LV2_Atom_Sequence& sequence, const EventUrids& urids, MidiEventList& midi,
                HostPosition& position) {
  LV2_ATOM_SEQUENCE_FOREACH(&sequence, event) {
    const LV2_Atom& body = event->body;
    // Negative times count as the start of the block.
    const uint32_t frame = event->time.frames > 0 ? static_cast<uint32_t>(event->time.frames) : 0;
    if (body.type == urids.midiEvent) {
      midi.add(static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&body)), body.size, frame);
    } else if (isObject(body, urids)) {
      const auto& object = reinterpret_cast<const LV2_Atom_Object&>(body);
      if (object.body.otype == urids.position) position.read(object, urids);
    }
  }
}

}  // namespace tyx::lv2
