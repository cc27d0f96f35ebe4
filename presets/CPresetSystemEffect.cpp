/*
 * Keeps the presets, the state chunk and the MIDI controller assignment behind the effect's
 * parameters. Preset selection and incoming controllers both go through setParameter(), which
 * stores a value in the current preset unless a preset is being loaded. The assignment is held as
 * a 0..1 value per parameter, which is what gets saved, and as two lookup tables, one for each
 * direction. Operations on whole presets and on the chunk hold the store lock, and the panel is
 * told of changes when there is one. Allocations may fail and leave a null pointer, which is why
 * so many methods begin with a test.
 */
#include "presets/CPresetSystemEffect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/parameter_table.h"
#include "presets/byte_order.h"
#include "presets/factory_presets.h"
#include "presets/preset_images.h"

namespace {

using tyx::kNoController;
using tyx::kNone;
using tyx::kNumAssignmentSteps;
using tyx::kNumControllers;
using tyx::kNumPresets;
using tyx::kNumPresetValues;
using tyx::reverseBytes;
constexpr int kNameLength = tyx::kPresetNameLength;

// State chunk layout: a header of eight words, the records, the assignment values.
constexpr uint32_t kChunkFormat = 0x01000000u;
constexpr int kFormatOffset = 0;
constexpr int kIdOffset = 4;
constexpr int kCountOffset = 8;
constexpr int kCurrentPresetOffset = 12;
constexpr int kFirstReversedWordOffset = 8;  // count, current preset and four reserved words
// Eight header words of four bytes each.
constexpr int kRecordsOffset = 32;
constexpr int kRecordSize = sizeof(CPresetSystemEffect::PresetRecord);
constexpr int kValuesInRecord = offsetof(CPresetSystemEffect::PresetRecord, values);
constexpr int kAssignmentsOffset = kRecordsOffset + kNumPresets * kRecordSize;
constexpr int kWordSize = 4;
// These two checks pin the saved layout: 13208 less the 32 header bytes leaves 13176 for the
// records. A change in record size or preset count would shift the assignment values and make
// stored chunks unreadable, so it stops the build here.
static_assert(kAssignmentsOffset == 13208, "records end where the assignment values start");
static_assert(kAssignmentsOffset + kNumPresetValues * kWordSize == CPresetSystemEffect::kChunkSize,
              "the assignment values end the chunk");

constexpr int kMidiStatusMask = 0xF0;
constexpr int kControlChange = 0xB0;
constexpr int kMaxDataByte = 127;

constexpr char kReceiveMidi[] = "receiveVstMidiEvent";
constexpr char kSendMidi[] = "sendVstMidiEvent";

// Copied byte by byte, so the address needs no alignment; the word is in the machine's own byte
// order.
uint32_t readWord(const unsigned char* at) {
  uint32_t word;
  std::memcpy(&word, at, kWordSize);
  return word;
}

void writeWord(unsigned char* at, uint32_t word) {
  std::memcpy(at, &word, kWordSize);
}

void reverseWords(unsigned char* at, int count) {
  for (int i = 0; i < count; ++i, at += kWordSize) writeWord(at, reverseBytes(readWord(at)));
}

float readFloat(const unsigned char* at) {
  float value;
  std::memcpy(&value, at, kWordSize);
  return tyx::limitToUnit(value);  // a value from outside is within 0..1 like any other
}

void writeFloat(unsigned char* at, float value) {
  std::memcpy(at, &value, kWordSize);
}

bool isParameter(VstInt32 p) {
  return p >= 0 && p < kNumPresetValues;
}
bool isController(VstInt32 c) {
  return c >= 0 && c < kNumControllers;
}

}  // namespace

CPresetSystemEffect::CPresetSystemEffect(audioMasterCallback audioMaster, VstInt32 numPrograms,
                                         VstInt32 numParams)
    : AudioEffectX(audioMaster, numPrograms, numParams) {
  // Tells the host to save and restore through getChunk() and setChunk() rather than parameter by
  // parameter.
  programsAreChunks(true);
  // A failed allocation gives null instead of an exception; the effect then still exists, and
  // getChunk() and setChunk() refuse to work.
  chunk_ = new (std::nothrow) unsigned char[kChunkSize];
  curProgram = 0;
  store_ = new (std::nothrow) PresetRecord[kNumPresets];
  if (store_) buildFactoryPresets();
  controllerOfParameter_ = new (std::nothrow) tyx::Relaxed<int32_t>[kNumPresetValues];
  parameterOfController_ = new (std::nothrow) tyx::Relaxed<int32_t>[kNumControllers];
  if (hasControllerTables()) setDefaultControllerMap();
}

