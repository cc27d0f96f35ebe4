#pragma once

// Editor half of the preset system: the preset, bank and MIDI-settings images
// and files, the dialog paths and the settings store.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/settings_store.h"
#include "platform/vst/aeffguieditor.h"
#include "engine/relaxed.h"
#include "presets/panel/panel_surface.h"
#include "presets/panel/panel_table.h"
#include "presets/preset_images.h"
#include "presets/preset_system_interfaces.h"

class CPresetSystemEditor : public AEffGUIEditor,
                            public CControlListener,
                            public tyx::PresetSystemNotifications {
 public:
  static constexpr int kPresetImageSize = tyx::kPresetImageSize;
  static constexpr int kBankImageSize = tyx::kBankImageSize;
  static constexpr int kMidiImageSize = tyx::kMidiImageSize;
  static constexpr int kHeaderSize = tyx::kImageHeaderSize;
  static constexpr int kKindOffset = tyx::kImageKindOffset;
  static constexpr unsigned char kPresetKind = tyx::kPresetImageKind;
  static constexpr unsigned char kBankKind = tyx::kBankImageKind;
  static constexpr unsigned char kMidiKind = tyx::kMidiImageKind;
  static constexpr int kMaxPathChars = 256;
  static constexpr int kNameBytes = tyx::kPresetNameLength + 1;

  enum Memo { kMemoA, kMemoB };

  // Attaches itself to the effect half, which calls it from then on.
  CPresetSystemEditor(AudioEffect* effect, tyx::PresetSystemServices* presets);
  // Saves the dialog paths to the settings store.
  ~CPresetSystemEditor() override;
  CPresetSystemEditor(const CPresetSystemEditor&) = delete;
  CPresetSystemEditor& operator=(const CPresetSystemEditor&) = delete;

  // The window: the subclass builds its frame and views, then calls openPanel,
  // so the panel lies on top; close forgets the panel's controls first.
  void close() override;
  void idle() override;
  // Panel tags 71–89 only.
  void valueChanged(CControl* control) override;

  void learnEnded() override;
  void unlearnEnded() override;
  void presetNameChanged(const char* name) override;
  void loadStoredDefaults() override;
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

  // The panel's controls, handed over by the window code once they exist: the
  // list and name field are filled from the store, learn and unlearn end.
  void attachPanel(tyx::PanelSurface* surface);
  void detachPanel();
  // A panel control's report (tags 71–89; others are ignored).
  void panelValueChanged(int tag, float value);
  // What other threads stored reaches the buttons; the controller display
  // names the controller of the parameter under the pointer.
  void panelIdle();

  // Lets tests run the file operations without a window to own the dialogs.
  void setDialogOwnerForTesting(bool present) { dialogOwnerForTesting_ = present; }

 protected:
  // Adds the panel's controls to the frame along the bottom strip.
  bool openPanel();
  tyx::PresetSystemServices* presetSystem() { return presets_; }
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

  tyx::ImageByteOrder detectByteOrder(const unsigned char* image, unsigned char kind);
  void initialiseCurrentDirectory();
  bool dialogsAvailable();
  bool chooseFile(const FileKind& kind, bool save, bool reversed, std::string& path);
  bool takeChosenPath(const std::string& path, char* fileName);
  void loadFile(const FileKind& kind, bool reversed);
  void saveFile(const FileKind& kind);
  void storeImage(const char* valueName, const FileKind& kind);
  void loadImage(const char* valueName, const FileKind& kind);
  void showStoreInPanel();
  void stepPreset(float rockerValue);
  void choosePreset(int index);
  void learnButtonChanged();
  void unlearnButtonChanged();
  void showPostedPanelState();
  void showControllerUnderPointer();

  tyx::PresetSystemServices* presets_;
  char currentDirectory_[kMaxPathChars + 1] = {};
  char bankFileName_[kMaxPathChars + 1] = {};
  char presetFileName_[kMaxPathChars + 1] = {};
  char midiFileName_[kMaxPathChars + 1] = {};
  tyx::SettingsStore store_;
  bool dialogOwnerForTesting_ = false;
  class PanelControls;
  std::unique_ptr<PanelControls> panelControls_;
  tyx::PanelSurface* panel_ = nullptr;
  // Stored by the effect's notifications on any thread, shown at the next idle.
  std::atomic<bool> learnOffPending_{false};
  std::atomic<bool> unlearnOffPending_{false};
  std::atomic<bool> namePending_{false};
  tyx::Relaxed<char> pendingName_[kNameBytes];
};
