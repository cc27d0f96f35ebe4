#pragma once

// Editor half of the preset system: the preset, bank and MIDI-settings images
// and files, the dialog paths and the settings store.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/settings_store.h"
#include "platform/vst/aeffguieditor.h"

class CPresetSystemEffect;

class CPresetSystemEditor : public AEffGUIEditor {
 public:
  static constexpr int kPresetImageSize = 221;
  static constexpr int kBankImageSize = 13181;
  static constexpr int kMidiImageSize = 197;
  static constexpr int kHeaderSize = 5;
  static constexpr int kKindOffset = 4;
  static constexpr unsigned char kPresetKind = 0x21;
  static constexpr unsigned char kBankKind = 0x37;
  static constexpr unsigned char kMidiKind = 0x0B;
  static constexpr int kMaxPathChars = 256;

  enum Memo { kMemoA, kMemoB };

  explicit CPresetSystemEditor(AudioEffect* effect);
  // Saves the dialog paths to the settings store.
  ~CPresetSystemEditor() override;
  CPresetSystemEditor(const CPresetSystemEditor&) = delete;
  CPresetSystemEditor& operator=(const CPresetSystemEditor&) = delete;

  virtual void learnEnded();
  virtual void unlearnEnded();
  virtual void presetNameChanged(const char* name);
  virtual void loadStoredDefaults();
  virtual void readBank(const unsigned char* image, bool reversed);
  virtual void writeBank(unsigned char* image);
  virtual void readPreset(const unsigned char* image, bool reversed);
  virtual void writePreset(unsigned char* image);
  virtual void readMidiSettings(const unsigned char* image, bool reversed);
  virtual void writeMidiSettings(unsigned char* image);

  // Files, each through a dialog of the window; nothing happens without one.
  void loadPresetFile(bool reversed);
  void savePresetFile();
  void loadBankFile(bool reversed);
  void saveBankFile();
  void loadMidiSettingsFile(bool reversed);
  void saveMidiSettingsFile();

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

  // The dialog paths: the folder of the last file chosen (with a trailing
  // separator) and the last file name of each kind.
  const char* currentDirectory() const { return currentDirectory_; }
  const char* bankFileName() const { return bankFileName_; }
  const char* presetFileName() const { return presetFileName_; }
  const char* midiFileName() const { return midiFileName_; }

  // Lets tests run the file operations without a window to own the dialogs.
  void setDialogOwnerForTesting(bool present) { dialogOwnerForTesting_ = present; }

 protected:
  CPresetSystemEffect* presetEffect();
  // Stores a new name for the current preset through the effect; the window's
  // name field and preset list follow once they exist.
  void renamePreset(const char* name);
  // The window that owns the dialogs; none until the window exists.
  virtual bool hasDialogOwner() { return isOpen(); }

 private:
  struct FileKind;
  static const FileKind kPresetFile;
  static const FileKind kBankFile;
  static const FileKind kMidiFile;

  struct PathString {
    const char* valueName;
    char* text;
  };
  std::array<PathString, 4> pathStrings();

  enum class ByteOrder { kRejected, kNative, kReversed };
  ByteOrder detectByteOrder(const unsigned char* image, unsigned char kind);
  void initialiseCurrentDirectory();
  bool dialogsAvailable();
  bool chooseFile(const FileKind& kind, bool save, bool reversed, std::string& path);
  bool takeChosenPath(const std::string& path, char* fileName);
  void loadFile(const FileKind& kind, bool reversed);
  void saveFile(const FileKind& kind);
  void storeImage(const char* valueName, const FileKind& kind);
  void loadImage(const char* valueName, const FileKind& kind);

  char currentDirectory_[kMaxPathChars + 1] = {};
  char bankFileName_[kMaxPathChars + 1] = {};
  char presetFileName_[kMaxPathChars + 1] = {};
  char midiFileName_[kMaxPathChars + 1] = {};
  tyx::SettingsStore store_;
  bool dialogOwnerForTesting_ = false;
};
