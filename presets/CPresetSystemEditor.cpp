/*
 * Moves presets, banks and MIDI settings between the effect and three kinds of byte image, and the
 * images to and from files and a settings store. An image is a header, with the effect's id and a
 * kind byte, followed by records or values in the writing machine's byte order. A FileKind table
 * for each kind gives its size, dialog texts and read and write methods, so files, stored defaults
 * and memos share the same code. Loading fills a zeroed buffer, and detectByteOrder then decides
 * whether to accept it and whether to swap. The last folder and file names are kept and saved on
 * destruction.
 */
#include "presets/CPresetSystemEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/file_chooser.h"
#include "presets/CPresetSystemEffect.h"
#include "presets/byte_order.h"

namespace {

using tyx::reverseBytes;

using PresetRecord = CPresetSystemEffect::PresetRecord;

constexpr int kNumPresets = CPresetSystemEffect::kNumPresets;
constexpr int kNumValues = CPresetSystemEffect::kNumPresetValues;
constexpr int kNameLength = CPresetSystemEffect::kNameLength;
// Images are cut into steps of this size, while readRecord and writeRecord find value i at
// kNameLength + i * 4, so the record must hold the name and then the values without padding.
constexpr int kRecordSize = sizeof(PresetRecord);
constexpr int kValueSize = 4;
// Value i of a MIDI-settings image belongs to parameter 48 + i: value 0 to 48, value 5 to 53.
constexpr int kFirstAssignmentParameter = 48;
constexpr int kHeaderSize = CPresetSystemEditor::kHeaderSize;

// These tie the sizes promised in the class to the layout used here, so that a changed preset or
// value count fails to compile instead of running past a buffer.
static_assert(CPresetSystemEditor::kPresetImageSize == kHeaderSize + kRecordSize, "preset image");
static_assert(CPresetSystemEditor::kBankImageSize == kHeaderSize + kNumPresets * kRecordSize,
              "bank image");
static_assert(CPresetSystemEditor::kMidiImageSize == kHeaderSize + kNumValues * kValueSize,
              "MIDI-settings image");
static_assert(sizeof(float) == kValueSize, "values are 32-bit floats");

// The store finds settings again by these names; changing one leaves what users have already
// stored unread.
constexpr char kMakerKey[] = "Vantrel";
constexpr char kProductKey[] = "Tyx27";
constexpr char kDefaultBankValue[] = "DefaultBank";
constexpr char kDefaultPresetValue[] = "DefaultPreset";
constexpr char kDefaultMidiValue[] = "DefaultMidi";
// Indexed by the Memo value, so the enumerators must be 0 and 1 and keep this order.
constexpr const char* kMemoValues[] = {"MemoA", "MemoB"};

// Copies instead of casting the pointer, as image bytes have no promised alignment for a 32-bit
// word.
uint32_t loadWord(const unsigned char* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void storeWord(unsigned char* bytes, uint32_t word) {
  std::memcpy(bytes, &word, sizeof word);
}

// The swap is done on the integer, before the bits become a float, because a reversed pattern may
// be a NaN that a float copy could alter. For 1.0 stored as 3F 80 00 00, a little-endian machine
// loads the word 0000803F; reversed it is 3F800000, which is 1.0 again.
float loadValue(const unsigned char* bytes, bool swap) {
  uint32_t word = loadWord(bytes);
  if (swap) word = reverseBytes(word);
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

void storeValue(unsigned char* bytes, float value) {
  std::memcpy(bytes, &value, sizeof value);
}

// The id is stored in the machine's own order, which later tells a reader the order of the values.
// Any other header bytes are left as they are, which is zero in a buffer from zeroedImage.
void writeHeader(unsigned char* image, VstInt32 uniqueId, unsigned char kind) {
  storeWord(image, static_cast<uint32_t>(uniqueId));
  image[CPresetSystemEditor::kKindOffset] = kind;
}

// Names are bytes and never change with the byte order; only the values do. The
// values go through the effect's accessors: automation may write the current
// record from the audio thread meanwhile.
void readRecord(const unsigned char* bytes, PresetRecord& record, bool swap) {
  // The name fills a fixed field and need not end in a zero, so code using record.name must limit
  // itself to kNameLength bytes.
  std::memcpy(record.name, bytes, kNameLength);
  for (int i = 0; i < kNumValues; ++i)
    CPresetSystemEffect::setPresetValue(record, i,
                                        loadValue(bytes + kNameLength + i * kValueSize, swap));
}

void writeRecord(const PresetRecord& record, unsigned char* bytes) {
  std::memcpy(bytes, record.name, kNameLength);
  for (int i = 0; i < kNumValues; ++i)
    storeValue(bytes + kNameLength + i * kValueSize, CPresetSystemEffect::presetValue(record, i));
}

// The index is not checked: callers pass 0 for a preset image and 0 to kNumPresets - 1 for a bank.
// Record 2 starts two record sizes past the header.
const unsigned char* recordInImage(const unsigned char* image, int index) {
  return image + kHeaderSize + index * kRecordSize;
}

unsigned char* recordInImage(unsigned char* image, int index) {
  return image + kHeaderSize + index * kRecordSize;
}

// The option swaps once more: it fixes images whose values were written in the
// other byte order from their identity.
bool swapValues(bool imageReversed, bool option) {
  // Two swaps cancel: a reversed image read with the option is taken as it stands, while a native
  // one with the option is swapped.
  return imageReversed != option;
}

// Tested before the current preset number is used as an index into the store.
bool presetIndexValid(VstInt32 index) {
  return index >= 0 && index < kNumPresets;
}

// A file that cannot be opened leaves the buffer zero; bytes past the image are not read.
void readFilePrefix(const std::string& path, unsigned char* buffer, size_t size) {
  // Binary mode matters on Windows, where text mode would translate line ends and could stop at a
  // 1A byte inside an image.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return;
  (void)std::fread(buffer, 1, size, file);  // a short file leaves the rest zero
  std::fclose(file);
}

// The trailing () zeroes the bytes, which loading relies on after a short or missing source. The
// result is null when memory runs out, so callers test it.
std::unique_ptr<unsigned char[]> zeroedImage(size_t size) {
  return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size]());
}

// The destination needs kMaxPathChars + 1 bytes. Longer text is cut without notice, so callers
// that must not lose a part check the length first.
void copyPath(char* destination, const std::string& text) {
  const size_t length = std::min(text.size(), size_t{CPresetSystemEditor::kMaxPathChars});
  std::memcpy(destination, text.data(), length);
  destination[length] = 0;
}

}  // namespace

