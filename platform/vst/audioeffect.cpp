/*
 * Connects the C function table that a VST 2 host calls with the methods of an effect object. The
 * trampolines find the object through the AEffect's object field; AudioEffectX::dispatcher handles
 * its own opcodes and passes the rest to AudioEffect::dispatcher. Calls in the other direction go
 * through callHost. Display and I/O change notices raised before the host's first dispatcher call
 * wait in flags, and hostHoldsEffect delivers them when that call comes.
 */
#include "platform/vst/audioeffect.h"

#include <cstring>

namespace {

// The cast relies on the constructor having stored an AudioEffect pointer in object; a pointer to
// a derived type put there could point elsewhere. Null gives null, and the trampolines then do
// nothing or return zero.
AudioEffect* effectOf(AEffect* e) {
  return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

VstIntPtr VST_CALL dispatchTrampoline(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                      void* ptr, float opt) {
  AudioEffect* effect = effectOf(e);
  if (!effect) return 0;
  // A dispatcher call shows that the host has received the AEffect. Waiting notices therefore go
  // out here, before the opcode itself is handled.
  effect->hostHoldsEffect();
  // close() runs while the object is still whole, then the object is deleted. The AEffect is a
  // member of it, so e is invalid after this and nothing may read it.
  if (opcode == effClose) {
    effect->dispatcher(opcode, index, value, ptr, opt);
    delete effect;
    return 1;
  }
  return effect->dispatcher(opcode, index, value, ptr, opt);
}

void VST_CALL setParameterTrampoline(AEffect* e, VstInt32 index, float value) {
  if (AudioEffect* effect = effectOf(e)) effect->setParameter(index, value);
}

float VST_CALL getParameterTrampoline(AEffect* e, VstInt32 index) {
  AudioEffect* effect = effectOf(e);
  return effect ? effect->getParameter(index) : 0.0f;
}

void VST_CALL processReplacingTrampoline(AEffect* e, float** in, float** out, VstInt32 n) {
  if (AudioEffect* effect = effectOf(e)) effect->processReplacing(in, out, n);
}

void VST_CALL processDoubleTrampoline(AEffect* e, double** in, double** out, VstInt32 n) {
  if (AudioEffect* effect = effectOf(e)) effect->processDoubleReplacing(in, out, n);
}

// The accumulating process call is gone since 2.4; it does nothing here.
void VST_CALL processAccumulatingTrampoline(AEffect*, float**, float**, VstInt32) {}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
  // Has to come before the assignments below. It also makes flags start at zero, which setFlag
  // then changes bit by bit.
  std::memset(&cEffect, 0, sizeof(cEffect));
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchTrampoline;
  cEffect.process = processAccumulatingTrampoline;
  cEffect.setParameter = setParameterTrampoline;
  cEffect.getParameter = getParameterTrampoline;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.ioRatio = 1.0f;
  cEffect.object = this;
  cEffect.uniqueID = fourCharCode('N', 'o', 'E', 'f');
  cEffect.version = 1;
  cEffect.processReplacing = processReplacingTrampoline;
  cEffect.processDoubleReplacing = processDoubleTrampoline;
}

AudioEffect::~AudioEffect() {
  // The effect owns the editor given to setEditor, so nobody else may delete it.
  delete editor;
}

void AudioEffect::setFlag(VstInt32 flag, bool state) {
  if (state)
    cEffect.flags |= flag;
  else
    cEffect.flags &= ~flag;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
  editor = newEditor;
  hasEditor(newEditor != nullptr);
}

void AudioEffect::setProgram(VstInt32 program) {
  // Keeps curProgram a valid index: with 16 programs, 0 to 15 are taken, while -1 and 16 leave the
  // current program as it was.
  if (program >= 0 && program < numPrograms) curProgram = program;
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
  // Without a host callback the answer is 0, the same as from a host that does not support the
  // opcode.
  return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// Sends at once when the host already holds the effect; otherwise it sets a flag. Repeated notices
// merge, so three updateDisplay calls during construction reach the host as one. An opcode other
// than these two is dropped while waiting.
void AudioEffect::notifyHost(VstInt32 opcode) {
  if (hostHolds_.load(std::memory_order_relaxed)) {
    callHost(opcode);
    return;
  }
  if (opcode == audioMasterUpdateDisplay)
    displayUpdateWaits_.store(true, std::memory_order_relaxed);
  if (opcode == audioMasterIOChanged) ioChangeWaits_.store(true, std::memory_order_relaxed);
}

void AudioEffect::hostHoldsEffect() {
  // The exchange lets just the first caller through. It is set before the callbacks below, so a
  // host that calls the dispatcher again from inside one returns here instead of repeating the
  // delivery.
  if (hostHolds_.exchange(true, std::memory_order_relaxed)) return;
  // Reading and clearing in one step keeps a notice from being sent twice.
  if (displayUpdateWaits_.exchange(false, std::memory_order_relaxed))
    callHost(audioMasterUpdateDisplay);
  if (ioChangeWaits_.exchange(false, std::memory_order_relaxed)) callHost(audioMasterIOChanged);
}

VstInt32 AudioEffect::getMasterVersion() {
  const VstIntPtr version = callHost(audioMasterVersion);
  return static_cast<VstInt32>(version);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
  // The value is set before the host is told, so a host that reads the parameter back during the
  // callback gets the new one.
  setParameter(index, value);
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

// The meaning of index, value, ptr and opt depends on the opcode; text is ptr seen as a string
// buffer and is used just by the name and label cases. Null buffers are skipped, and an unknown
// opcode answers 0.
VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      return 0;
    case effSetProgram:
      setProgram(static_cast<VstInt32>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (text) setProgramName(text);
      return 0;
    case effGetProgramName:
      if (text) getProgramName(text);
      return 0;
    case effGetParamLabel:
      if (text) getParameterLabel(index, text);
      return 0;
    case effGetParamDisplay:
      if (text) getParameterDisplay(index, text);
      return 0;
    case effGetParamName:
      if (text) getParameterName(index, text);
      return 0;
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<VstInt32>(value));
      return 0;
    case effMainsChanged:
      if (value)
        resume();
      else
        suspend();
      return 0;
    case effEditGetRect:
      // ptr is the address of the host's ERect pointer. AEffGUIEditor stores the address of its
      // own member there, so the rectangle lives only as long as the editor.
      return editor && editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
      return editor && editor->open(ptr) ? 1 : 0;
    case effEditClose:
      if (editor) editor->close();
      return 0;
    case effEditIdle:
      if (editor) editor->idle();
      return 0;
    case effGetChunk:
      // A nonzero index asks for the current program alone, zero for the whole bank; effSetChunk
      // below uses the same convention, with the byte count in value.
      return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
      return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
      return 0;
  }
}

// AudioEffectX --------------------------------------------------------------

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effProcessEvents:
      return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
      return text && string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
      // Here value carries the category and index the program, so the arguments go in the opposite
      // order.
      return text && getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    case effGetInputProperties:
      return ptr && getInputProperties(index, ptr) ? 1 : 0;
    case effGetOutputProperties:
      return ptr && getOutputProperties(index, ptr) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
      return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
      return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
      return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
      return text ? canDo(text) : 0;
    case effGetTailSize:
      return getGetTailSize();
    case effGetParameterProperties:
      return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1
                                                                                             : 0;
    case effGetVstVersion:
      return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp: {
      if (!editor) return 0;
      // The host spreads one key over three arguments: the character in index, the virtual key in
      // value and the modifier bits in the float opt, where 4.0 becomes 4.
      VstKeyCode key{index, static_cast<unsigned char>(value), static_cast<unsigned char>(opt)};
      return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
    case effSetEditKnobMode:
      return editor && editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    default:
      // Opening, closing, programs, chunks and the editor window are handled in the base class, so
      // this fallthrough has to stay.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
  // The host returns the pointer as an integer. It can be null, also when there is no callback, so
  // callers must test it before use.
  return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::wantEvents(VstInt32 filter) {
  return callHost(audioMasterWantMidi, 0, filter) != 0;
}

bool AudioEffectX::canHostDo(char* text) {
  return callHost(audioMasterCanDo, 0, 0, text) != 0;
}

// True says only that the notice was accepted: it may still be waiting for the host's first
// dispatcher call.
bool AudioEffectX::updateDisplay() {
  notifyHost(audioMasterUpdateDisplay);
  return true;
}

bool AudioEffectX::updateSampleRate() {
  const VstIntPtr rate = callHost(audioMasterGetSampleRate);
  // An answer of 0 or less keeps the former rate: 48000 becomes 48000.0f, while 0 changes nothing
  // and returns false.
  if (rate > 0) sampleRate = static_cast<float>(rate);
  return rate > 0;
}

bool AudioEffectX::updateBlockSize() {
  const VstIntPtr size = callHost(audioMasterGetBlockSize);
  // As with the sample rate, a host that gives no size leaves the old one in place.
  if (size > 0) blockSize = static_cast<VstInt32>(size);
  return size > 0;
}

VstInt32 AudioEffectX::getOutputLatency() {
  return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency));
}

bool AudioEffectX::ioChanged() {
  notifyHost(audioMasterIOChanged);
  return true;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
  // The width travels in the index argument and the height in value.
  return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::beginEdit(VstInt32 index) {
  return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index) {
  return callHost(audioMasterEndEdit, index) != 0;
}

// The host answers 0 for a connected pin.
bool AudioEffectX::isInputConnected(VstInt32 input) {
  // The value argument picks the side, 0 for inputs and 1 for outputs. Since callHost gives 0
  // without a callback, the pin counts as connected then too.
  return callHost(audioMasterPinConnected, input, 0) == 0;
}

bool AudioEffectX::isOutputConnected(VstInt32 output) {
  return callHost(audioMasterPinConnected, output, 1) == 0;
}
