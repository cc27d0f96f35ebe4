#pragma once

// Helpers shared by the preset-system suites: an effect that records what its
// setter receives, an editor that records the effect's callbacks, MIDI events.
// Fixtures hold a ScopedConfigHome so no test sees a real user's stored defaults.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/tyx.h"
#include "presets/panel/CPresetSystemEditor.h"
#include "presets/CPresetSystemEffect.h"
#include "support/temporary_folder.h"
#include "support/test_host.h"

namespace tyx::test {

// The effect half alone, with a setter that behaves as the effect's does: it
// records each call and runs the store step last unless a preset is loading.
class RecordingEffect : public CPresetSystemEffect {
 public:
  struct Call {
    VstInt32 index;
    float value;
    bool loading;
  };

  RecordingEffect() : CPresetSystemEffect(hostCallback, 1, kNumParams) {
    setUniqueID(Tyx::kUniqueId);
  }
  void processReplacing(float**, float**, VstInt32) override {}
  void setParameter(VstInt32 index, float value) override {
    calls.push_back({index, value, isLoading()});
    if (!isLoading()) CPresetSystemEffect::setParameter(index, value);
  }
  void attachEditor(AEffEditor* panel) { setEditor(panel); }

  std::vector<Call> calls;
};

// Records the effect's calls into the editor half.
class RecordingPanel : public CPresetSystemEditor {
 public:
  explicit RecordingPanel(CPresetSystemEffect* effect) : CPresetSystemEditor(effect, effect) {}
  void learnEnded() override { ++learnEndedCalls; }
  void unlearnEnded() override { ++unlearnEndedCalls; }
  void presetNameChanged(const char* name) override { names.emplace_back(name); }
  void loadStoredDefaults() override { ++loadDefaultsCalls; }

  int learnEndedCalls = 0;
  int unlearnEndedCalls = 0;
  int loadDefaultsCalls = 0;
  std::vector<std::string> names;
};

// A list of MIDI events as a host hands it over.
class MidiList {
 public:
  MidiList& add(unsigned char status, unsigned char data1, unsigned char data2) {
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    midi_.push_back(event);
    return *this;
  }
  MidiList& controlChange(int channel, int controller, int value) {
    return add(static_cast<unsigned char>(0xB0 | (channel - 1)),
               static_cast<unsigned char>(controller), static_cast<unsigned char>(value));
  }
  // The list points into this object; it stays valid until the next add.
  VstEvents* events() {
    storage_.assign(sizeof(VstEvents) + midi_.size() * sizeof(VstEvent*), 0);
    auto* list = reinterpret_cast<VstEvents*>(storage_.data());
    list->numEvents = static_cast<VstInt32>(midi_.size());
    VstEvent** entries = list->events;  // as long as midi_, past the declared two
    for (size_t i = 0; i < midi_.size(); ++i) entries[i] = reinterpret_cast<VstEvent*>(&midi_[i]);
    return list;
  }

 private:
  std::vector<VstMidiEvent> midi_;
  std::vector<unsigned char> storage_;
};

// The chunk as bytes the host would keep.
inline std::vector<unsigned char> chunkOf(CPresetSystemEffect& effect) {
  void* data = nullptr;
  const VstInt32 size = effect.getChunk(&data, false);
  if (size <= 0 || !data) return {};
  const auto* bytes = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

inline std::string programName(CPresetSystemEffect& effect, VstInt32 index) {
  char text[64] = {};
  if (!effect.getProgramNameIndexed(0, index, text)) return "<none>";
  return text;
}

}  // namespace tyx::test