// Holds what differs between the kinds of image. The member pointers name methods and a buffer of
// the class, not of one editor, so loadFile and its relatives apply them to this with ->*.
struct CPresetSystemEditor::FileKind {
  const char* loadTitle;
  const char* loadReversedTitle;
  const char* saveTitle;
  const char* description;
  const char* extension;
  // The buffer is allocated with this many bytes, so the read and write methods must stay within
  // it.
  size_t imageSize;
  void (CPresetSystemEditor::*read)(const unsigned char*, bool);
  void (CPresetSystemEditor::*write)(unsigned char*);
  // The buffer for the last chosen name of this kind; takeChosenPath overwrites it.
  char (CPresetSystemEditor::*fileName)[kMaxPathChars + 1];
};

// Initialised by position, so the order must match the fields of FileKind. The three titles are
// alike in type, and the compiler would not notice two of them swapped.
const CPresetSystemEditor::FileKind CPresetSystemEditor::kPresetFile = {
    "Load preset",
    "Load preset (endian-reversed)",
    "Save preset",
    "Tyx Preset",
    "tyx",
    kPresetImageSize,
    &CPresetSystemEditor::readPreset,
    &CPresetSystemEditor::writePreset,
    &CPresetSystemEditor::presetFileName_};

const CPresetSystemEditor::FileKind CPresetSystemEditor::kBankFile = {
    "Load bank",
    "Load bank (endian-reversed)",
    "Save bank",
    "Tyx Bank",
    "tyb",
    kBankImageSize,
    &CPresetSystemEditor::readBank,
    &CPresetSystemEditor::writeBank,
    &CPresetSystemEditor::bankFileName_};

