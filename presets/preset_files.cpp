/*
 * Moves presets, banks and MIDI settings between the running effect and binary images, and those
 * images to and from files and the settings store. A file transfer begins in startDialog, waits in
 * pending_ while idle polls the dialog, and is carried out by dialogEnded; the settings store is
 * reached directly, without a dialog. Both routes meet in readImage, which measures and applies an
 * image, and in writeImage, which fills one. The table in infoOf supplies what differs between the
 * three kinds. Work on the preset records is done under PresetStoreLock, and names and failure
 * messages reach the panel through view_.
 */
#include "presets/preset_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/regular_file.h"
#include "presets/preset_record.h"

namespace tyx {
namespace {

// These strings locate what earlier sessions stored; after changing one, the values saved under
// the old name are no longer found.
constexpr char kMakerKey[] = "Vantrel";
constexpr char kProductKey[] = "Tyx27";
constexpr char kDefaultBankValue[] = "DefaultBank";
constexpr char kDefaultPresetValue[] = "DefaultPreset";
constexpr char kDefaultMidiValue[] = "DefaultMidi";
// Indexed by the Memo value, so the order must follow that enum.
constexpr const char* kMemoValues[] = {"MemoA", "MemoB"};

// Guards the direct indexing of the preset store with the current preset's number.
bool presetIndexValid(VstInt32 index) {
  return index >= 0 && index < kNumPresets;
}

const char* savedFailureText(FileFailure failure) {
  switch (failure) {
    case FileFailure::kDiskFull:
      return PresetFiles::kSavedDiskFull;
    case FileFailure::kNoPermission:
      return PresetFiles::kSavedDenied;
    case FileFailure::kNotAFile:
      return PresetFiles::kSavedNotAFile;
    default:
      return PresetFiles::kSavedFailed;
  }
}

// Has no case of its own for kNotAFile, which falls to the general text here, unlike for saved
// files.
const char* storedFailureText(FileFailure failure) {
  switch (failure) {
    case FileFailure::kDiskFull:
      return PresetFiles::kStoredDiskFull;
    case FileFailure::kNoPermission:
      return PresetFiles::kStoredDenied;
    default:
      return PresetFiles::kStoredFailed;
  }
}

// The trailing parentheses zero the memory, so bytes that no writer or reader fills hold 0 rather
// than leftovers. The result is null when memory runs out, which callers must check.
std::unique_ptr<unsigned char[]> zeroedImage(size_t size) {
  return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size]());
}

// The destination needs room for kMaxPathChars + 1 bytes; longer text is cut, and the terminator
// is written in either case.
void copyPath(char* destination, const std::string& text) {
  const size_t length = std::min(text.size(), size_t{PresetFiles::kMaxPathChars});
  std::memcpy(destination, text.data(), length);
  destination[length] = 0;
}

// A name that fills the whole field has no terminator, so the length is bounded by the field.
std::string nameOf(const PresetRecord& record) {
  return std::string(record.name, strnlen(record.name, kPresetNameLength));
}

}  // namespace

// One row per kind of file. The two member pointers let the same dialog, file and store code call
// the right writer and remember the right file name.
struct PresetFiles::KindInfo {
  Kind kind;
  const char* loadTitle;
  const char* loadReversedTitle;
  const char* saveTitle;
  const char* description;
  const char* extension;
  size_t imageSize;
  size_t unitSize;  // of a record or a value after the header
  void (PresetFiles::*write)(unsigned char*);
  char (PresetFiles::*fileName)[kMaxPathChars + 1];
};

const PresetFiles::KindInfo& PresetFiles::infoOf(Kind kind) const {
  static const KindInfo kInfos[] = {
      {Kind::kPreset, "Load preset", "Load preset (endian-reversed)", "Save preset", "Tyx Preset",
       "tyx", kPresetImageSize, sizeof(PresetRecord), &PresetFiles::writePreset,
       &PresetFiles::presetFileName_},
      {Kind::kBank, "Load bank", "Load bank (endian-reversed)", "Save bank", "Tyx Bank", "tyb",
       kBankImageSize, sizeof(PresetRecord), &PresetFiles::writeBank, &PresetFiles::bankFileName_},
      {Kind::kMidi, "Load MIDI settings", "Load MIDI settings (endian-reversed)",
       "Save midi settings as", "Tyx MIDI Settings", "tym", kMidiImageSize, kImageValueSize,
       &PresetFiles::writeMidiSettings, &PresetFiles::midiFileName_},
  };
  // The row is picked by the enum's number, so the rows must stand in the order of the Kind
  // values.
  return kInfos[static_cast<int>(kind)];
}

