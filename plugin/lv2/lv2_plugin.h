#pragma once

// One LV2 instance: the VST effect itself, driven through its public interface
// the way a VST host drives it. The instance is the effect's host: it answers
// the effect's calls from what the LV2 host gave it (rate, block length, time
// position) and passes the editor's edits on to the UI when one is attached.

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <memory>

#include "engine/relaxed.h"
#include "platform/vst/audioeffect.h"
#include "plugin/lv2/bundle_layout.h"
#include "plugin/lv2/host_events.h"

class Tyx;

namespace tyx::lv2 {

// The UI's side of the effect's calls into its host, on the UI thread (the
// editor makes them while the UI's idle runs it).
class EditorLink {
 public:
  virtual void parameterEdited(int index, float value) = 0;
  virtual void editBegun(int index) = 0;
  virtual void editEnded(int index) = 0;
  // Whether the host can be asked to size the UI's window, and the asking:
  // true when it took the size.
  virtual bool canSizeWindow() const = 0;
  virtual bool windowSizeWanted(int width, int height) = 0;

 protected:
  ~EditorLink() = default;
};

class PluginInstance {
 public:
  // Null for a sample rate the effect does not run at, or when it cannot be made.
  static std::unique_ptr<PluginInstance> create(double sampleRate,
                                                const LV2_Feature* const* features);
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  void connectPort(uint32_t port, void* data);
  void activate();
  void run(uint32_t frames);
  void deactivate();

  LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
  LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

  // For the UI, which reaches the instance through instance access.
  AudioEffectX& effect();
  AEffEditor* editor();
  void attachEditorLink(EditorLink* link);  // nullptr detaches

 private:
  PluginInstance(double sampleRate, const LV2_Feature* const* features);
  bool makeEffect();

  static VstIntPtr VST_CALL hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                         VstIntPtr value, void* ptr, float opt);
  VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  VstIntPtr mainsChanged(bool on);

  // The ports whose value moved since the last run; true when any reached the effect.
  bool applyMovedPorts();
  void passEvents();

  double sampleRate_;
  int32_t maxBlockLength_ = 0;  // 0: the host did not say
  const LV2_URID_Map* map_ = nullptr;
  EventUrids urids_;
  LV2_URID chunkKey_ = 0;
  LV2_URID presetIndexKey_ = 0;
  LV2_URID atomChunk_ = 0;
  LV2_URID atomInt_ = 0;
  LV2_URID atomLong_ = 0;

  Tyx* tyx_ = nullptr;
  std::unique_ptr<AudioEffect> effect_;

  const float* controls_[kNumEngineParams] = {};
  // What run() saw last in each control port: the host owns the ports, the
  // effect its state, so a port reaches the effect only when the host moves it.
  float seen_[kNumEngineParams] = {};
  const float* audioIn_[2] = {};
  float* audioOut_[2] = {};
  const LV2_Atom_Sequence* events_ = nullptr;
  // After activation the first settings the host gives sound from their first
  // frame, as a VST host sets everything before it resumes.
  bool settlePending_ = false;

  HostPosition position_;
  MidiEventList midi_;
  Relaxed<EditorLink*> link_{nullptr};
};

}  // namespace tyx::lv2