const CPresetSystemEditor::FileKind CPresetSystemEditor::kMidiFile = {
    "Load MIDI settings",
    "Load MIDI settings (endian-reversed)",
    "Save midi settings as",
    "Tyx MIDI Settings",
    "tym",
    kMidiImageSize,
    &CPresetSystemEditor::readMidiSettings,
    &CPresetSystemEditor::writeMidiSettings,
    &CPresetSystemEditor::midiFileName_};

// Sets up the folder but reads nothing from the store; that waits for loadStoredDefaults, which
// calls into the effect.
CPresetSystemEditor::CPresetSystemEditor(AudioEffect* effect)
    : AEffGUIEditor(effect), store_(kMakerKey, kProductKey) {
  initialiseCurrentDirectory();
}

// Runs from AudioEffect's destructor when the effect deletes its editor. The derived effect is
// already gone then, so this may use the editor's own buffers and store but not presetEffect().
CPresetSystemEditor::~CPresetSystemEditor() {
  savePaths();
}

void CPresetSystemEditor::initialiseCurrentDirectory() {
  std::string folder = tyx::workingDirectory();
  // The folder is kept with its separator because chooseFile joins it directly to the name. Where
  // the separator is /, the folder /tmp becomes /tmp/ and / stays as it is.
  if (!folder.empty() && folder.back() != tyx::pathSeparator()) folder += tyx::pathSeparator();
  // A cut folder would be another folder: start without one instead.
  if (folder.size() <= kMaxPathChars) copyPath(currentDirectory_, folder);
}

// The cast is unchecked: this editor must be made for a CPresetSystemEffect. A null effect stays
// null, which the read and write methods test.
CPresetSystemEffect* CPresetSystemEditor::presetEffect() {
  return static_cast<CPresetSystemEffect*>(effect);
}

// The panel's learn and unlearn buttons, name field and preset list exist only
// with the window; while it is closed there is nothing to show.
void CPresetSystemEditor::learnEnded() {}
void CPresetSystemEditor::unlearnEnded() {}
void CPresetSystemEditor::presetNameChanged(const char*) {}

void CPresetSystemEditor::renamePreset(const char* name) {
  CPresetSystemEffect* fx = presetEffect();
  if (!fx || !name) return;
  char cut[kNameLength + 1] = {};
  // strncpy adds no zero when the name has kNameLength characters or more; the extra zeroed byte
  // in cut ends it.
  std::strncpy(cut, name, kNameLength);
  fx->renameCurrentPreset(cut);
}

// Images ----------------------------------------------------------------------

CPresetSystemEditor::ByteOrder CPresetSystemEditor::detectByteOrder(const unsigned char* image,
                                                                    unsigned char kind) {
  // The first word tells the order: for an id of 0x41424344, a word of 0x44434241 means the other
  // byte order, and a word that matches neither form is rejected. The effect is used untested
  // here, so callers check it first.
  const uint32_t id = static_cast<uint32_t>(presetEffect()->getUniqueId());
  const uint32_t identity = loadWord(image);
  ByteOrder order = ByteOrder::kRejected;
  if (identity == reverseBytes(id))
    order = ByteOrder::kReversed;
  else if (identity == id)
    order = ByteOrder::kNative;
  // The kind is a single byte and reads the same in both orders. A mismatch overrules a matching
  // id, so a bank is not read as a preset.
  if (image[kKindOffset] != kind) order = ByteOrder::kRejected;
  return order;
}