PresetFiles::PresetFiles(PresetSystemServices* presets, PresetListView& view)
    : presets_(presets), view_(view), store_(kMakerKey, kProductKey), dialog_(makeFileDialog()) {
  initialiseCurrentDirectory();
}

void PresetFiles::initialiseCurrentDirectory() {
  // Later code joins folder and file name by plain concatenation, so a nonempty folder must end
  // with a separator.
  std::string folder = workingDirectory();
  if (!folder.empty() && folder.back() != pathSeparator()) folder += pathSeparator();
  // A cut folder would be another folder: start without one instead.
  if (folder.size() <= kMaxPathChars) copyPath(currentDirectory_, folder);
}

void PresetFiles::renamePreset(const char* name) {
  if (!presets_ || !name) return;
  // applyPreset calls this while it already holds the store, so the lock has to allow nesting on
  // one thread.
  PresetStoreLock hold(presets_);
  // One byte longer than the field and zeroed: strncpy adds no terminator to a name that fills
  // kPresetNameLength, and the last byte then supplies it. The panel and the store get the same
  // cut name.
  char cut[kPresetNameLength + 1] = {};
  std::strncpy(cut, name, kPresetNameLength);
  view_.showName(cut);
  view_.setEntryTitle(presets_->getCurrentPreset(), cut);
  presets_->renameCurrentPreset(cut);
}

// Images ----------------------------------------------------------------------

ImageByteOrder PresetFiles::detectByteOrder(const unsigned char* image, unsigned char kind) {
  // Uses presets_ unchecked; callers test it first.
  return detectImageByteOrder(image, kind, presets_->getUniqueId());
}

// No length arrives here, so the caller must pass a complete image. Data of uncertain length goes
// through readImage instead.
void PresetFiles::readPreset(const unsigned char* image, bool reversed) {
  if (image) applyPreset(image, reversed);
}

bool PresetFiles::applyPreset(const unsigned char* image, bool reversed) {
  if (!presets_) return false;
  PresetStoreLock hold(presets_);
  const VstInt32 current = presets_->getCurrentPreset();
  PresetRecord* store = presets_->presetStore();
  // The index and the byte order are both checked before the record is touched, so a refused image
  // leaves the preset as it was.
  if (!store || !presetIndexValid(current)) return false;
  const ImageByteOrder order = detectByteOrder(image, kPresetImageKind);
  if (order == ImageByteOrder::kRejected) return false;
  readImageRecord(recordInImage(image, 0), store[current], swapImageValues(order, reversed));
  // The name is already in the record, but going through renamePreset also updates the panel.
  // nameOf makes a terminated copy, which the record's own field may not be.
  renamePreset(nameOf(store[current]).c_str());
  // The record was overwritten in place, so the same index is selected again once the new values
  // are in the store.
  presets_->selectPreset(current);
  return true;
}

void PresetFiles::writePreset(unsigned char* image) {
  if (!presets_ || !image) return;
  PresetStoreLock hold(presets_);
  const VstInt32 current = presets_->getCurrentPreset();
  const PresetRecord* store = presets_->presetStore();
  // Returning here leaves the caller's buffer untouched.
  if (!store || !presetIndexValid(current)) return;
  writeImageHeader(image, presets_->getUniqueId(), kPresetImageKind);
  writeImageRecord(store[current], recordInImage(image, 0));
}

void PresetFiles::readBank(const unsigned char* image, bool reversed) {
  if (image) applyBank(image, kNumPresets, reversed);
}

// The presets past the records an image holds keep what they had.
bool PresetFiles::applyBank(const unsigned char* image, int records, bool reversed) {
  // records must not exceed kNumPresets, because the loop indexes the store without a check.
  // readImage passes a count capped by the size of a bank image.
  if (!presets_) return false;
  PresetStoreLock hold(presets_);
  PresetRecord* store = presets_->presetStore();
  if (!store) return false;
  // Preset 0 becomes current even when the image is then rejected.
  presets_->selectPreset(0);
  const ImageByteOrder order = detectByteOrder(image, kBankImageKind);
  if (order != ImageByteOrder::kRejected) {
    const bool swap = swapImageValues(order, reversed);
    for (int i = 0; i < records; ++i) readImageRecord(recordInImage(image, i), store[i], swap);
    // Selected a second time because the first selection came before the records were replaced.
    presets_->selectPreset(0);
  }
  // An open window's list and name field show the new names at once.
  view_.showStore();
  return order != ImageByteOrder::kRejected;
}

