#pragma once

// Where the preset system's two halves meet: what the panel and its files ask
// of the effect half, and what the effect half tells the panel. Neither half
// sees the other's class.

#include "platform/vst/aeffect.h"

namespace tyx {

// The controller assignment's numbers, as the effect half and the panel share them.
constexpr int kNumControllers = 128;
constexpr VstInt32 kNone = 999;          // no controller, or no parameter
constexpr VstInt32 kNoController = 128;  // the assignment step that means none
constexpr int kNumAssignmentSteps = 129;
// The controller display's texts: the 128 controllers, "not assigned", nothing.
constexpr int kNumControllerNames = 130;
constexpr int kNotAssignedName = kNoController;
constexpr int kNoName = kNumControllerNames - 1;

// The controller display's text for v = (k + 0.5)/130: entry min(⌊130·v⌋, 129);
// text holds at least 13 bytes.
void controllerName(float value, char* text);

struct PresetRecord;
class PresetSystemNotifications;

// The effect half as the panel, its files and the settings store use it.
class PresetSystemServices {
 public:
  virtual VstInt32 getUniqueId() = 0;
  virtual VstInt32 getCurrentPreset() = 0;
  virtual void selectPreset(VstInt32 index) = 0;
  virtual void renameCurrentPreset(const char* name) = 0;
  // The 61 records; none when the store could not be allocated.
  virtual PresetRecord* presetStore() = 0;
  // The host-facing getter and setter, 48..95 included (the controller assignment).
  virtual float getParameter(VstInt32 index) = 0;
  virtual void setParameter(VstInt32 index, float value) = 0;
  virtual VstInt32 getControllerOfParameter(VstInt32 parameter) = 0;
  virtual VstInt32 getParameterOfController(VstInt32 controller) = 0;
  virtual void startLearn() = 0;
  virtual void endLearn() = 0;
  virtual void setLearnTarget(VstInt32 parameter) = 0;
  virtual void startUnlearn() = 0;
  virtual void endUnlearn() = 0;
  virtual bool isLearning() const = 0;
  virtual bool isUnlearning() const = 0;
  // The effect half calls this panel from then on.
  virtual void attachPresetPanel(PresetSystemNotifications* panel) = 0;
  // The names and the current preset change only under this lock, between
  // the host's operations and the window's (the audio path never takes it):
  // an operation that reads and then changes them holds it throughout.
  virtual void lockPresetStore() = 0;
  virtual void unlockPresetStore() = 0;

 protected:
  ~PresetSystemServices() = default;
};

// Holds the preset store's lock for a scope.
class PresetStoreLock {
 public:
  explicit PresetStoreLock(PresetSystemServices* presets) : presets_(presets) {
    if (presets_) presets_->lockPresetStore();
  }
  ~PresetStoreLock() {
    if (presets_) presets_->unlockPresetStore();
  }
  PresetStoreLock(const PresetStoreLock&) = delete;
  PresetStoreLock& operator=(const PresetStoreLock&) = delete;

 private:
  PresetSystemServices* presets_;
};

// The effect half's calls into the panel. Learn and unlearn may end on the audio
// thread (a MIDI event): an implementation only stores what its next idle shows.
class PresetSystemNotifications {
 public:
  virtual void learnEnded() = 0;
  virtual void unlearnEnded() = 0;
  virtual void presetNameChanged(const char* name) = 0;
  // A preset was selected or a state restored: names and current preset may
  // all be new.
  virtual void presetStoreChanged() = 0;
  virtual void loadStoredDefaults() = 0;

 protected:
  ~PresetSystemNotifications() = default;
};

}  // namespace tyx
