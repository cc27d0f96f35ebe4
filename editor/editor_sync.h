#pragma once

// How the window's controls and the effect's parameters follow each other: what
// a control's report does to the effect, what an effect notification shows, the
// left/right link, and what idle puts into the value display, meters and lamp.
// It sees the controls only through ControlSurface, so it is tested without a
// window.

#include <cstdint>

#include "editor/control_table.h"
#include "effect/editor_interfaces.h"
#include "engine/relaxed.h"
#include "platform/os/mailbox.h"

namespace tyx {

// The window's controls by tag, as the synchronisation uses them.
class ControlSurface {
 public:
  virtual bool hasControl(int tag) = 0;
  virtual float controlValue(int tag) = 0;
  // The control shows the value (clamped to its range) and redraws; it reports nothing.
  virtual void showValue(int tag, float value) = 0;
  // The step the last click on a step button asked for: 1, 10 or 100.
  virtual float stepOf(int tag) = 0;
  // The tag of the topmost view under a window point; -1 for the background.
  virtual int tagOfViewAt(int x, int y) = 0;

 protected:
  ~ControlSurface() = default;
};

class EditorSync {
 public:
  static constexpr float kMeterFloor = 0.0630957344f;  // 10^-1.2, -24 dB
  static constexpr float kMeterRangeDb = 24.0f;
  static constexpr float kMeterFallTimeMs = 500.0f;
  static constexpr uint32_t kBlinkIntervalMs = 250;

  EditorSync(EffectServices* effect, uint32_t now);

  // The window's controls exist between these two (user-interface thread).
  // Opening takes the link state from the effect's left/right equality.
  void windowOpened(ControlSurface* surface);
  void windowClosed();

  // What the control of a tag shows when the window opens (after windowOpened).
  float initialValue(int tag);

  // Reports of the controls (user-interface thread).
  void valueChanged(int tag, float value);
  void controlBeginEdit(int tag);
  void controlEndEdit(int tag);

  // Effect notifications, on any thread: they only store what the next idle shows.
  void setParameter(int index, float value);
  void linkOn();
  void linkOff();
  void updateTempoControl(float bpm);

  // What other threads stored reaches the controls (user-interface thread).
  void showPostedValues();
  // The value display, meters and lamp; pointer in window coordinates.
  void idle(uint32_t now, int pointerX, int pointerY);

  bool linked() const { return linked_; }
  int editingTag() const { return editingTag_; }
  bool displayVisible() const { return displayVisible_; }
  const DisplayCellValues& cells() const { return cells_; }

 private:
  enum class DisplaySource { kNumber, kLfoRate, kLeftDelay, kRightDelay, kKeep };

  float get(int index);
  void set(int index, float value);
  void setAsEdit(int index, float value);
  void show(int tag, float value);
  void post(int tag, float value);

  void setWithPartner(int tag, float value, float partnerValue);
  void modeChanged(int tag, float value);
  void rangeChanged(int tag, float value);
  void delayTimeDragged(int tag, float value);
  void lfoRateDragged(float value);
  void bypassChanged(float value);
  void linkButtonChanged(float value);
  void copyLeftDelayToRight();
  void delayStep(int tag);
  void lfoStep(int tag);
  void noteStep(int parameter, int choices, float step, int partner);
  void showTimeOf(int delay);

  DisplaySource displaySource(int pointerX, int pointerY, int& numberTag);
  void fillCells(DisplaySource source, int numberTag, uint32_t now);
  void blinkRule(int delay, uint32_t now);
  void drawDisplay();
  void updateMeters(uint32_t now);
  void updateLamp();

  EffectServices* effect_;
  ControlSurface* surface_ = nullptr;
  Relaxed<bool> windowOpen_{false};
  Relaxed<bool> linked_{false};
  int editingTag_ = -1;
  bool displayVisible_ = true;
  uint32_t lastIdleTime_ = 0;
  uint32_t lastBlinkTime_ = 0;
  DisplayCellValues cells_;
  float meterPeaks_[2] = {};

  // Values for the controls, posted on any thread and shown at the next idle.
  Mailbox<float> posted_[kNumEditorTags];
};

}  // namespace tyx
