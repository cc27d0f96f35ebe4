/*
 * Fixes the record layouts and numbers on which a separately compiled host and plug-in must agree
 * byte for byte. The host passes its audioMasterCallback to the entry point and receives an
 * AEffect, then calls the function pointers in it: the dispatcher with an AEffectOpcodes number,
 * the audio and parameter functions directly. The plug-in calls back with AudioMasterOpcodes
 * numbers. Renumbering, reordering or resizing anything here breaks that agreement without a
 * compile error on the other side; the size checks at the end catch only changes of total size.
 */
#pragma once

// The VST 2.4 binary interface as a host and a plug-in see it: the effect
// record, the opcode numbers, the flag bits and the event and time records.
// Written from the published binary layout; pointer-sized fields use
// intptr_t so the layout is right on LP64 (Linux) and LLP64 (Windows) alike.

#include <cstdint>

#if defined(_WIN32)
// Both sides must use the same calling convention, or 32-bit calls through these pointers corrupt
// the stack.
#define VST_CALL __cdecl
#define VST_EXPORT extern "C" __declspec(dllexport)
#else
#define VST_CALL
// Default visibility keeps the symbol exported even when the build hides symbols by default;
// extern "C" keeps its name unmangled.
#define VST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

typedef int32_t VstInt32;
typedef int16_t VstInt16;
// Carries addresses as well as numbers, so it must be as wide as a pointer; long would be too
// short on 64-bit Windows.
typedef intptr_t VstIntPtr;

struct AEffect;

// What index, value, ptr, opt and the result mean depends on the opcode.
typedef VstIntPtr(VST_CALL* audioMasterCallback)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                 VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr(VST_CALL* AEffectDispatcherProc)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                   VstIntPtr value, void* ptr, float opt);
// inputs and outputs are arrays of channel pointers, each channel holding sampleFrames samples.
typedef void(VST_CALL* AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                           VstInt32 sampleFrames);
typedef void(VST_CALL* AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                                 VstInt32 sampleFrames);
typedef void(VST_CALL* AEffectSetParameterProc)(AEffect* effect, VstInt32 index, float parameter);
typedef float(VST_CALL* AEffectGetParameterProc)(AEffect* effect, VstInt32 index);

// The entry point's signature: VSTPluginMain(audioMaster) -> AEffect*.
typedef AEffect*(VST_CALL* VstPluginMainProc)(audioMasterCallback audioMaster);