// Replaces the current preset. The tests come before the first write, so a rejected image changes
// nothing. The record is written straight into the store; renaming and selecting the preset follow
// once it is complete.
void CPresetSystemEditor::readPreset(const unsigned char* image, bool reversed) {
  CPresetSystemEffect* fx = presetEffect();
  if (!fx || !image) return;
  const VstInt32 current = fx->getCurrentPreset();
  PresetRecord* store = fx->presetStore();
  if (!store || !presetIndexValid(current)) return;
  const ByteOrder order = detectByteOrder(image, kPresetKind);
  if (order == ByteOrder::kRejected) return;
  readRecord(recordInImage(image, 0), store[current],
             swapValues(order == ByteOrder::kReversed, reversed));
  // A full name field has no final zero, so the name is passed on as a copy with one added.
  char name[kNameLength + 1] = {};
  std::memcpy(name, store[current].name, kNameLength);
  renamePreset(name);
  fx->selectPreset(current);
}

// Copies the current preset's record as the store holds it, not through getParameter as
// writeMidiSettings does.
void CPresetSystemEditor::writePreset(unsigned char* image) {
  CPresetSystemEffect* fx = presetEffect();
  if (!fx || !image) return;
  const VstInt32 current = fx->getCurrentPreset();
  const PresetRecord* store = fx->presetStore();
  if (!store || !presetIndexValid(current)) return;
  writeHeader(image, fx->getUniqueId(), kPresetKind);
  writeRecord(store[current], recordInImage(image, 0));
}

void CPresetSystemEditor::readBank(const unsigned char* image, bool reversed) {
  CPresetSystemEffect* fx = presetEffect();
  if (!fx || !image) return;
  PresetRecord* store = fx->presetStore();
  if (!store) return;
  // Preset 0 becomes current even when the image is then rejected.
  fx->selectPreset(0);
  const ByteOrder order = detectByteOrder(image, kBankKind);
  if (order == ByteOrder::kRejected) return;
  // Decided once from the header and applied to each record, as an image has one byte order
  // throughout.
  const bool swap = swapValues(order == ByteOrder::kReversed, reversed);
  for (int i = 0; i < kNumPresets; ++i) readRecord(recordInImage(image, i), store[i], swap);
  // Selected again because the first call came before the records were replaced.
  fx->selectPreset(0);
}

void CPresetSystemEditor::writeBank(unsigned char* image) {
  CPresetSystemEffect* fx = presetEffect();
  if (!fx || !image) return;
  const PresetRecord* store = fx->presetStore();
  if (!store) return;
  writeHeader(image, fx->getUniqueId(), kBankKind);
  for (int i = 0; i < kNumPresets; ++i) writeRecord(store[i], recordInImage(image, i));
}

// The values go in through setParameter, not into the preset store, so no valid current preset is
// required. A rejected image sets no parameter.
void CPresetSystemEditor::readMidiSettings(const unsigned char* image, bool reversed) {
  CPresetSystemEffect* fx = presetEffect();
  if (!fx || !image) return;
  const ByteOrder order = detectByteOrder(image, kMidiKind);
  if (order == ByteOrder::kRejected) return;
  const bool swap = swapValues(order == ByteOrder::kReversed, reversed);
  for (int i = 0; i < kNumValues; ++i)
    fx->setParameter(kFirstAssignmentParameter + i,
                     loadValue(image + kHeaderSize + i * kValueSize, swap));
}

// The mirror of readMidiSettings: parameter 48 + i becomes value i, in the machine's own byte
// order.
void CPresetSystemEditor::writeMidiSettings(unsigned char* image) {
  CPresetSystemEffect* fx = presetEffect();
  if (!fx || !image) return;
  writeHeader(image, fx->getUniqueId(), kMidiKind);
  for (int i = 0; i < kNumValues; ++i)
    storeValue(image + kHeaderSize + i * kValueSize,
               fx->getParameter(kFirstAssignmentParameter + i));
}

// Files -----------------------------------------------------------------------

