/*
 * Connects the host to the sound engine and the editor, and holds its own copy of the engine
 * parameters, limited to 0..1, from which values and texts are answered. A parameter change is
 * limited, kept, passed to the engine and then reported to the editor. An audio block first
 * gathers tempo, position and connections from the host, then runs in the engine under the
 * processing lock. Suspending and resuming wait for the same lock for a limited time; loading
 * presets or chunks holds the preset store's lock instead.
 */
#include "effect/tyx.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "effect/screenshot_request.h"
#include "engine/mappings.h"
#include "engine/parameter_table.h"

using tyx::Engine;
using tyx::kNumEngineParams;
using tyx::kNumParams;

namespace {

constexpr char kEffectName[] = "Tyx 27";
constexpr char kVendorString[] = "Vantrel";
constexpr char kProductString[] = "Tyx 27 - Tyx 13's big brother";
constexpr char kControllerNamePrefix[] = "CC# ";
constexpr float kLinkTolerance = 0.001f;

// The limit itself still counts as equal, and the absolute difference makes the order of the
// arguments irrelevant.
bool near(float a, float b) {
  return std::fabs(a - b) <= kLinkTolerance;
}

}  // namespace

Tyx::Tyx(audioMasterCallback audioMaster, EditorMaker makeEditor)
    : CPresetSystemEffect(audioMaster, 1, kNumParams) {
  // Filled before anything can read a parameter, since getParameter answers from this array and
  // not from the engine.
  for (int i = 0; i < kNumEngineParams; ++i) kept_[i] = tyx::kParameterTable[i].constructionValue;
  // The preset store's lock is always taken before the processing lock.
  tyx::PresetStoreLock holdStore(this);
  lock_.create();
  // Held for the whole setup. suspend() below takes the lock again on this thread, so the lock has
  // to let its holder re-enter; otherwise suspend() would wait, give up and leave the engine
  // untouched.
  lock_.take(tyx::ProcessingLock::kNoTimeLimit);
  engine_ = std::make_unique<Engine>();
  engine_->setListener(this);
  hasEditor(false);
  setNumInputs(2);
  setNumOutputs(2);
  setUniqueID(kUniqueId);
  canProcessReplacing(true);
  setParameter(tyx::kRvbType, 0.0f);
  curProgram = 0;
  // The engine must exist by now, because a new editor may query it, and the preset is selected
  // only afterwards, so the notifications of that load reach the editor. Without a maker the
  // effect runs with no editor.
  if (makeEditor) makeEditor(*this, *this, *this);
  loadEditorDefaults();
  selectPreset(0);
  engine_->placeReadPositions();
  suspend();
  lock_.release();
}

Tyx::~Tyx() {
  // Waits without limit, so that a block still being processed finishes before the engine is
  // destroyed. The lock is released before it is closed.
  lock_.take(tyx::ProcessingLock::kNoTimeLimit);
  engine_.reset();
  lock_.release();
  lock_.close();
}

// Audio ---------------------------------------------------------------------

tyx::BlockHostInfo Tyx::askHostAtBlockEntry() {
  tyx::BlockHostInfo host;
  host.rightInputConnected = isInputConnected(1);
  host.rightOutputConnected = isOutputConnected(1);
  // Tempo and position are separate requests, and a null answer to one leaves the other usable.
  // The tempo is copied out at once because the struct belongs to the host, which may reuse it for
  // the next answer.
  if (const VstTimeInfo* time = getTimeInfo(kVstTempoValid)) {
    host.hasTempo = true;
    host.tempo = time->tempo;
  }
  if (const VstTimeInfo* time = getTimeInfo(kVstPpqPosValid)) {
    host.hasSongPosition = true;
    host.songPositionPpq = time->ppqPos;
  }
  return host;
}

void Tyx::passInputThrough(float** inputs, float** outputs, VstInt32 frames) {
  for (int ch = 0; ch < 2; ++ch) {
    // A channel processed in place already holds its input, and a missing buffer on either side is
    // left alone. memmove allows for buffers that partly overlap.
    if (outputs[ch] && inputs[ch] && outputs[ch] != inputs[ch])
      std::memmove(outputs[ch], inputs[ch], sizeof(float) * static_cast<size_t>(frames));
  }
}

