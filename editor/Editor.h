#pragma once

// The effect's editor. The object lives as long as the effect; its window
// opens and closes many times on it.

#include <memory>

#include "editor/control_table.h"
#include "editor/editor_sync.h"
#include "effect/editor_interfaces.h"
#include "platform/gui/native_window.h"
#include "presets/panel/CPresetSystemEditor.h"

class Editor : public CPresetSystemEditor, public tyx::EditorNotifications {
 public:
  // Attaches itself to the effect and to both of its services.
  Editor(AudioEffect* effect, tyx::PresetSystemServices* presets, tyx::EffectServices* services);
  ~Editor() override;

  // The window inside the host's; every control built afresh from the effect.
  bool open(void* ptr) override;
  void close() override;
  void idle() override;

  // The same window without a display, for screenshots and tests.
  bool openHeadless(std::unique_ptr<gui::NativeWindow> window);
  // The window as it shows now, or as it would show if opened now.
  bool drawWithoutDisplay(unsigned char* rgba, int width, int height) override;

  // Reports of the controls.
  void valueChanged(CControl* control) override;
  void controlBeginEdit(CControl* control) override;
  void controlEndEdit(CControl* control) override;

  // Only edits of parameters reach the host; the other tags name editor functions.
  void beginEdit(int32_t index) override;
  void endEdit(int32_t index) override;

  // Notifications from the effect, on whichever thread calls into it: they
  // only store values that the next idle shows. With the window closed only
  // the link state is kept, for the next opening.
  void setParameter(VstInt32 index, float value) override;
  void linkOn() override;
  void linkOff() override;
  void updateTempoControl(float bpm) override;

  // The effect's editor maker.
  static void make(AudioEffect& effect, tyx::PresetSystemServices& presets,
                   tyx::EffectServices& services);

  bool isLinked() const { return sync_.linked(); }
  const tyx::EditorSync& sync() const { return sync_; }
  // The control of a tag while the window is open, else none.
  CControl* controlOfTag(int tag) const;

 private:
  class WindowControls;

  void buildWindow(CFrame* frame);
  CControl* makeControl(const tyx::ControlRow& row, CBitmap* bitmap);

  tyx::EffectServices* services_;
  tyx::EditorSync sync_;
  std::unique_ptr<WindowControls> controls_;
};
