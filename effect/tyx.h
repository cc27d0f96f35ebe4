#pragma once

#include <memory>

#include "effect/editor_interfaces.h"
#include "effect/parameter_text.h"
#include "engine/engine.h"
#include "platform/os/processing_lock.h"
#include "presets/CPresetSystemEffect.h"

// The effect as the host sees it: the engine, the parameter texts, the lock.
class Tyx : public CPresetSystemEffect, public tyx::EffectServices, private tyx::EngineListener {
 public:
  static constexpr VstInt32 kUniqueId = fourCharCode('T', 'X', '2', '7');
  static constexpr unsigned kProcessingWaitMs = 1000;

  // Without a maker the effect has no editor (tests, and hosts of our own).
  explicit Tyx(audioMasterCallback audioMaster, EditorMaker makeEditor = nullptr);
  ~Tyx() override;

  // Audio and life cycle.
  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  void processDoubleReplacing(double**, double**, VstInt32) override {}
  void suspend() override;
  void resume() override;

  // Parameters.
  void setParameter(VstInt32 index, float value) override;
  float getParameter(VstInt32 index) override;
  void getParameterName(VstInt32 index, char* text) override;
  void getParameterLabel(VstInt32 index, char* label) override;
  void getParameterDisplay(VstInt32 index, char* text) override;
  bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) override;
  bool canParameterBeAutomated(VstInt32 index) override {
    return index >= 0 && index < tyx::kNumParams;
  }
  bool string2parameter(VstInt32, char*) override { return false; }

  // Programs: the host sees one; the presets live behind it.
  void setProgram(VstInt32) override {}
  void selectPreset(VstInt32 index) override;
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

  // Identity.
  bool getEffectName(char* text) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  VstInt32 getVendorVersion() override { return 0; }
  VstInt32 getPlugCategory() override { return 0; }
  VstInt32 getGetTailSize() override { return 0; }
  bool setBypass(bool) override { return false; }
  // A picture of the editor window for hosts of ours (screenshot_request.h).
  VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

  // For the editor.
  void setTempoValue(float t) override;
  float getTempoValue() override;
  void setParameterAutomated(VstInt32 index, float value) override {
    CPresetSystemEffect::setParameterAutomated(index, value);
  }
  bool beginEdit(VstInt32 index) override { return CPresetSystemEffect::beginEdit(index); }
  bool endEdit(VstInt32 index) override { return CPresetSystemEffect::endEdit(index); }
  void getDisplayValue(int tag, int& value, int& decimalPosition, int& signedFlag,
                       int& colonPosition, int& numerator, int& denominator);
  void getDisplayValue(int tag, tyx::DisplayCellValues& cells) override;
  void readMeters(float& left, float& right) override;
  bool leftRightEqual() override;
  bool syncOutOfRange(int part) override;
  void attachEditor(tyx::EditorNotifications* editor) override { editor_ = editor; }

  tyx::Engine& engine() { return *engine_; }
  tyx::ProcessingLock& processingLock() { return lock_; }

 private:
  void tempoChanged(float bpm) override;
  tyx::DisplayContext displayContext() const;
  tyx::BlockHostInfo askHostAtBlockEntry();
  // The reverb type moves the reverb's indices: it waits for the processing lock.
  tyx::ParameterChanges applyToEngine(VstInt32 index, float value);
  void passInputThrough(float** inputs, float** outputs, VstInt32 frames);

  // Editor notifications; each does nothing while there is no editor.
  void notifyEditorParameter(VstInt32 index, float value);
  void notifyEditorLinkOff();
  void notifyEditorLinkOn();
  void notifyEditorTempo(float bpm);

  tyx::ProcessingLock lock_;
  std::unique_ptr<tyx::Engine> engine_;
  // The editor's side of the meeting, once it exists; the platform base
  // destroys the editor after us.
  tyx::EditorNotifications* editor_ = nullptr;
  // The last value of each parameter 0..47, or the one the engine gave it.
  tyx::Relaxed<float> kept_[tyx::kNumEngineParams];
};
