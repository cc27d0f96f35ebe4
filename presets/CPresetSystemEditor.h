#pragma once

// Editor half of the preset system: the preset, bank and MIDI-settings images
// and files, the dialog paths and the settings store.

#include "platform/vst/aeffguieditor.h"

class CPresetSystemEffect;

class CPresetSystemEditor : public AEffGUIEditor {
 public:
  static constexpr int kPresetImageSize = 221;
  static constexpr int kBankImageSize = 13181;
  static constexpr int kMidiImageSize = 197;

  explicit CPresetSystemEditor(AudioEffect* effect);
  ~CPresetSystemEditor() override;

  virtual void learnEnded();
  virtual void unlearnEnded();
  virtual void presetNameChanged(const char* name);
  virtual void loadStoredDefaults();
  virtual void readBank(const unsigned char* image, bool reversed);
  virtual void writeBank(unsigned char* image);
  virtual void readPreset(const unsigned char* image, bool reversed);
  virtual void writePreset(unsigned char* image);
  virtual void readMidiSettings(const unsigned char* image, bool reversed);
  virtual void writeMidiSettings(unsigned char* image);

 protected:
  CPresetSystemEffect* presetEffect();
};