void Tyx::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  if (sampleFrames <= 0 || !inputs || !outputs) return;
  tyx::ScopedProcessingLock hold(lock_, kProcessingWaitMs);
  if (!hold.taken()) {
    // Buffers may be changing hands: leave the audio as it came.
    passInputThrough(inputs, outputs, sampleFrames);
    return;
  }
  const tyx::BlockHostInfo host = askHostAtBlockEntry();
  float* rightOut = host.rightOutputConnected ? outputs[1] : nullptr;
  // With no right input connected, the left input feeds both sides. An unconnected right output is
  // passed as null.
  engine_->process(inputs[0], host.rightInputConnected ? inputs[1] : inputs[0], outputs[0],
                   rightOut, sampleFrames, host);
}

// If the lock is not free in time, nothing is suspended and the engine keeps its state.
void Tyx::suspend() {
  tyx::ScopedProcessingLock hold(lock_, kProcessingWaitMs);
  if (!hold.taken()) return;
  engine_->suspend();
}

// Without the lock nothing at all happens, not even the base class's part. The steps run from the
// host's current rate and tempo to the engine's settings, with the reset last so that it starts
// from the final settings.
void Tyx::resume() {
  tyx::ScopedProcessingLock hold(lock_, kProcessingWaitMs);
  if (!hold.taken()) return;
  CPresetSystemEffect::resume();
  if (const VstTimeInfo* time = getTimeInfo(kVstTempoValid))
    engine_->setHostTempoAtResume(time->tempo);
  updateSampleRate();
  updateBlockSize();
  const float fs = Engine::acceptedSampleRate(sampleRate);
  if (engine_->sampleRateDiffers(fs)) {
    engine_->changeSampleRate(fs);
    // Sends the kept reverb type through the normal path once more, so that the engine applies it
    // at the new sample rate. An unchanged rate skips this.
    setParameter(tyx::kRvbType, getParameter(tyx::kRvbType));
  }
  engine_->setMeterLength(Engine::acceptedMeterLength(getOutputLatency()));
  engine_->reset();
}

// Parameters ----------------------------------------------------------------

// Whatever a host, a file or a controller sends, what is kept, shown, stored
// and saved lies within 0..1.
void Tyx::setParameter(VstInt32 index, float value) {
  if (index < 0 || index >= kNumParams) return;
  value = tyx::limitToUnit(value);
  if (index < kNumEngineParams) {
    kept_[index] = value;
    // Setting one parameter can make the engine change others. Its answers are written after the
    // sent value, so they win where both concern the same index.
    for (const tyx::ParameterChanges::Change& c : applyToEngine(index, value))
      kept_[c.index] = c.value;
  }
  notifyEditorParameter(index, value);
  // While a load is running, the base class is not told of the values being set; the engine and
  // the editor are.
  if (!isLoading()) CPresetSystemEffect::setParameter(index, value);
}

tyx::ParameterChanges Tyx::applyToEngine(VstInt32 index, float value) {
  if (tyx::kParameterTable[index].drives != tyx::Drives::kReverbType)
    return engine_->setParameter(index, value);
  tyx::ScopedProcessingLock hold(lock_, kProcessingWaitMs);
  return engine_->setParameter(index, value);
}

// Indices above the engine's parameters are controller assignments: with 48 engine parameters,
// index 50 reads assignment 2. They give -1 while the store or the tables are absent, which no
// kept value can be; an index outside both ranges gives 0.
float Tyx::getParameter(VstInt32 index) {
  if (index >= 0 && index < kNumEngineParams) return kept_[index];
  if (index >= kNumEngineParams && index < kNumParams) {
    if (!presetStore() || !hasControllerTables()) return -1.0f;
    return assignmentValue(index - kNumEngineParams);
  }
  return 0.0f;
}

void Tyx::getParameterName(VstInt32 index, char* text) {
  if (index >= 0 && index < kNumEngineParams) {
    std::snprintf(text, tyx::kTextBufferSize, "%s", tyx::kParameterTable[index].name);
  } else if (index >= kNumEngineParams && index < kNumParams) {
    // Index 50 is named after engine parameter 2, with the prefix in front.
    std::snprintf(text, tyx::kTextBufferSize, "%s%s", kControllerNamePrefix,
                  tyx::kParameterTable[index - kNumEngineParams].name);
  }
}

void Tyx::getParameterLabel(VstInt32 index, char* label) {
  const bool own = index >= 0 && index < kNumEngineParams;
  std::snprintf(label, tyx::kTextBufferSize, "%s", own ? tyx::kParameterTable[index].label : "");
}