void PresetFiles::writeBank(unsigned char* image) {
  if (!presets_ || !image) return;
  PresetStoreLock hold(presets_);
  const PresetRecord* store = presets_->presetStore();
  if (!store) return;
  writeImageHeader(image, presets_->getUniqueId(), kBankImageKind);
  for (int i = 0; i < kNumPresets; ++i) writeImageRecord(store[i], recordInImage(image, i));
}

void PresetFiles::readMidiSettings(const unsigned char* image, bool reversed) {
  if (image) applyMidiSettings(image, kNumPresetValues, reversed);
}

bool PresetFiles::applyMidiSettings(const unsigned char* image, int values, bool reversed) {
  if (!presets_) return false;
  const ImageByteOrder order = detectByteOrder(image, kMidiImageKind);
  if (order == ImageByteOrder::kRejected) return false;
  const bool swap = swapImageValues(order, reversed);
  // Values go through setParameter one by one, not into the preset store, so no store lock is
  // taken. An image with 3 values sets kControllerParamBase to kControllerParamBase + 2, and the
  // later ones keep their setting.
  for (int i = 0; i < values; ++i)
    presets_->setParameter(kControllerParamBase + i, readImageValue(image, i, swap));
  return true;
}

void PresetFiles::writeMidiSettings(unsigned char* image) {
  if (!presets_ || !image) return;
  writeImageHeader(image, presets_->getUniqueId(), kMidiImageKind);
  for (int i = 0; i < kNumPresetValues; ++i)
    writeImageValue(image, i, presets_->getParameter(kControllerParamBase + i));
}

// Counts the complete records or values after the header; 0 means the image cannot be used. If a
// unit took 4 bytes, 12 bytes after the header would give 3 and 13 would give 0. A header alone
// also gives 0.
int PresetFiles::wholeUnitsIn(const KindInfo& kind, size_t length) const {
  // Comes before the subtraction, which is unsigned and would wrap around for a shorter length.
  if (length < kImageHeaderSize) return 0;
  // Capping at the image size first means that extra bytes at the end neither add units nor spoil
  // the division.
  const size_t held = std::min(length, kind.imageSize) - kImageHeaderSize;
  if (held % kind.unitSize != 0) return 0;
  return static_cast<int>(held / kind.unitSize);
}

PresetFiles::ImageResult PresetFiles::readImage(Kind kind, const unsigned char* image,
                                                size_t length, bool reversed) {
  const KindInfo& info = infoOf(kind);
  const int units = image ? wholeUnitsIn(info, length) : 0;
  // Stops before any apply method runs, so an empty or broken-off image does not even change the
  // current preset.
  if (units == 0) return ImageResult::kCutShort;
  bool applied = false;
  switch (kind) {
    case Kind::kPreset:
      applied = applyPreset(image, reversed);
      break;
    case Kind::kBank:
      applied = applyBank(image, units, reversed);
      break;
    case Kind::kMidi:
      applied = applyMidiSettings(image, units, reversed);
      break;
  }
  // kForeign covers every refusal by the apply methods, including a preset store that is not
  // there.
  return applied ? ImageResult::kApplied : ImageResult::kForeign;
}

void PresetFiles::writeImage(const KindInfo& kind, unsigned char* image) {
  (this->*kind.write)(image);
}

// Files -----------------------------------------------------------------------

void PresetFiles::setFileDialog(std::unique_ptr<FileDialog> dialog) {
  // The open dialog is cancelled and its request forgotten before the move below destroys it, so
  // its answer is never applied. A null replacement makes startDialog do nothing.
  if (dialog_ && pending_.kind) dialog_->cancel();
  pending_ = {};
  dialog_ = std::move(dialog);
}

void PresetFiles::allowDialogs(bool allowed) {
  dialogsAllowed_ = allowed;
  // Withdrawing permission also ends a dialog that is already open; its choice is dropped.
  if (allowed || !pending_.kind) return;
  if (dialog_) dialog_->cancel();
  pending_ = {};
}

void PresetFiles::loadFile(Kind kind, bool reversed) {
  startDialog(infoOf(kind), false, reversed);
}

