#pragma once

// The effect's editor. The object lives as long as the effect; its window
// opens and closes many times on it.

#include "engine/relaxed.h"
#include "presets/CPresetSystemEditor.h"

class Editor : public CPresetSystemEditor {
 public:
  // Attaches itself to the effect.
  explicit Editor(AudioEffect* effect);
  ~Editor() override;

  // There is no window to open yet.
  bool open(void* ptr) override;

  // Notifications from the effect, on whichever thread calls into it. With the
  // window closed only the link state is kept, for the next opening.
  void setParameter(VstInt32 index, float value);
  void linkOn();
  void linkOff();
  void updateTempoControl(float bpm);

  bool isLinked() const { return linked_; }

 private:
  tyx::Relaxed<bool> linked_{false};
};
