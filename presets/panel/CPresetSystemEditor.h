#pragma once

// Editor half of the preset system: the preset panel along the bottom of the
// window, and through it the files and the settings store (presets/preset_files.h).

#include <memory>

#include "platform/os/mailbox.h"
#include "platform/vst/aeffguieditor.h"
#include "presets/panel/panel_surface.h"
#include "presets/panel/panel_table.h"
#include "presets/preset_files.h"
#include "presets/preset_system_interfaces.h"

class CPresetSystemEditor : public AEffGUIEditor,
                            public CControlListener,
                            public tyx::PresetSystemNotifications,
                            private tyx::PresetListView {
 public:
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
  void presetStoreChanged() override;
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
  void storeMemo(tyx::Memo memo);
  void recallMemo(tyx::Memo memo);
  void savePaths();
  void loadPaths();

  // The dialog paths: the folder of the last file chosen (with a trailing
  // separator) and the last file name of each kind.
  const char* currentDirectory() const { return files_.currentDirectory(); }
  const char* bankFileName() const { return files_.bankFileName(); }
  const char* presetFileName() const { return files_.presetFileName(); }
  const char* midiFileName() const { return files_.midiFileName(); }

  // The files, dialogs and store the panel works with.
  tyx::PresetFiles& presetFiles() { return files_; }

  // The panel's controls, handed over by the window code once they exist: the
  // list and name field are filled from the store, learn and unlearn end.
  void attachPanel(tyx::PanelSurface* surface);
  void detachPanel();
  // A panel control's report (tags 71–89; others are ignored).
  void panelValueChanged(int tag, float value);
  // What other threads posted reaches the buttons and the name field; the
  // controller display names the controller of the parameter under the pointer.
  void panelIdle();

 protected:
  // Adds the panel's controls to the frame along the bottom strip.
  bool openPanel();
  // Forgets the panel's controls (the window's views are built again); the
  // file dialogs go on.
  void closePanel();
  tyx::PresetSystemServices* presetSystem() { return presets_; }
  // Stores a new name for the current preset through the effect; the window's
  // name field and preset list follow once they exist.
  void renamePreset(const char* name) { files_.renamePreset(name); }

 private:
  // What the files show in the panel while it is attached.
  void showName(const char* name) override;
  void setEntryTitle(int index, const char* name) override;
  void showStore() override;
  void showMessage(const char* text) override;

  void stepPreset(float rockerValue);
  void choosePreset(int index);
  void learnButtonChanged();
  void unlearnButtonChanged();
  void showPostedPanelState();
  void showCurrentName();
  void showControllerUnderPointer();

  tyx::PresetSystemServices* presets_;
  tyx::PresetFiles files_;
  class PanelControls;
  std::unique_ptr<PanelControls> panelControls_;
  tyx::PanelSurface* panel_ = nullptr;
  // Posted by the effect's notifications on any thread, shown at the next idle.
  tyx::Mailbox<bool> learnEnded_;
  tyx::Mailbox<bool> unlearnEnded_;
  tyx::Mailbox<bool> nameChanged_;
  tyx::Mailbox<bool> storeChanged_;
  // A message in the controller display, for a few seconds.
  static constexpr uint32_t kMessageMs = 3000;
  bool messageShowing_ = false;
  uint32_t messageShownAt_ = 0;
};