void PresetFiles::saveFile(Kind kind) {
  startDialog(infoOf(kind), true, false);
}

// One dialog at a time: a second click while one is open does nothing.
void PresetFiles::startDialog(const KindInfo& kind, bool save, bool reversed) {
  if (!presets_ || !dialogsAllowed_ || !dialog_ || pending_.kind) return;
  FileChooserRequest request;
  request.style = save ? FileChooserRequest::Style::kSave : FileChooserRequest::Style::kOpen;
  // reversed matters for loading only; saveFile passes false.
  request.title = save ? kind.saveTitle : reversed ? kind.loadReversedTitle : kind.loadTitle;
  request.initialDirectory = currentDirectory_;
  request.fileTypeDescription = kind.description;
  request.extension = kind.extension;
  if (save) request.defaultFileName = this->*kind.fileName;
  if (!dialog_->start(request)) return;
  // Recorded only once the dialog has started, and before idle, which returns at once without a
  // pending kind. The stored pointer stays valid because the rows are static.
  pending_ = {&kind, save, reversed, request};
  idle();  // a modal dialog has ended already
}

void PresetFiles::idle() {
  if (!pending_.kind || !dialog_) return;
  std::vector<std::string> chosen;
  const DialogProgress progress = dialog_->poll(chosen);
  // Any other progress means the dialog is over, whether or not something was chosen; dialogEnded
  // sorts that out by the number of paths.
  if (progress == DialogProgress::kOpen) return;
  addDefaultExtension(pending_.request, chosen);
  dialogEnded(chosen);
}

void PresetFiles::dialogEnded(const std::vector<std::string>& chosen) {
  // The request is copied and cleared before the file work, so that an idle call arriving during
  // it does not handle the same dialog twice.
  const PendingDialog ended = pending_;
  pending_ = {};
  // A cancelled dialog leaves no path and ends here, as does a choice of several files.
  if (chosen.size() != 1 || !takeChosenPath(chosen.front(), this->*ended.kind->fileName)) return;
  // Joining the two stored halves gives back the chosen path. They stay remembered even if the
  // transfer then fails.
  const std::string path = std::string(currentDirectory_) + this->*ended.kind->fileName;
  if (ended.save)
    writeFile(*ended.kind, path);
  else
    readFile(*ended.kind, path, ended.reversed);
}

// Splits at the last separator: the folder, separator included, becomes the
// current directory and the rest the file name of this kind. A path that does
// not fit, or has no folder at all, is refused and changes nothing.
bool PresetFiles::takeChosenPath(const std::string& path, char* fileName) {
  // On a system with slashes, "/a/b/x.tyx" splits into "/a/b/" and "x.tyx".
  const size_t separator = path.rfind(pathSeparator());
  if (separator == std::string::npos) return false;
  const std::string folder = path.substr(0, separator + 1);
  const std::string name = path.substr(separator + 1);
  // Both lengths are checked before either copy, so copyPath cuts nothing here and the folder and
  // name change together.
  if (folder.size() > kMaxPathChars || name.size() > kMaxPathChars) return false;
  copyPath(currentDirectory_, folder);
  copyPath(fileName, name);
  return true;
}

// Only a regular file is read, without waiting (a pipe chosen by mistake never
// holds the window), and no more of it than an image; bytes past it are not read.
void PresetFiles::readFile(const KindInfo& kind, const std::string& path, bool reversed) {
  std::vector<unsigned char> bytes;
  const FileReadResult result =
      readRegularFile(path, kind.imageSize, bytes, LongerFile::kStartRead);
  if (result == FileReadResult::kNotRegular) {
    view_.showMessage(kLoadedNotAFile);
    return;
  }
  if (result != FileReadResult::kRead) {
    view_.showMessage(kLoadedUnreadable);
    return;
  }
  // Taken before the padding: readImage must judge the bytes the file really held, while the
  // buffer is always a full image long.
  const size_t length = bytes.size();
  bytes.resize(kind.imageSize, 0);  // what lies past the file is never applied
  switch (readImage(kind.kind, bytes.data(), length, reversed)) {
    case ImageResult::kApplied:
      break;
    case ImageResult::kCutShort:
      view_.showMessage(kLoadedCutShort);
      break;
    case ImageResult::kForeign:
      // The message is picked by the kind's number, so the array must follow the same order as the
      // rows in infoOf.
      view_.showMessage(kLoadedForeign[static_cast<int>(kind.kind)]);
      break;
  }
}

