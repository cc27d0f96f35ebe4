#pragma once

// Where the effect and its editor meet: what the editor asks of the effect, and
// what the effect tells the editor. The effect knows no editor class and the
// editor no effect class.

#include "platform/vst/aeffect.h"

namespace tyx {

// The value display's six cells.
struct DisplayCellValues {
  int value = 0;
  int decimalPosition = 0;
  int signedFlag = 0;
  int colonPosition = 0;
  int numerator = 0;
  int denominator = 0;
};

class EditorNotifications;

class EffectServices {
 public:
  // Delay parts for syncOutOfRange.
  enum SyncPart { kSyncLeftDelayPart = 1, kSyncRightDelayPart = 2, kSyncLfoPart = 4 };

  virtual float getParameter(VstInt32 index) = 0;
  // Sets the parameter and tells the host, which records automation.
  virtual void setParameterAutomated(VstInt32 index, float value) = 0;
  virtual bool beginEdit(VstInt32 index) = 0;
  virtual bool endEdit(VstInt32 index) = 0;
  virtual void getDisplayValue(int tag, DisplayCellValues& cells) = 0;
  // The input peaks since the last read; reading resets them.
  virtual void readMeters(float& left, float& right) = 0;
  virtual bool leftRightEqual() = 0;
  virtual bool syncOutOfRange(int part) = 0;
  virtual float getTempoValue() = 0;
  virtual void setTempoValue(float t) = 0;
  // The effect calls this editor from then on; none detaches it.
  virtual void attachEditor(EditorNotifications* editor) = 0;

 protected:
  ~EffectServices() = default;
};

// The effect's calls into the editor, on whichever thread calls into the effect:
// an implementation only stores values that its next idle draws.
class EditorNotifications {
 public:
  virtual void setParameter(VstInt32 index, float value) = 0;
  virtual void linkOn() = 0;
  virtual void linkOff() = 0;
  virtual void updateTempoControl(float bpm) = 0;
  // Draws the window as it would show now at the density (in percent),
  // without any display, into width × height RGBA bytes, row after row; false
  // when the editor cannot (the size is not the window's at that density).
  virtual bool drawWithoutDisplay(unsigned char* rgba, int width, int height, int density) = 0;
  // The window's size in pixels at a density (in percent).
  virtual bool windowSizeAt(int density, int32_t& width, int32_t& height) = 0;
  // The content scale a host asks of the editor's window (0: none).
  virtual void setHostScaleFactor(float factor) = 0;

 protected:
  ~EditorNotifications() = default;
};

class PresetSystemServices;

}  // namespace tyx

class AudioEffect;

// Makes the effect's one editor, which attaches itself to the effect and to both
// services; the effect's platform base destroys it last.
using EditorMaker = void (*)(AudioEffect& effect, tyx::PresetSystemServices& presets,
                             tyx::EffectServices& services);
