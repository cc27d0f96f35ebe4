#include "presets/CPresetSystemEditor.h"

#include "presets/CPresetSystemEffect.h"

// Placeholder until the files and the settings store are built.

CPresetSystemEditor::CPresetSystemEditor(AudioEffect* effect) : AEffGUIEditor(effect) {}
CPresetSystemEditor::~CPresetSystemEditor() = default;
void CPresetSystemEditor::learnEnded() {}
void CPresetSystemEditor::unlearnEnded() {}
void CPresetSystemEditor::presetNameChanged(const char*) {}
void CPresetSystemEditor::loadStoredDefaults() {}
void CPresetSystemEditor::readBank(const unsigned char*, bool) {}
void CPresetSystemEditor::writeBank(unsigned char*) {}
void CPresetSystemEditor::readPreset(const unsigned char*, bool) {}
void CPresetSystemEditor::writePreset(unsigned char*) {}
void CPresetSystemEditor::readMidiSettings(const unsigned char*, bool) {}
void CPresetSystemEditor::writeMidiSettings(unsigned char*) {}
CPresetSystemEffect* CPresetSystemEditor::presetEffect() {
  return static_cast<CPresetSystemEffect*>(effect);
}