CPresetSystemEffect::~CPresetSystemEffect() {
  delete[] store_;
  delete[] controllerOfParameter_;
  delete[] parameterOfController_;
  delete[] chunk_;
}

// Preset store ----------------------------------------------------------------

float CPresetSystemEffect::presetValue(const PresetRecord& record, int index) {
  return tyx::presetValue(record, index);
}

void CPresetSystemEffect::setPresetValue(PresetRecord& record, int index, float value) {
  tyx::setPresetValue(record, index, value);
}

void CPresetSystemEffect::storePresetName(PresetRecord& record, const char* name) {
  // A longer name is cut at kNameLength and a shorter one padded with zeros. A name that fills the
  // field has no terminator in the record, so code that hands it out has to add one.
  const size_t length = strnlen(name, kNameLength);
  std::memset(record.name, 0, kNameLength);
  std::memcpy(record.name, name, length);
}

VstInt32 CPresetSystemEffect::getCurrentPreset() {
  return currentPreset_;
}

void CPresetSystemEffect::lockPresetStore() {
  // The lock is taken again while already held, for instance when setChunk() calls selectPreset();
  // the depth tells the outermost unlock from the inner ones.
  storeLock_.lock();
  ++storeLockDepth_;
}

void CPresetSystemEffect::unlockPresetStore() {
  // Depth and pending flag are read and changed while the lock is still held. updateDisplay()
  // calls the host, so it waits until the lock is released, and several requests made under one
  // lock end in a single update.
  const bool outermost = --storeLockDepth_ == 0;
  const bool update = outermost && displayUpdatePending_;
  if (update) displayUpdatePending_ = false;
  storeLock_.unlock();
  if (update) updateDisplay();
}

void CPresetSystemEffect::requestDisplayUpdate() {
  // The update itself runs at the outermost unlock, so callers hold the store lock when they ask.
  displayUpdatePending_ = true;
}

void CPresetSystemEffect::selectPreset(VstInt32 index) {
  if (!store_ || index < 0 || index >= kNumPresets) return;
  tyx::PresetStoreLock hold(this);
  // Without the flag, each setParameter() below would write its value back into the store as if
  // the user had edited it.
  loading_ = true;
  // The VST program number stays at 0; the preset in use is told by currentPreset_.
  curProgram = 0;
  currentPreset_ = index;
  // Through the effect's own setter: engine and editor follow, the store step
  // stays out because of the loading flag.
  for (int i = 0; i < kNumPresetValues; ++i) setParameter(i, presetValue(store_[index], i));
  requestDisplayUpdate();
  loading_ = false;
  // The pointer is read once into a local, so the test and the call use the same one even if
  // panel_ changes in between.
  if (tyx::PresetSystemNotifications* panel = panel_) panel->presetStoreChanged();
}

void CPresetSystemEffect::renameCurrentPreset(const char* name) {
  tyx::PresetStoreLock hold(this);
  curProgram = 0;
  // A null name leaves the record alone, but the display update is still requested.
  if (name && store_) storePresetName(store_[currentPreset_], name);
  requestDisplayUpdate();
}

void CPresetSystemEffect::buildFactoryPresets() {
  if (!store_) return;
  for (int i = 0; i < kNumPresets; ++i) {
    const tyx::FactoryPreset& row = tyx::kFactoryPresets[i];
    storePresetName(store_[i], row.name);
    for (int v = 0; v < kNumPresetValues; ++v)
      setPresetValue(store_[i], v, static_cast<float>(row.values[v]));
  }
}

void CPresetSystemEffect::setProgramName(char* name) {
  if (!store_ || !name) return;
  tyx::PresetStoreLock hold(this);
  PresetRecord& record = store_[currentPreset_];
  storePresetName(record, name);
  if (tyx::PresetSystemNotifications* panel = panel_) {
    // The panel gets the name as stored, already cut to length, in a copy with the terminator that
    // the record may lack.
    char stored[kNameLength + 1];
    std::memcpy(stored, record.name, kNameLength);
    stored[kNameLength] = 0;
    panel->presetNameChanged(stored);
  }
}

void CPresetSystemEffect::getProgramName(char* name) {
  if (!store_) {
    name[0] = 0;
    return;
  }
  tyx::PresetStoreLock hold(this);
  // Copies the full field and then terminates it, so the caller's buffer needs kNameLength + 1
  // bytes.
  std::memcpy(name, store_[currentPreset_].name, kNameLength);
  name[kNameLength] = 0;
}