// The image goes to a temporary file that replaces the old one only when complete.
void PresetFiles::writeFile(const KindInfo& kind, const std::string& path) {
  std::unique_ptr<unsigned char[]> image = zeroedImage(kind.imageSize);
  if (!image) return;
  writeImage(kind, image.get());
  FileFailure failure = FileFailure::kNone;
  // failure is filled in by the call and selects the message; a successful save shows none.
  if (!writeFileAtomically(path, image.get(), kind.imageSize, FileAccess::kShared, &failure))
    view_.showMessage(savedFailureText(failure));
}

// Settings store --------------------------------------------------------------

bool PresetFiles::storeImage(const char* valueName, const KindInfo& kind) {
  std::unique_ptr<unsigned char[]> image = zeroedImage(kind.imageSize);
  if (!image) return false;
  writeImage(kind, image.get());
  FileFailure failure = FileFailure::kNone;
  if (store_.writeBinary(valueName, image.get(), kind.imageSize, &failure)) return true;
  // The callers here ignore the result, so this message is how a failed store becomes known.
  view_.showMessage(storedFailureText(failure));
  return false;
}

// A missing value, and one cut short, change nothing.
void PresetFiles::loadImage(const char* valueName, const KindInfo& kind) {
  std::unique_ptr<unsigned char[]> image = zeroedImage(kind.imageSize);
  if (!image) return;
  const size_t length = store_.readBinary(valueName, image.get(), kind.imageSize);
  // Stored images are read without the reversed option, and the result is dropped: unlike a file,
  // a missing or unusable value shows no message.
  readImage(kind.kind, image.get(), length, false);
}

void PresetFiles::storeDefaultBank() {
  storeImage(kDefaultBankValue, infoOf(Kind::kBank));
}
void PresetFiles::clearDefaultBank() {
  store_.remove(kDefaultBankValue);
}
void PresetFiles::loadDefaultBank() {
  loadImage(kDefaultBankValue, infoOf(Kind::kBank));
}
void PresetFiles::storeDefaultPreset() {
  storeImage(kDefaultPresetValue, infoOf(Kind::kPreset));
}
void PresetFiles::clearDefaultPreset() {
  store_.remove(kDefaultPresetValue);
}
void PresetFiles::loadDefaultPreset() {
  loadImage(kDefaultPresetValue, infoOf(Kind::kPreset));
}
void PresetFiles::storeDefaultMidi() {
  storeImage(kDefaultMidiValue, infoOf(Kind::kMidi));
}
void PresetFiles::loadDefaultMidi() {
  loadImage(kDefaultMidiValue, infoOf(Kind::kMidi));
}

void PresetFiles::storeMemo(Memo memo) {
  // The check keeps the index within the two memo names. A memo is an ordinary preset image of the
  // current preset.
  if (memo == kMemoA || memo == kMemoB) storeImage(kMemoValues[memo], infoOf(Kind::kPreset));
}

void PresetFiles::recallMemo(Memo memo) {
  // Recalling overwrites the current preset, name included.
  if (memo == kMemoA || memo == kMemoB) loadImage(kMemoValues[memo], infoOf(Kind::kPreset));
}

// The entries point into this object's own buffers, so loadPaths writes straight into the fields
// through them. Each buffer must have the size copyPath expects. Sharing the list keeps the value
// names the same for saving and loading.
std::array<PresetFiles::PathString, 4> PresetFiles::pathStrings() {
  return {{{"CurrDir", currentDirectory_},
           {"CurrBank", bankFileName_},
           {"CurrPreset", presetFileName_},
           {"CurrMidi", midiFileName_}}};
}

void PresetFiles::savePaths() {
  for (const PathString& path : pathStrings()) store_.writeText(path.valueName, path.text);
}

// A missing value gives an empty string, the working directory included.
void PresetFiles::loadPaths() {
  for (const PathString& path : pathStrings()) copyPath(path.text, store_.readText(path.valueName));
}

// The bank first, so that a stored default preset then replaces its preset 0.
void PresetFiles::loadStoredDefaults() {
  // Applying a bank selects preset 0, which is where the default preset then lands. With no stored
  // bank nothing is selected, and the default preset goes into whichever preset is current.
  loadDefaultBank();
  loadDefaultPreset();
  loadDefaultMidi();
  loadPaths();
}

}  // namespace tyx