void Tyx::getParameterDisplay(VstInt32 index, char* text) {
  // Controller assignments and invalid indices have no display text, so they end up with an empty
  // string.
  text[0] = 0;
  if (index >= 0 && index < kNumEngineParams)
    tyx::parameterDisplay(index, kept_[index], displayContext(), text);
}

// False tells the host that there is nothing special to know about the parameter; the struct is
// then left untouched.
bool Tyx::getParameterProperties(VstInt32 index, VstParameterProperties* p) {
  if (index < 0 || index >= kNumEngineParams) return false;
  const tyx::Properties kind = tyx::kParameterTable[index].properties;
  if (kind == tyx::Properties::kNone) return false;
  // The cases below fill in only what they need; the remaining flags and fields must read as zero.
  std::memset(p, 0, sizeof(*p));
  const auto integerRange = [p](VstInt32 min, VstInt32 max) {
    p->minInteger = min;
    p->maxInteger = max;
    p->stepInteger = 1;
  };
  const auto floatSteps = [p](float step, float large) {
    p->flags = kVstParameterUsesFloatStep;
    p->stepFloat = p->smallStepFloat = step;
    p->largeStepFloat = large;
  };
  switch (kind) {
    case tyx::Properties::kSwitch:
      p->flags = kVstParameterIsSwitch | kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
      integerRange(0, 1);
      p->largeStepInteger = 1;
      break;
    case tyx::Properties::kFiveSteps:
      integerRange(1, 5);
      break;
    case tyx::Properties::kThreeSteps:
      integerRange(1, 3);
      break;
    case tyx::Properties::kThirteenSteps:
      integerRange(1, 14);
      break;
    case tyx::Properties::kEnvSpeed:
      floatSteps(1.0f / 900.0f, 1.0f / 90.0f);
      break;
    case tyx::Properties::kDelayTime:
      floatSteps(0.0001f, 0.1f);
      break;
    case tyx::Properties::kNone:
      return false;
  }
  return true;
}

// Programs ------------------------------------------------------------------

void Tyx::selectPreset(VstInt32 index) {
  tyx::PresetStoreLock hold(this);
  notifyEditorLinkOff();
  CPresetSystemEffect::selectPreset(index);
  engine_->tempoSync(tyx::kSyncAll);
  if (leftRightEqual()) notifyEditorLinkOn();
}

// The link is handled as in selectPreset, and the base class's result goes back to the host
// unchanged.
VstInt32 Tyx::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  tyx::PresetStoreLock hold(this);
  notifyEditorLinkOff();
  const VstInt32 result = CPresetSystemEffect::setChunk(data, byteSize, isPreset);
  if (leftRightEqual()) notifyEditorLinkOn();
  return result;
}

// Identity ------------------------------------------------------------------

bool Tyx::getEffectName(char* text) {
  // sizeof counts the terminating zero, so the copied text is complete.
  std::memcpy(text, kEffectName, sizeof kEffectName);
  return true;
}

bool Tyx::getVendorString(char* text) {
  std::memcpy(text, kVendorString, sizeof kVendorString);
  return true;
}

bool Tyx::getProductString(char* text) {
  std::memcpy(text, kProductString, sizeof kProductString);
  return true;
}

// Answers 1 only for a request that was carried out. The scale request needs both its index and
// its value to match; the picture request is told by its index and needs a struct in ptr.
VstIntPtr Tyx::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  if (!editor_) return 0;
  if (index == tyx::kHostScaleVendor && value == tyx::kHostScaleRequest) {
    editor_->setHostScaleFactor(opt);
    return 1;
  }
  if (index != tyx::kScreenshotRequest || !ptr) return 0;
  auto* request = static_cast<tyx::ScreenshotRequest*>(ptr);
  const int density = request->density > 0 ? request->density : 100;
  // Without a buffer this is a size query, which writes width and height into the request. A
  // caller asks this way first, allocates width × height × 4 bytes, and asks again with the
  // buffer.
  if (!request->rgba) {
    return editor_->windowSizeAt(density, request->width, request->height) ? 1 : 0;
  }
  return editor_->drawWithoutDisplay(request->rgba, request->width, request->height, density) ? 1
                                                                                              : 0;
}

// Tempo ---------------------------------------------------------------------

void Tyx::setTempoValue(float t) {
  engine_->setTempoValue(t);
}

float Tyx::getTempoValue() {
  return engine_->tempoValue();
}