bool CPresetSystemEffect::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
  // The category argument is ignored; an index outside the presets gives false and leaves text
  // untouched.
  if (!store_ || index < 0 || index >= kNumPresets) return false;
  tyx::PresetStoreLock hold(this);
  std::memcpy(text, store_[index].name, kNameLength);
  text[kNameLength] = 0;
  return true;
}

// The store step of the setter: runs last, and only while no preset is being applied.
void CPresetSystemEffect::setParameter(VstInt32 index, float value) {
  if (!hasPresetState()) return;
  if (isParameter(index)) {
    setPresetValue(store_[currentPreset_], index, value);
    // While learning, the parameter moved last is the target that the next suitable controller
    // message is bound to.
    if (learn_) learnTarget_ = index;
    // In unlearn mode the first parameter moved loses its controller and the mode ends. The saved
    // value is reset along with the tables, or the next chunk would bring the old controller back.
    if (unlearn_) {
      unassignParameter(index);
      assignment_[index] = encodeController(kNoController);
      endUnlearn();
    }
  } else if (index >= tyx::kControllerParamBase && index < tyx::kNumParams) {
    // Indices from kControllerParamBase on are the assignment values, one per preset parameter, so
    // subtracting the base gives the parameter concerned.
    applyAssignmentValue(index - tyx::kControllerParamBase, value);
  }
}

// State chunk -----------------------------------------------------------------

void CPresetSystemEffect::writeChunk() {
  // Cleared first, so the reserved header words, which nothing below writes, are zero.
  std::memset(chunk_, 0, kChunkSize);
  writeWord(chunk_ + kFormatOffset, kChunkFormat);
  writeWord(chunk_ + kIdOffset, static_cast<uint32_t>(getUniqueId()));
  writeWord(chunk_ + kCountOffset, kNumPresets);
  writeWord(chunk_ + kCurrentPresetOffset, static_cast<uint32_t>(currentPreset_.load()));
  // The records are laid out as in the images.
  for (int p = 0; p < kNumPresets; ++p)
    tyx::writeImageRecord(store_[p], chunk_ + kRecordsOffset + p * kRecordSize);
  for (int p = 0; p < kNumPresetValues; ++p)
    writeFloat(chunk_ + kAssignmentsOffset + p * kWordSize, assignment_[p]);
}

VstInt32 CPresetSystemEffect::getChunk(void** data, bool) {
  if (!chunk_ || !store_ || !data) return 0;
  tyx::PresetStoreLock hold(this);
  // The chunk is rebuilt on each call. The host receives a pointer to the effect's own buffer,
  // which the next getChunk() or setChunk() overwrites and the destructor frees.
  writeChunk();
  *data = chunk_;
  return kChunkSize;
}

// Turns a chunk written in either byte order into ours; false for a foreign ID.
bool CPresetSystemEffect::convertChunkByteOrder() {
  const uint32_t id = static_cast<uint32_t>(getUniqueId());
  const uint32_t written = readWord(chunk_ + kIdOffset);
  // The ID doubles as the byte-order mark: if ours has the bytes 01 02 03 04, a chunk with 04 03
  // 02 01 came from a machine of the other order. Neither match means another plug-in's data.
  if (written == id) return true;
  if (written != reverseBytes(id)) return false;
  // Names and the ID stay as they are; every other word changes order.
  reverseWords(chunk_ + kFormatOffset, 1);
  // From byte 8 to byte 32 there are (32 - 8) / 4 = 6 words; the ID at byte 4 is left out.
  reverseWords(chunk_ + kFirstReversedWordOffset,
               (kRecordsOffset - kFirstReversedWordOffset) / kWordSize);
  for (int p = 0; p < kNumPresets; ++p)
    reverseWords(chunk_ + kRecordsOffset + p * kRecordSize + kValuesInRecord, kNumPresetValues);
  reverseWords(chunk_ + kAssignmentsOffset, kNumPresetValues);
  return true;
}

void CPresetSystemEffect::restoreFromChunk() {
  // The words are in our order by now, so the records are read without reversal.
  for (int p = 0; p < kNumPresets; ++p)
    tyx::readImageRecord(chunk_ + kRecordsOffset + p * kRecordSize, store_[p], false);
  // The assignment takes the store step only: neither engine nor editor hear of it.
  for (int p = 0; p < kNumPresetValues; ++p)
    applyAssignmentValue(p, readFloat(chunk_ + kAssignmentsOffset + p * kWordSize));
}