constexpr VstInt32 kVstVersion = 2400;
constexpr VstInt32 fourCharCode(char a, char b, char c, char d) {
  // Each char goes through unsigned char first, or a negative one would spread its sign over the
  // higher bytes. 'V', 's', 't', 'P' gives 0x56737450.
  return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                               (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                               (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                               static_cast<uint32_t>(static_cast<unsigned char>(d)));
}
constexpr VstInt32 kEffectMagic = fourCharCode('V', 's', 't', 'P');

#pragma pack(push, 8)

struct AEffect {
  // Holds kEffectMagic, by which a host recognises a valid record.
  VstInt32 magic;
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process;  // accumulating process, unused since 2.4
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 numInputs;
  VstInt32 numOutputs;
  // A combination of VstAEffectFlags bits.
  VstInt32 flags;
  VstIntPtr resvd1;
  VstIntPtr resvd2;
  // The plug-in's latency in samples, which hosts use to compensate delay.
  VstInt32 initialDelay;
  VstInt32 realQualities;
  VstInt32 offQualities;
  float ioRatio;
  // For the plug-in's own use, typically its instance, since the functions above receive nothing
  // but the AEffect.
  void* object;
  void* user;
  VstInt32 uniqueID;
  VstInt32 version;
  // Overwrites the outputs, where process adds to them; announced by effFlagsCanReplacing.
  AEffectProcessProc processReplacing;
  AEffectProcessDoubleProc processDoubleReplacing;
  char future[56];
};

enum VstAEffectFlags : VstInt32 {
  effFlagsHasEditor = 1 << 0,
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Host -> plug-in opcodes (dispatcher).
enum AEffectOpcodes : VstInt32 {
  // The gaps in the numbering belong to the interface, so each value is written out and must not
  // be left to automatic counting.
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  effMainsChanged = 12,
  // The plug-in stores the address of its own ERect through ptr, so that record must outlive the
  // call.
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  // The plug-in returns the size and stores the address of its data through ptr; the memory stays
  // its own and must remain valid after the return.
  effGetChunk = 23,
  effSetChunk = 24,
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetProgramNameIndexed = 29,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effOfflineNotify = 38,
  effOfflinePrepare = 39,
  effOfflineRun = 40,
  effProcessVarIo = 41,
  effSetSpeakerArrangement = 42,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effGetParameterProperties = 56,
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effGetMidiProgramName = 62,
  effGetCurrentMidiProgram = 63,
  effGetMidiProgramCategory = 64,
  effHasMidiProgramsChanged = 65,
  effGetMidiKeyName = 66,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  effShellGetNextPlugin = 70,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetTotalSampleToProcess = 73,
  effSetPanLaw = 74,
  effBeginLoadBank = 75,
  effBeginLoadProgram = 76,
  effSetProcessPrecision = 77,
  effGetNumMidiInputChannels = 78,
  effGetNumMidiOutputChannels = 79,
};

// Plug-in -> host opcodes (audio master).
enum AudioMasterOpcodes : VstInt32 {
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterPinConnected = 4,
  audioMasterWantMidi = 6,
  // The result is the address of a VstTimeInfo cast to VstIntPtr, or 0 when the host has none.
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterIOChanged = 13,
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetInputLatency = 18,
  audioMasterGetOutputLatency = 19,
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterVendorSpecific = 35,
  audioMasterCanDo = 37,
  audioMasterGetLanguage = 38,
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
};

struct ERect {
  // The order is top, left, bottom, right, unlike the Windows RECT, so the two cannot be copied
  // onto each other.
  VstInt16 top;
  VstInt16 left;
  VstInt16 bottom;
  VstInt16 right;
};

// Time information (audioMasterGetTime).
struct VstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  VstInt32 timeSigNumerator;
  VstInt32 timeSigDenominator;
  VstInt32 smpteOffset;
  VstInt32 smpteFrameRate;
  VstInt32 samplesToNextClock;
  // Tells which fields are filled in: tempo, for example, counts only with kVstTempoValid.
  // samplePos and sampleRate have no such bit.
  VstInt32 flags;
};

enum VstTimeInfoFlags : VstInt32 {
  kVstTransportChanged = 1,
  kVstTransportPlaying = 1 << 1,
  kVstTransportCycleActive = 1 << 2,
  kVstTransportRecording = 1 << 3,
  kVstAutomationWriting = 1 << 6,
  kVstAutomationReading = 1 << 7,
  kVstNanosValid = 1 << 8,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11,
  kVstCyclePosValid = 1 << 12,
  kVstTimeSigValid = 1 << 13,
  kVstSmpteValid = 1 << 14,
  kVstClockValid = 1 << 15,
};

// Events (effProcessEvents).
struct VstEvent {
  // The first four fields match those of VstMidiEvent, so a reader checks type before casting to
  // the specific record.
  VstInt32 type;
  VstInt32 byteSize;
  // The offset in samples from the start of the block.
  VstInt32 deltaFrames;
  VstInt32 flags;
  char data[16];
};

enum VstEventTypes : VstInt32 {
  kVstMidiType = 1,
  kVstSysExType = 6,
};

// A list longer than two needs extra memory behind the record: on a 64-bit system five events take
// 32 + 3 * 8 = 56 bytes.
struct VstEvents {
  VstInt32 numEvents;
  VstIntPtr reserved;
  VstEvent* events[2];  // really numEvents entries
};

struct VstMidiEvent {
  VstInt32 type;
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;
  VstInt32 noteLength;
  VstInt32 noteOffset;
  // char may be signed, so a status byte such as 0x90 can read as negative; mask it with 0xFF
  // before comparing.
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

// Parameter properties (effGetParameterProperties).
struct VstParameterProperties {
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[64];
  // VstParameterFlags bits that say which of the step, range and display fields are meaningful.
  VstInt32 flags;
  VstInt32 minInteger;
  VstInt32 maxInteger;
  VstInt32 stepInteger;
  VstInt32 largeStepInteger;
  char shortLabel[8];
  VstInt16 displayIndex;
  VstInt16 category;
  VstInt16 numParametersInCategory;
  VstInt16 reserved;
  char categoryLabel[24];
  char future[16];
};

enum VstParameterFlags : VstInt32 {
  kVstParameterIsSwitch = 1 << 0,
  kVstParameterUsesIntegerMinMax = 1 << 1,
  kVstParameterUsesFloatStep = 1 << 2,
  kVstParameterUsesIntStep = 1 << 3,
  kVstParameterSupportsDisplayIndex = 1 << 4,
  kVstParameterSupportsDisplayCategory = 1 << 5,
  kVstParameterCanRamp = 1 << 6,
};

#pragma pack(pop)

// Sizes every host relies on.
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo layout");
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent layout");
static_assert(sizeof(VstEvent) == 32, "VstEvent layout");
static_assert(sizeof(ERect) == 8, "ERect layout");
static_assert(sizeof(VstParameterProperties) == 152, "VstParameterProperties layout");
// With 8-byte pointers, alignment adds 4 bytes after magic and 4 after flags. The fields before
// future then end at 136, and its 56 bytes make 192; with 4-byte pointers it is 88 + 56 = 144.
static_assert(sizeof(AEffect) == (sizeof(void*) == 8 ? 192 : 144), "AEffect layout");
