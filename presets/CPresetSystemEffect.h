#pragma once

// Effect half of the preset system: the preset store of 61 records, the host's
// state chunk, and MIDI controller assignment with learn and unlearn.

#include <cmath>
#include <cstdint>
#include <mutex>

#include "engine/relaxed.h"
#include "platform/vst/audioeffect.h"
#include "presets/preset_record.h"
#include "presets/preset_system_interfaces.h"

class CPresetSystemEffect : public AudioEffectX, public tyx::PresetSystemServices {
 public:
  static constexpr int kChunkSize = 13400;
  static constexpr int kFirstUnlearnableController = 120;  // channel-mode messages

  using PresetRecord = tyx::PresetRecord;

  CPresetSystemEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
  ~CPresetSystemEffect() override;

  VstInt32 getCurrentPreset() override;
  void selectPreset(VstInt32 index) override;
  void renameCurrentPreset(const char* name) override;
  virtual void assignController(VstInt32 parameter, VstInt32 controller);
  virtual void unassignParameter(VstInt32 parameter);
  virtual void unassignController(VstInt32 controller);
  VstInt32 getControllerOfParameter(VstInt32 parameter) override;
  VstInt32 getParameterOfController(VstInt32 controller) override;
  void startLearn() override;
  void endLearn() override;
  void setLearnTarget(VstInt32 parameter) override;
  void startUnlearn() override;
  void endUnlearn() override;
  VstInt32 getUniqueId() override;
  virtual void loadEditorDefaults();
  virtual void buildFactoryPresets();
  virtual void setDefaultControllerMap();

  // Host operations of the preset system.
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
  VstInt32 getChunk(void** data, bool isPreset) override;
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
  VstInt32 processEvents(VstEvents* events) override;
  VstInt32 canDo(char* text) override;
  void resume() override;
  // The store step of the parameter setter (0..47: current preset, learn, unlearn;
  // 48..95: controller assignment).
  void setParameter(VstInt32 index, float value) override;
  // The effect's own getter; the host sees the derived effect's.
  float getParameter(VstInt32 index) override { return AudioEffectX::getParameter(index); }

  // For the editor half and the effect.
  PresetRecord* presetStore() override { return store_; }
  // Record values are written by the setter on any thread while the host may be
  // reading the chunk: single relaxed 32-bit accesses, as for every shared value.
  static float presetValue(const PresetRecord& record, int index);
  static void setPresetValue(PresetRecord& record, int index, float value);
  // The name rule: at most 24 characters, zero-padded when shorter.
  static void storePresetName(PresetRecord& record, const char* name);
  bool hasControllerTables() const { return controllerOfParameter_ && parameterOfController_; }
  float assignmentValue(VstInt32 parameter) const;
  bool isLoading() const { return loading_; }
  bool isLearning() const override { return learn_; }
  bool isUnlearning() const override { return unlearn_; }
  void attachPresetPanel(tyx::PresetSystemNotifications* panel) override { panel_ = panel; }
  void lockPresetStore() override;
  void unlockPresetStore() override;

  // Assignment values: controller c is (c + 0.5)/129; step 128 and above is none.
  static float encodeController(VstInt32 controller);
  static VstInt32 decodeController(float value);  // 0..127, or tyx::kNone

 protected:
  // The store step for 48 + parameter: keep the value and let the tables follow it.
  void applyAssignmentValue(VstInt32 parameter, float value);

  PresetRecord* store_ = nullptr;
  unsigned char* chunk_ = nullptr;
  tyx::Relaxed<int32_t>* controllerOfParameter_ = nullptr;
  tyx::Relaxed<int32_t>* parameterOfController_ = nullptr;
  tyx::Relaxed<float> assignment_[tyx::kNumPresetValues];
  tyx::Relaxed<int32_t> currentPreset_{0};
  tyx::Relaxed<bool> loading_{false};
  tyx::Relaxed<bool> learn_{false};
  tyx::Relaxed<int32_t> learnTarget_{tyx::kNone};
  tyx::Relaxed<bool> unlearn_{false};
  // The editor half, once it exists; the platform base destroys it after us.
  tyx::PresetSystemNotifications* panel_ = nullptr;

  // The host hears of a new program name once the store's lock is let go, so
  // that no call into the host is made while it is held.
  void requestDisplayUpdate();

 private:
  bool hasPresetState() const { return store_ && hasControllerTables(); }

  std::recursive_mutex storeLock_;
  int storeLockDepth_ = 0;             // under storeLock_
  bool displayUpdatePending_ = false;  // under storeLock_
  void learnFromMessage(VstInt32 controller);
  void writeChunk();
  bool convertChunkByteOrder();
  void restoreFromChunk();
};