VstInt32 CPresetSystemEffect::setChunk(void* data, VstInt32 byteSize, bool) {
  // The size must match exactly, as the offsets below are fixed and nothing else checks the
  // length.
  if (!chunk_ || !store_ || !data || byteSize != kChunkSize) return -1;
  tyx::PresetStoreLock hold(this);
  // The host may hand back the very buffer getChunk gave it.
  std::memmove(chunk_, data, kChunkSize);
  if (!convertChunkByteOrder()) return -1;
  // With a matching ID but another format word the call returns 0 and leaves presets and
  // assignment as they were.
  if (readWord(chunk_ + kFormatOffset) != kChunkFormat) return 0;
  if (readWord(chunk_ + kCountOffset) != static_cast<uint32_t>(kNumPresets)) return -1;
  const int32_t current = static_cast<int32_t>(readWord(chunk_ + kCurrentPresetOffset));
  restoreFromChunk();
  // Comes after the restore because selectPreset() reads the records and sends their values
  // through setParameter().
  if (current >= 0 && current < kNumPresets) selectPreset(current);
  if (tyx::PresetSystemNotifications* panel = panel_) panel->presetStoreChanged();
  return 0;
}

// MIDI controller assignment ----------------------------------------------------

float CPresetSystemEffect::encodeController(VstInt32 controller) {
  // The centre of the controller's step: controller 7 becomes 7.5 / kNumAssignmentSteps. Half a
  // step of room on either side lets decodeController() find 7 again despite float rounding.
  return (static_cast<float>(controller) + 0.5f) / static_cast<float>(kNumAssignmentSteps);
}

VstInt32 CPresetSystemEffect::decodeController(float value) {
  const int step = tyx::stepIndex(value, kNumAssignmentSteps);
  // One step of the range stands for having no controller and becomes kNone, the mark used in the
  // lookup tables.
  return step == kNoController ? kNone : step;
}

float CPresetSystemEffect::assignmentValue(VstInt32 parameter) const {
  return isParameter(parameter) ? assignment_[parameter].load() : 0.0f;
}

void CPresetSystemEffect::applyAssignmentValue(VstInt32 parameter, float value) {
  if (!hasControllerTables() || !isParameter(parameter)) return;
  // Kept exactly as given, not re-encoded from the step, so that reading it back or saving it
  // returns the same value.
  assignment_[parameter] = value;
  const VstInt32 controller = decodeController(value);
  controllerOfParameter_[parameter] = controller;
  // If two parameters name the same controller, the later call takes this entry.
  // restoreFromChunk() goes up through the parameters, so there the highest index gets it.
  if (controller != kNone) parameterOfController_[controller] = parameter;
}

void CPresetSystemEffect::setDefaultControllerMap() {
  if (!hasControllerTables()) return;
  // Cleared first, so a controller that no parameter has by default leads nowhere.
  for (int c = 0; c < kNumControllers; ++c) parameterOfController_[c] = kNone;
  for (int p = 0; p < kNumPresetValues; ++p)
    assignController(p, tyx::kParameterTable[p].defaultController);
  for (int p = 0; p < kNumPresetValues; ++p)
    assignment_[p] = encodeController(controllerOfParameter_[p]);
}

void CPresetSystemEffect::assignController(VstInt32 parameter, VstInt32 controller) {
  if (!hasControllerTables() || !isParameter(parameter) || !isController(controller)) return;
  // Sets the two lookup tables but not assignment_; the caller brings the saved value into line,
  // as setDefaultControllerMap() does in its last loop.
  controllerOfParameter_[parameter] = controller;
  parameterOfController_[controller] = parameter;
}

void CPresetSystemEffect::unassignParameter(VstInt32 parameter) {
  if (!hasControllerTables() || !isParameter(parameter)) return;
  // Read before anything is cleared, since it is the way to the opposite entry; a parameter
  // without a controller ends the call here.
  const VstInt32 controller = controllerOfParameter_[parameter];
  if (!isController(controller)) return;
  parameterOfController_[controller] = kNone;
  controllerOfParameter_[parameter] = kNone;
}

void CPresetSystemEffect::unassignController(VstInt32 controller) {
  if (!hasControllerTables() || !isController(controller)) return;
  const VstInt32 parameter = parameterOfController_[controller];
  if (!isParameter(parameter)) return;
  controllerOfParameter_[parameter] = kNone;
  parameterOfController_[controller] = kNone;
}

