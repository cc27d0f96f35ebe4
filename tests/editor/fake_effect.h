/*
 * Lets the editor run with no audio processing behind it: its questions are answered from public
 * fields that a test can set, and what it changes can be read back from the same object. An
 * automated change is logged, stored and passed back to the attached editor, while a plain
 * setParameter only stores. Notifications need the editor to have attached itself first, because
 * both pointers start as null.
 */
#pragma once

// A small stand-in for the effect, as the editor sees it: both services, with
// parameter values kept in an array and every call the editor makes recorded.

#include <cstring>
#include <string>
#include <vector>

#include "effect/editor_interfaces.h"
#include "platform/vst/audioeffect.h"
#include "presets/preset_record.h"
#include "presets/preset_system_interfaces.h"

namespace tyx::test {

inline VstIntPtr VST_CALL silentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

// One object stands for both services, so a single getParameter and setParameter answer for each
// of them.
class FakeEffect : public AudioEffectX, public PresetSystemServices, public EffectServices {
 public:
  static constexpr int kNumParams = 96;
  // Means that no parameter or controller is assigned; it lies outside the valid indices 0 to 95.
  static constexpr VstInt32 kNone = 999;

  FakeEffect() : AudioEffectX(silentHost, 1, kNumParams) {
    // Gives each preset a name of its own, P0, P1 and so on, so a test can tell which record was
    // used.
    for (int p = 0; p < kNumPresets; ++p) std::snprintf(store[p].name, kPresetNameLength, "P%d", p);
  }

  // The value counts only for 's'; the other two kinds store 0.
  struct Edit {
    char kind;  // 'b' begin, 's' set, 'e' end
    VstInt32 index;
    float value;
  };

  void processReplacing(float**, float**, VstInt32) override {}

  // Both services.
  float getParameter(VstInt32 index) override {
    // An index outside 0 to 95 reads as 0, and setParameter ignores it.
    return index >= 0 && index < kNumParams ? values[index] : 0.0f;
  }
  void setParameter(VstInt32 index, float value) override {
    if (index >= 0 && index < kNumParams) values[index] = value;
  }

  // What the editor asks of the effect.
  void setParameterAutomated(VstInt32 index, float value) override {
    // Stored before the editor is told, so an editor that reads the parameter back during the
    // notification finds the new value.
    edits.push_back({'s', index, value});
    setParameter(index, value);
    if (editor) editor->setParameter(index, value);
  }
  bool beginEdit(VstInt32 index) override {
    edits.push_back({'b', index, 0.0f});
    return true;
  }
  bool endEdit(VstInt32 index) override {
    edits.push_back({'e', index, 0.0f});
    return true;
  }
  void getDisplayValue(int tag, DisplayCellValues& cells) override {
    // The answer is the same for each tag; the log shows which tags were asked for.
    displayTags.push_back(tag);
    cells = display;
  }
  void readMeters(float& left, float& right) override {
    left = meters[0];
    right = meters[1];
    // Reading empties the meters, so a second read gives 0 until the test sets them again.
    meters[0] = meters[1] = 0.0f;
  }
  bool leftRightEqual() override { return equal; }
  bool syncOutOfRange(int part) override { return part == outOfRangePart; }
  float getTempoValue() override { return tempo; }
  void setTempoValue(float t) override { tempo = t; }
  void attachEditor(EditorNotifications* notifications) override { editor = notifications; }

  // What the panel asks of the effect half.
  VstInt32 getUniqueId() override { return 0x54583237; }
  VstInt32 getCurrentPreset() override { return current; }
  void selectPreset(VstInt32 index) override { current = index; }
  void renameCurrentPreset(const char* name) override {
    std::memset(store[current].name, 0, kPresetNameLength);
    std::strncpy(store[current].name, name, kPresetNameLength);
  }
  PresetRecord* presetStore() override { return store; }
  VstInt32 getControllerOfParameter(VstInt32) override { return kNone; }
  VstInt32 getParameterOfController(VstInt32) override { return kNone; }
  void startLearn() override { learning = true; }
  void endLearn() override { learning = false; }
  void setLearnTarget(VstInt32 parameter) override { learnTarget = parameter; }
  void startUnlearn() override { unlearning = true; }
  void endUnlearn() override { unlearning = false; }
  bool isLearning() const override { return learning; }
  bool isUnlearning() const override { return unlearning; }
  void attachPresetPanel(PresetSystemNotifications* notifications) override {
    panel = notifications;
  }
  // There is nothing to guard, as the fake starts no thread of its own.
  void lockPresetStore() override {}
  void unlockPresetStore() override {}

  float values[kNumParams] = {};
  PresetRecord store[kNumPresets] = {};
  VstInt32 current = 0;
  std::vector<Edit> edits;
  std::vector<int> displayTags;
  DisplayCellValues display;
  float meters[2] = {};
  bool equal = false;
  int outOfRangePart = 0;
  // 120 on a scale from 30 to 400, brought to the range 0 to 1: 90 / 370, about 0.243.
  float tempo = (120.0f - 30.0f) / 370.0f;
  bool learning = false;
  bool unlearning = false;
  VstInt32 learnTarget = kNone;
  EditorNotifications* editor = nullptr;
  PresetSystemNotifications* panel = nullptr;
};

}  // namespace tyx::test