void CPresetSystemEditor::loadPresetFile(bool reversed) {
  loadFile(kPresetFile, reversed);
}
void CPresetSystemEditor::savePresetFile() {
  saveFile(kPresetFile);
}
void CPresetSystemEditor::loadBankFile(bool reversed) {
  loadFile(kBankFile, reversed);
}
void CPresetSystemEditor::saveBankFile() {
  saveFile(kBankFile);
}
void CPresetSystemEditor::loadMidiSettingsFile(bool reversed) {
  loadFile(kMidiFile, reversed);
}
void CPresetSystemEditor::saveMidiSettingsFile() {
  saveFile(kMidiFile);
}

// The dialogs need an effect and an owner; the testing member stands in for a real owner.
bool CPresetSystemEditor::dialogsAvailable() {
  return effect && (dialogOwnerForTesting_ || hasDialogOwner());
}

// Splits at the last separator: the folder, separator included, becomes the
// current directory and the rest the file name of this kind. A path that does
// not fit, or has no folder at all, is refused and changes nothing.
bool CPresetSystemEditor::takeChosenPath(const std::string& path, char* fileName) {
  // With / as the separator, /music/a.tyx splits into /music/ and a.tyx.
  const size_t separator = path.rfind(tyx::pathSeparator());
  if (separator == std::string::npos) return false;
  const std::string folder = path.substr(0, separator + 1);
  const std::string name = path.substr(separator + 1);
  // Both lengths are tested before either copy, so the folder and the name change together or not
  // at all.
  if (folder.size() > kMaxPathChars || name.size() > kMaxPathChars) return false;
  copyPath(currentDirectory_, folder);
  copyPath(fileName, name);
  return true;
}

// Asks for one path and remembers its parts; on false, path is left as it was. The reversed option
// only changes the title here, as the swapping is done by the reader.
bool CPresetSystemEditor::chooseFile(const FileKind& kind, bool save, bool reversed,
                                     std::string& path) {
  // Points into the editor's own buffer, so takeChosenPath also updates the name offered at the
  // next save.
  char* fileName = this->*kind.fileName;
  tyx::FileChooserRequest request;
  request.style =
      save ? tyx::FileChooserRequest::Style::kSave : tyx::FileChooserRequest::Style::kOpen;
  request.title = save ? kind.saveTitle : reversed ? kind.loadReversedTitle : kind.loadTitle;
  request.initialDirectory = currentDirectory_;
  request.fileTypeDescription = kind.description;
  request.extension = kind.extension;
  if (save) request.defaultFileName = fileName;
  const std::vector<std::string> chosen = tyx::runFileChooser(request);
  // A result with no path or with more than one counts as no choice, and nothing is remembered.
  if (chosen.size() != 1 || !takeChosenPath(chosen.front(), fileName)) return false;
  path = std::string(currentDirectory_) + fileName;
  return true;
}

// The folder and name are remembered as soon as the path is chosen, even when the image is then
// rejected.
void CPresetSystemEditor::loadFile(const FileKind& kind, bool reversed) {
  if (!dialogsAvailable()) return;
  std::string path;
  if (!chooseFile(kind, false, reversed, path)) return;
  std::unique_ptr<unsigned char[]> image = zeroedImage(kind.imageSize);
  if (!image) return;
  // A file that ends early still passes if its header is whole: a bank cut after its first record
  // loads preset 0 and gives the others an empty name and values of 0.0.
  readFilePrefix(path, image.get(), kind.imageSize);
  (this->*kind.read)(image.get(), reversed);
}

// The image goes to a temporary file that replaces the old one only when complete.
void CPresetSystemEditor::saveFile(const FileKind& kind) {
  if (!dialogsAvailable()) return;
  std::string path;
  if (!chooseFile(kind, true, false, path)) return;
  // Built after the dialog closes, so the image holds the effect's state at that moment and not
  // from when the dialog opened.
  std::unique_ptr<unsigned char[]> image = zeroedImage(kind.imageSize);
  if (!image) return;
  (this->*kind.write)(image.get());
  tyx::writeFileAtomically(path, image.get(), kind.imageSize);
}