VstInt32 CPresetSystemEffect::getControllerOfParameter(VstInt32 parameter) {
  if (!hasControllerTables() || !isParameter(parameter)) return kNone;
  return controllerOfParameter_[parameter];
}

VstInt32 CPresetSystemEffect::getParameterOfController(VstInt32 controller) {
  if (!hasControllerTables() || !isController(controller)) return kNone;
  const VstInt32 parameter = parameterOfController_[controller];
  // An entry counts only while its parameter has a controller at all.
  if (!isParameter(parameter) || controllerOfParameter_[parameter] == kNone) return kNone;
  return parameter;
}

void CPresetSystemEffect::startLearn() {
  // Learning starts without a target, so a controller message is not bound until a parameter has
  // been moved or setLearnTarget() has named one.
  learnTarget_ = -1;
  learn_ = true;
}

void CPresetSystemEffect::endLearn() {
  learn_ = false;
  learnTarget_ = -1;
  if (tyx::PresetSystemNotifications* panel = panel_) panel->learnEnded();
}

void CPresetSystemEffect::setLearnTarget(VstInt32 parameter) {
  learnTarget_ = parameter;
}

void CPresetSystemEffect::startUnlearn() {
  unlearn_ = true;
}

void CPresetSystemEffect::endUnlearn() {
  unlearn_ = false;
  if (tyx::PresetSystemNotifications* panel = panel_) panel->unlearnEnded();
}

// The controller now belongs to the learn target alone.
void CPresetSystemEffect::learnFromMessage(VstInt32 controller) {
  const VstInt32 target = learnTarget_;
  // Releases the controller from each parameter that has it, in the table and in the saved value,
  // before the target takes it.
  for (int p = 0; p < kNumPresetValues; ++p) {
    if (controllerOfParameter_[p] != controller) continue;
    controllerOfParameter_[p] = kNone;
    assignment_[p] = encodeController(kNoController);
  }
  controllerOfParameter_[target] = controller;
  assignment_[target] = encodeController(controller);
  parameterOfController_[controller] = target;
  // Left to the end, since it clears learnTarget_ and tells the panel, which can then read the
  // finished assignment.
  endLearn();
}

VstInt32 CPresetSystemEffect::processEvents(VstEvents* events) {
  if (!hasControllerTables()) return 0;
  if (!events) return 1;
  // The host's list is longer than the declared two entries: walk it by pointer.
  VstEvent* const* list = events->events;
  for (VstInt32 i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = list[i];
    if (!event || event->type != kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    const int status = static_cast<unsigned char>(midi->midiData[0]);
    // The mask drops the channel: 0xB3 becomes 0xB0, so control changes count on all sixteen
    // channels.
    if ((status & kMidiStatusMask) != kControlChange) continue;
    const VstInt32 controller = static_cast<unsigned char>(midi->midiData[1]);
    if (!isController(controller)) continue;
    // Read as signed, so a byte of 0x80 or more is negative and is limited to 0 below.
    const int data = static_cast<signed char>(midi->midiData[2]);
    // Controllers from kFirstUnlearnableController on cannot be learned. After a successful learn
    // the lookup below already finds the new target, so the same message also sets its value.
    if (learn_ && isParameter(learnTarget_) && controller < kFirstUnlearnableController)
      learnFromMessage(controller);
    const VstInt32 parameter = parameterOfController_[controller];
    if (isParameter(parameter)) {
      const int level = std::min(std::max(data, 0), kMaxDataByte);
      // Scales 0..127 to 0..1: 127 gives 1.0 and 64 gives about 0.504. Going through
      // setParameter() also stores the value in the current preset.
      setParameter(parameter, static_cast<float>(level) / static_cast<float>(kMaxDataByte));
    }
  }
  return 1;
}

// Host answers ------------------------------------------------------------------

VstInt32 CPresetSystemEffect::canDo(char* text) {
  if (!text || std::strcmp(text, kReceiveMidi) != 0) return 0;
  char query[sizeof kSendMidi];  // the host call takes a writable text
  std::memcpy(query, kSendMidi, sizeof kSendMidi);
  // Claims to receive MIDI only when the host says it can send it; other questions are answered
  // with 0 above.
  return canHostDo(query) ? 1 : 0;
}

void CPresetSystemEffect::resume() {
  // Asks the host for events each time processing resumes.
  wantEvents(1);
}

VstInt32 CPresetSystemEffect::getUniqueId() {
  return cEffect.uniqueID;
}

void CPresetSystemEffect::loadEditorDefaults() {
  if (tyx::PresetSystemNotifications* panel = panel_) panel->loadStoredDefaults();
}
