#pragma once

// The preset system's files without any window: the preset, bank and
// MIDI-settings images with their readers and writers, the file dialogs and
// their paths, and the settings store. The panel uses it; tests drive it alone.

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/os/file_chooser.h"
#include "platform/os/settings_store.h"
#include "presets/preset_images.h"
#include "presets/preset_system_interfaces.h"

namespace tyx {

// What the files show in the panel: the name field and the preset list, while
// the window is open (an implementation does nothing while it is closed).
class PresetListView {
 public:
  virtual void showName(const char* name) = 0;
  virtual void setEntryTitle(int index, const char* name) = 0;
  // Every preset's name in the list, the current one chosen and in the name field.
  virtual void showStore() = 0;
  // A load or save that failed, said in a few words for a few seconds.
  virtual void showMessage(const char* text) = 0;

 protected:
  ~PresetListView() = default;
};

// The two comparison memories of the settings store.
enum Memo { kMemoA, kMemoB };

class PresetFiles {
 public:
  static constexpr int kMaxPathChars = 256;

  // What a user is told when a file or a stored value could not be written or
  // read (short enough for the panel's controller display).
  static constexpr const char* kSavedDiskFull = "not saved: disk full";
  static constexpr const char* kSavedDenied = "not saved: denied";
  static constexpr const char* kSavedNotAFile = "cannot save there";
  static constexpr const char* kSavedFailed = "not saved: failed";
  static constexpr const char* kStoredDiskFull = "not stored: disk full";
  static constexpr const char* kStoredDenied = "not stored: denied";
  static constexpr const char* kStoredFailed = "not stored: failed";
  static constexpr const char* kLoadedNotAFile = "not a file";
  static constexpr const char* kLoadedUnreadable = "cannot read file";
  static constexpr const char* kLoadedCutShort = "file cut short";
  static constexpr const char* kLoadedForeign[] = {"not a Tyx 27 preset", "not a Tyx 27 bank",
                                                   "no Tyx 27 MIDI file"};

  enum class Kind { kPreset, kBank, kMidi };

  PresetFiles(PresetSystemServices* presets, PresetListView& view);
  PresetFiles(const PresetFiles&) = delete;
  PresetFiles& operator=(const PresetFiles&) = delete;

  // Images in buffers the caller owns; a rejected image changes nothing (but
  // the bank reader makes preset 0 current first).
  // An image of length bytes, as a file or the store held it: one cut inside
  // its header or inside a record (or a value) is refused before anything is
  // applied; one that ends between records applies the records it holds.
  enum class ImageResult { kApplied, kCutShort, kForeign };
  ImageResult readImage(Kind kind, const unsigned char* image, size_t length, bool reversed);
  void readBank(const unsigned char* image, bool reversed);
  void writeBank(unsigned char* image);
  void readPreset(const unsigned char* image, bool reversed);
  void writePreset(unsigned char* image);
  void readMidiSettings(const unsigned char* image, bool reversed);
  void writeMidiSettings(unsigned char* image);

  // A new name for the current preset, shown in the panel and stored.
  void renamePreset(const char* name);

  // The dialogs: allowed while the window that owns them is open; a dialog
  // still open when they stop being allowed ends without a result.
  void setFileDialog(std::unique_ptr<FileDialog> dialog);
  void allowDialogs(bool allowed);
  // Starts the dialog; the file is read or written once the user has chosen,
  // at once for a dialog that ends inside its start, else at a later idle.
  void loadFile(Kind kind, bool reversed);
  void saveFile(Kind kind);
  // A dialog that ended meanwhile has its file read or written.
  void idle();

  // Settings store.
  void storeDefaultBank();
  void clearDefaultBank();
  void loadDefaultBank();
  void storeDefaultPreset();
  void clearDefaultPreset();
  void loadDefaultPreset();
  void storeDefaultMidi();
  void loadDefaultMidi();
  void storeMemo(Memo memo);
  void recallMemo(Memo memo);
  void savePaths();
  void loadPaths();
  // The bank, the preset, the MIDI settings and the paths, in this order.
  void loadStoredDefaults();

  // The folder of the last file chosen (with a trailing separator) and the
  // last file name of each kind.
  const char* currentDirectory() const { return currentDirectory_; }
  const char* bankFileName() const { return bankFileName_; }
  const char* presetFileName() const { return presetFileName_; }
  const char* midiFileName() const { return midiFileName_; }

 private:
  struct KindInfo;
  struct PendingDialog {
    const KindInfo* kind = nullptr;
    bool save = false;
    bool reversed = false;
    FileChooserRequest request;
  };
  struct PathString {
    const char* valueName;
    char* text;
  };

  const KindInfo& infoOf(Kind kind) const;
  std::array<PathString, 4> pathStrings();
  ImageByteOrder detectByteOrder(const unsigned char* image, unsigned char kind);
  void initialiseCurrentDirectory();
  void startDialog(const KindInfo& kind, bool save, bool reversed);
  void dialogEnded(const std::vector<std::string>& chosen);
  bool takeChosenPath(const std::string& path, char* fileName);
  void readFile(const KindInfo& kind, const std::string& path, bool reversed);
  void writeFile(const KindInfo& kind, const std::string& path);
  // The records (or values) a whole image of this length holds; 0 when it is cut.
  int wholeUnitsIn(const KindInfo& kind, size_t length) const;
  bool applyBank(const unsigned char* image, int records, bool reversed);
  bool applyPreset(const unsigned char* image, bool reversed);
  bool applyMidiSettings(const unsigned char* image, int values, bool reversed);
  void writeImage(const KindInfo& kind, unsigned char* image);
  bool storeImage(const char* valueName, const KindInfo& kind);
  void loadImage(const char* valueName, const KindInfo& kind);

  PresetSystemServices* presets_;
  PresetListView& view_;
  SettingsStore store_;
  std::unique_ptr<FileDialog> dialog_;
  bool dialogsAllowed_ = false;
  PendingDialog pending_;
  char currentDirectory_[kMaxPathChars + 1] = {};
  char bankFileName_[kMaxPathChars + 1] = {};
  char presetFileName_[kMaxPathChars + 1] = {};
  char midiFileName_[kMaxPathChars + 1] = {};
};

}  // namespace tyx
