#include "presets/CPresetSystemEffect.h"

#include <cstring>
#include <new>

// Placeholder until the preset system is built: an empty store, no chunk, no MIDI.

CPresetSystemEffect::CPresetSystemEffect(audioMasterCallback audioMaster, VstInt32 numPrograms,
                                         VstInt32 numParams)
    : AudioEffectX(audioMaster, numPrograms, numParams) {
  programsAreChunks(true);
}

CPresetSystemEffect::~CPresetSystemEffect() = default;

VstInt32 CPresetSystemEffect::getCurrentPreset() { return currentPreset_; }
void CPresetSystemEffect::selectPreset(VstInt32) {}
void CPresetSystemEffect::renameCurrentPreset(const char*) {}
void CPresetSystemEffect::assignController(VstInt32, VstInt32) {}
void CPresetSystemEffect::unassignParameter(VstInt32) {}
void CPresetSystemEffect::unassignController(VstInt32) {}
VstInt32 CPresetSystemEffect::getControllerOfParameter(VstInt32) { return kNone; }
VstInt32 CPresetSystemEffect::getParameterOfController(VstInt32) { return kNone; }
void CPresetSystemEffect::startLearn() {}
void CPresetSystemEffect::endLearn() {}
void CPresetSystemEffect::setLearnTarget(VstInt32) {}
void CPresetSystemEffect::startUnlearn() {}
void CPresetSystemEffect::endUnlearn() {}
VstInt32 CPresetSystemEffect::getUniqueId() { return cEffect.uniqueID; }
void CPresetSystemEffect::loadEditorDefaults() {}
void CPresetSystemEffect::buildFactoryPresets() {}
void CPresetSystemEffect::setDefaultControllerMap() {}
void CPresetSystemEffect::setProgramName(char*) {}
void CPresetSystemEffect::getProgramName(char* name) { name[0] = 0; }
bool CPresetSystemEffect::getProgramNameIndexed(VstInt32, VstInt32, char*) { return false; }
VstInt32 CPresetSystemEffect::getChunk(void**, bool) { return 0; }
VstInt32 CPresetSystemEffect::setChunk(void*, VstInt32, bool) { return -1; }
VstInt32 CPresetSystemEffect::processEvents(VstEvents*) { return 0; }
VstInt32 CPresetSystemEffect::canDo(char*) { return 0; }
void CPresetSystemEffect::resume() {}
void CPresetSystemEffect::setParameter(VstInt32, float) {}
float CPresetSystemEffect::assignmentValue(VstInt32 parameter) const {
  return parameter >= 0 && parameter < kNumPresetValues ? assignment_[parameter].load() : 0.0f;
}
CPresetSystemEditor* CPresetSystemEffect::presetEditor() const { return nullptr; }
void CPresetSystemEffect::controllerName(float, char* text) { text[0] = 0; }
float CPresetSystemEffect::encodeController(VstInt32 controller) {
  return (static_cast<float>(controller) + 0.5f) / 129.0f;
}
VstInt32 CPresetSystemEffect::decodeController(float) { return kNone; }