// Settings store --------------------------------------------------------------

void CPresetSystemEditor::storeImage(const char* valueName, const FileKind& kind) {
  // The stored value has the same bytes as a file of this kind, header included, so loadImage can
  // use the same reader.
  std::unique_ptr<unsigned char[]> image = zeroedImage(kind.imageSize);
  if (!image) return;
  (this->*kind.write)(image.get());
  store_.writeBinary(valueName, image.get(), kind.imageSize);
}

// A missing value leaves the image zero, which its reader rejects.
void CPresetSystemEditor::loadImage(const char* valueName, const FileKind& kind) {
  std::unique_ptr<unsigned char[]> image = zeroedImage(kind.imageSize);
  if (!image) return;
  // The reader then runs with the option off, so the image's own header alone decides on a swap.
  store_.readBinary(valueName, image.get(), kind.imageSize);
  (this->*kind.read)(image.get(), false);
}

void CPresetSystemEditor::storeDefaultBank() {
  storeImage(kDefaultBankValue, kBankFile);
}
// Removes the stored value alone; the bank in the effect stays.
void CPresetSystemEditor::clearDefaultBank() {
  store_.remove(kDefaultBankValue);
}
void CPresetSystemEditor::loadDefaultBank() {
  loadImage(kDefaultBankValue, kBankFile);
}
void CPresetSystemEditor::storeDefaultPreset() {
  storeImage(kDefaultPresetValue, kPresetFile);
}
void CPresetSystemEditor::clearDefaultPreset() {
  store_.remove(kDefaultPresetValue);
}
void CPresetSystemEditor::loadDefaultPreset() {
  loadImage(kDefaultPresetValue, kPresetFile);
}
void CPresetSystemEditor::storeDefaultMidi() {
  storeImage(kDefaultMidiValue, kMidiFile);
}
void CPresetSystemEditor::loadDefaultMidi() {
  loadImage(kDefaultMidiValue, kMidiFile);
}

// A memo is an image of the current preset. Other values of memo are ignored, which also keeps the
// index inside kMemoValues.
void CPresetSystemEditor::storeMemo(Memo memo) {
  if (memo == kMemoA || memo == kMemoB) storeImage(kMemoValues[memo], kPresetFile);
}

// Overwrites whichever preset is current now, which need not be the one the memo was taken from.
void CPresetSystemEditor::recallMemo(Memo memo) {
  if (memo == kMemoA || memo == kMemoB) loadImage(kMemoValues[memo], kPresetFile);
}

// Pairs each value name with its buffer in one place, so that saving and loading agree. The
// pointers lead into this editor and must not outlive it.
std::array<CPresetSystemEditor::PathString, 4> CPresetSystemEditor::pathStrings() {
  return {{{"CurrDir", currentDirectory_},
           {"CurrBank", bankFileName_},
           {"CurrPreset", presetFileName_},
           {"CurrMidi", midiFileName_}}};
}

void CPresetSystemEditor::savePaths() {
  for (const PathString& path : pathStrings()) store_.writeText(path.valueName, path.text);
}

// A missing value gives an empty string, the working directory included.
void CPresetSystemEditor::loadPaths() {
  // Stored text longer than kMaxPathChars is cut to fit its buffer.
  for (const PathString& path : pathStrings()) copyPath(path.text, store_.readText(path.valueName));
}

// The bank first, so that a stored default preset then replaces its preset 0.
void CPresetSystemEditor::loadStoredDefaults() {
  // readBank makes preset 0 current even when the image is rejected, and readPreset writes to the
  // current preset. In the reverse order a stored bank would overwrite the default preset.
  loadDefaultBank();
  loadDefaultPreset();
  loadDefaultMidi();
  // Replaces the folder that the constructor took from the working directory.
  loadPaths();
}