// The engine calls this as its listener, set in the constructor, and the tempo goes straight on to
// the editor.
void Tyx::tempoChanged(float bpm) {
  notifyEditorTempo(bpm);
}

// Editor queries ------------------------------------------------------------

tyx::DisplayContext Tyx::displayContext() const {
  tyx::DisplayContext context;
  context.sampleRate = engine_->sampleRate();
  context.delayTimeMs[0] = engine_->delayTimeMs(0);
  context.delayTimeMs[1] = engine_->delayTimeMs(1);
  context.lfoRateHz = engine_->lfoRateHz();
  context.bpm = engine_->bpm();
  return context;
}

void Tyx::getDisplayValue(int tag, tyx::DisplayCellValues& cells) {
  float values[kNumEngineParams];
  for (int i = 0; i < kNumEngineParams; ++i) values[i] = kept_[i];
  tyx::displayValue(tag, values, displayContext(), cells);
}

void Tyx::getDisplayValue(int tag, int& value, int& decimalPosition, int& signedFlag,
                          int& colonPosition, int& numerator, int& denominator) {
  // Starts from the caller's numbers, because cells that the tag does not concern keep their
  // values and are copied back as they came.
  tyx::DisplayCellValues cells{value,         decimalPosition, signedFlag,
                               colonPosition, numerator,       denominator};
  getDisplayValue(tag, cells);
  value = cells.value;
  decimalPosition = cells.decimalPosition;
  signedFlag = cells.signedFlag;
  colonPosition = cells.colonPosition;
  numerator = cells.numerator;
  denominator = cells.denominator;
}

void Tyx::readMeters(float& left, float& right) {
  engine_->readMeters(left, right);
}

// Decides whether the editor may show the two delay sides as linked. Pans count as equal when they
// mirror each other: 0.3 and 0.7 add up to 1 and match, while 0.3 on both sides does not.
bool Tyx::leftRightEqual() {
  using namespace tyx;
  const auto value = [this](int index) { return getParameter(index); };
  return near(value(kDlyLFb), value(kDlyRFb)) &&
         near(value(kDlyLFbPan) + value(kDlyRFbPan), 1.0f) &&
         near(value(kDlyLFbInv), value(kDlyRFbInv)) &&
         near(value(kDlyLDlyInv), value(kDlyRDlyInv)) && near(value(kDlyLMode), value(kDlyRMode)) &&
         near(value(kDlyLNum), value(kDlyRNum)) && near(value(kDlyLDen), value(kDlyRDen)) &&
         near(value(kDlyLRange), value(kDlyRRange)) && near(value(kDlyLTime), value(kDlyRTime));
}

bool Tyx::syncOutOfRange(int part) {
  using namespace tyx;
  const float bpm = engine_->bpm();
  switch (part) {
    case kSyncLeftDelayPart:
    case kSyncRightDelayPart: {
      const int ch = part == kSyncLeftDelayPart ? 0 : 1;
      const float numerator = kDelayNumerators[engine_->delayNumeratorIndex(ch)];
      const float denominator = kDenominators[engine_->delayDenominatorIndex(ch)];
      // The synced delay time is the note's share of a whole note. At 120 bpm a whole note lasts
      // 2000 ms, so 3/4 gives 1500 ms, which is compared with the longest delay.
      return numerator * kWholeNoteMsAtOneBpm / (denominator * bpm) > kMaxDelayMs;
    }
    case kSyncLfoPart: {
      const float numerator = kLfoNumerators[engine_->lfoNumeratorIndex()];
      const float denominator = kDenominators[engine_->lfoDenominatorIndex()];
      // The rate is the inverse of the note's length: 1/4 at 120 bpm lasts 0.5 s and gives 2 Hz.
      // Unlike the delay, it is checked against a lower limit as well.
      const float rate = denominator * bpm / (numerator * kWholeNoteSecondsAtOneBpm);
      return rate > kMaxLfoRateHz || rate < kMinLfoRateHz;
    }
    default:
      return false;
  }
}

// Editor notifications ------------------------------------------------------

void Tyx::notifyEditorParameter(VstInt32 index, float value) {
  if (editor_) editor_->setParameter(index, value);
}
void Tyx::notifyEditorLinkOff() {
  if (editor_) editor_->linkOff();
}
void Tyx::notifyEditorLinkOn() {
  if (editor_) editor_->linkOn();
}
void Tyx::notifyEditorTempo(float bpm) {
  if (editor_) editor_->updateTempoControl(bpm);
}
