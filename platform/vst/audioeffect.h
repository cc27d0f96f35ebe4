#pragma once

// Our own plug-in side of the VST 2.4 interface: the effect base classes that
// own the descriptor record, turn dispatcher opcodes into virtual calls and
// wrap the calls into the host. Nothing here knows of any particular effect.

#include <atomic>

#include "platform/vst/aeffect.h"

class AudioEffect;

// Filled by position in AudioEffectX::dispatcher, so the field order must stay character, virt,
// modifier.
struct VstKeyCode {
  VstInt32 character;
  unsigned char virt;
  unsigned char modifier;
};

// Editor base: the effect forwards the editor opcodes to it.
class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
  // Virtual because AudioEffect deletes its editor through this type.
  virtual ~AEffEditor() = default;

  virtual bool getRect(ERect** rect) {
    if (rect) *rect = nullptr;
    return false;
  }
  virtual bool open(void* ptr) {
    systemWindow = ptr;
    return false;
  }
  virtual void close() { systemWindow = nullptr; }
  virtual bool isOpen() { return systemWindow != nullptr; }
  virtual void idle() {}
  virtual bool onKeyDown(VstKeyCode&) { return false; }
  virtual bool onKeyUp(VstKeyCode&) { return false; }
  virtual bool setKnobMode(VstInt32) { return false; }

  AudioEffect* getEffect() { return effect; }

 protected:
  // Not owned: the effect deletes the editor, not the other way round.
  AudioEffect* effect;
  void* systemWindow = nullptr;
};

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
  virtual ~AudioEffect();
  // A copy would carry a record whose object field points to the original, and both would delete
  // the same editor.
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt);

  // Life cycle.
  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}
  // An override should still store the rate or call this one, as getSampleRate reads the field.
  virtual void setSampleRate(float sampleRate) { this->sampleRate = sampleRate; }
  virtual void setBlockSize(VstInt32 blockSize) { this->blockSize = blockSize; }
  virtual float getSampleRate() { return sampleRate; }
  virtual VstInt32 getBlockSize() { return blockSize; }

  // Audio.
  virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
  // Leaves the outputs untouched; override it before announcing support with canDoubleReplacing.
  virtual void processDoubleReplacing(double**, double**, VstInt32) {}

  // Parameters.
  virtual void setParameter(VstInt32, float) {}
  virtual float getParameter(VstInt32) { return 0.0f; }
  virtual void setParameterAutomated(VstInt32 index, float value);
  // The text defaults write an empty string, so the host does not read an unset buffer.
  virtual void getParameterLabel(VstInt32, char* label) { label[0] = 0; }
  virtual void getParameterDisplay(VstInt32, char* text) { text[0] = 0; }
  virtual void getParameterName(VstInt32, char* text) { text[0] = 0; }

  // Programs and chunks.
  virtual VstInt32 getProgram() { return curProgram; }
  virtual void setProgram(VstInt32 program);
  virtual void setProgramName(char*) {}
  virtual void getProgramName(char* name) { name[0] = 0; }
  // An override returns the size in bytes and points the first argument at the data; the bool is
  // true for a single program.
  virtual VstInt32 getChunk(void**, bool) { return 0; }
  virtual VstInt32 setChunk(void*, VstInt32, bool) { return 0; }

  // Descriptor setters.
  virtual void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
  virtual void setNumInputs(VstInt32 n) { cEffect.numInputs = n; }
  virtual void setNumOutputs(VstInt32 n) { cEffect.numOutputs = n; }
  // Writes only the record; a change made while the host is running needs ioChanged for the host
  // to notice.
  virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
  virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
  virtual void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
  virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
  virtual void setEditor(AEffEditor* editor);
  // Sets the flag and, despite its name, answers nothing; setEditor calls it to match the pointer.
  virtual void hasEditor(bool state) { setFlag(effFlagsHasEditor, state); }

  // The address points into this object and is valid until effClose deletes it.
  AEffect* getAeffect() { return &cEffect; }
  AEffEditor* getEditor() { return editor; }

  // The host's first dispatcher call: from now on it knows the effect, and
  // hears of what changed before.
  void hostHoldsEffect();

  // Calls into the host.
  virtual VstInt32 getMasterVersion();
  virtual audioMasterCallback getAudioMaster() { return audioMaster; }

 protected:
  VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
  // A notification that needs no answer: until the host holds the effect (it
  // has not even received it while the entry point constructs it) it waits,
  // and the same ones are sent once.
  void notifyHost(VstInt32 opcode);
  void setFlag(VstInt32 flag, bool state);

  // May be null; callHost tests it, and code that calls it directly must do so itself.
  audioMasterCallback audioMaster;
  AEffEditor* editor = nullptr;
  // This and the block size hold until the host sends its own values or the update calls fetch
  // them.
  float sampleRate = 44100.0f;
  VstInt32 blockSize = 1024;
  // setProgram checks against this copy, not against the count in cEffect, so the two must agree.
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 curProgram = 0;
  AEffect cEffect;

 private:
  std::atomic<bool> hostHolds_{false};
  std::atomic<bool> displayUpdateWaits_{false};
  std::atomic<bool> ioChangeWaits_{false};
};

class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
      : AudioEffect(audioMaster, numPrograms, numParams) {}

  // An override in a derived effect must pass on the opcodes it does not handle, or those of the
  // base, effClose among them, go unanswered.
  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) override;

  // Answers to the host.
  virtual VstInt32 processEvents(VstEvents*) { return 0; }
  // The default says yes for any index, even one past the last parameter.
  virtual bool canParameterBeAutomated(VstInt32) { return true; }
  virtual bool string2parameter(VstInt32, char*) { return false; }
  virtual bool getParameterProperties(VstInt32, VstParameterProperties*) { return false; }
  virtual bool getProgramNameIndexed(VstInt32, VstInt32, char*) { return false; }
  virtual bool getInputProperties(VstInt32, void*) { return false; }
  virtual bool getOutputProperties(VstInt32, void*) { return false; }
  virtual VstInt32 getPlugCategory() { return 0; }
  virtual bool setBypass(bool) { return false; }
  virtual bool getEffectName(char*) { return false; }
  virtual bool getVendorString(char*) { return false; }
  virtual bool getProductString(char*) { return false; }
  virtual VstInt32 getVendorVersion() { return 0; }
  virtual VstIntPtr vendorSpecific(VstInt32, VstIntPtr, void*, float) { return 0; }
  virtual VstInt32 canDo(char*) { return 0; }
  virtual VstInt32 getGetTailSize() { return 0; }
  virtual VstInt32 getVstVersion() { return kVstVersion; }
  virtual VstInt32 startProcess() { return 0; }
  virtual VstInt32 stopProcess() { return 0; }

  // Calls into the host.
  virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
  virtual bool wantEvents(VstInt32 filter = 1);
  virtual bool canHostDo(char* text);
  virtual bool updateDisplay();
  virtual bool updateSampleRate();
  virtual bool updateBlockSize();
  virtual VstInt32 getOutputLatency();
  virtual bool ioChanged();
  virtual bool beginEdit(VstInt32 index);
  virtual bool endEdit(VstInt32 index);
  // Asks the host to give the editor window this size; true when it did.
  virtual bool sizeWindow(VstInt32 width, VstInt32 height);
  virtual bool isInputConnected(VstInt32 input);
  virtual bool isOutputConnected(VstInt32 output);
};

// Made by the effect's own code: the one effect this library provides.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
