#pragma once

// The effect's editor. The object lives as long as the effect; its window
// opens and closes many times on it.

#include <memory>

#include "editor/control_table.h"
#include "editor/editor_sync.h"
#include "editor/zoom.h"
#include "effect/editor_interfaces.h"
#include "platform/gui/native_window.h"
#include "platform/os/settings_store.h"
#include "presets/panel/CPresetSystemEditor.h"

class COptionMenu;

class Editor : public CPresetSystemEditor, public tyx::EditorNotifications {
 public:
  // Attaches itself to the effect and to both of its services.
  Editor(AudioEffect* effect, tyx::PresetSystemServices* presets, tyx::EffectServices* services);
  ~Editor() override;

  // The window inside the host's; every control built afresh from the effect,
  // at the density the zoom asks for.
  bool open(void* ptr) override;
  void close() override;
  void idle() override;
  // The window's size at its density (the one it would open at, while closed).
  bool getRect(ERect** rect) override;

  // The same window without a display, for screenshots and tests.
  bool openHeadless(std::unique_ptr<gui::NativeWindow> window);
  // The window as it shows now, or as it would show if opened now at that density.
  bool drawWithoutDisplay(unsigned char* rgba, int width, int height, int density) override;
  bool windowSizeAt(int density, int32_t& width, int32_t& height) override;

  // Where the zoom comes from: the user's choice (kept in the settings store
  // for every instance), the host's factor, the system's.
  void setZoomChoice(tyx::ZoomChoice choice);
  tyx::ZoomChoice zoomChoice() const { return zoom_; }
  void setHostScaleFactor(float factor) override;
  gui::Density density() const { return density_; }
  // The density the window has while open, else the one it would open at.
  gui::Density wantedDensity();
  // The zoom menu, open over the window after a right click on its background.
  COptionMenu* zoomMenu() const { return zoomMenu_; }

  // The frame's calls: a press on the background, the window on another screen.
  void backgroundPressed(CFrame& frame, const CPoint& where, int32_t buttons) override;
  void windowScaleChanged(CFrame& frame, double scale) override;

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
  void buildViews();
  void forgetViews();
  CControl* makeControl(const tyx::ControlRow& row, CBitmap* bitmap);
  void addZoomMenu();
  double systemScale();
  // At the end of an idle: a window at another density than the zoom asks for
  // is resized, if the host agrees, and its views built again.
  void followZoom();

  tyx::EffectServices* services_;
  tyx::EditorSync sync_;
  std::unique_ptr<WindowControls> controls_;
  tyx::SettingsStore store_;
  tyx::ZoomChoice zoom_ = tyx::ZoomChoice::kFollowSystem;
  float hostScale_ = 0.0f;    // none sent
  double systemScale_ = 0.0;  // asked when first needed, and at each opening
  gui::Density density_ = gui::Density::k100;
  // The density a host would not size the window for, asked no more until
  // the zoom's sources change.
  bool hostRefused_ = false;
  gui::Density refusedDensity_ = gui::Density::k100;
  COptionMenu* zoomMenu_ = nullptr;
  bool pictureOnly_ = false;  // a window opened for drawWithoutDisplay alone
};
