#pragma once

// The effect's editor. The object lives as long as the effect; its window
// opens and closes many times on it.

#include "editor/editor_sync.h"
#include "effect/editor_interfaces.h"
#include "presets/panel/CPresetSystemEditor.h"

class Editor : public CPresetSystemEditor, public tyx::EditorNotifications {
 public:
  // Attaches itself to the effect and to both of its services.
  Editor(AudioEffect* effect, tyx::PresetSystemServices* presets, tyx::EffectServices* services);
  ~Editor() override;

  // There is no window to open yet.
  bool open(void* ptr) override;

  // Notifications from the effect, on whichever thread calls into it. With the
  // window closed only the link state is kept, for the next opening.
  void setParameter(VstInt32 index, float value) override;
  void linkOn() override;
  void linkOff() override;
  void updateTempoControl(float bpm) override;

  bool isLinked() const { return sync_.linked(); }

  // The effect's editor maker.
  static void make(AudioEffect& effect, tyx::PresetSystemServices& presets,
                   tyx::EffectServices& services);

 protected:
  tyx::EffectServices* effectServices() { return services_; }

 private:
  tyx::EffectServices* services_;
  tyx::EditorSync sync_;
};
