/*
 * Ties the effect half's preset store to the panel in the window, to preset, bank and
 * MIDI-settings files, and to the settings store. File and settings traffic shares one path: a
 * FileKind supplies the image size and the reader or writer, and a zeroed buffer of that size
 * carries the data between them. Panel controls report by tag to panelValueChanged, which acts
 * through presets_ and updates the window through panel_, null while the window is closed.
 * Notifications that may come from other threads leave flags and a name behind, which the next
 * idle shows.
 */
#include "presets/panel/CPresetSystemEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/file_chooser.h"
#include "presets/CPresetSystemEffect.h"
#include "platform/gui/coptionmenu.h"
#include "platform/gui/ctextedit.h"
#include "presets/panel/panel_buttons.h"
#include "presets/preset_images.h"

namespace {

using tyx::PresetRecord;

constexpr int kNumPresets = tyx::kNumPresets;
constexpr int kNumValues = tyx::kNumPresetValues;
constexpr int kNameLength = tyx::kPresetNameLength;
// Parameter i keeps its controller assignment in parameter 48 + i, so the assignment of parameter
// 5 is read and set as parameter 53.
constexpr int kFirstAssignmentParameter = 48;

constexpr char kMakerKey[] = "Vantrel";
constexpr char kProductKey[] = "Tyx27";
constexpr char kDefaultBankValue[] = "DefaultBank";
constexpr char kDefaultPresetValue[] = "DefaultPreset";
constexpr char kDefaultMidiValue[] = "DefaultMidi";
// Indexed by the Memo enum, so the order must stay kMemoA = 0, kMemoB = 1.
constexpr const char* kMemoValues[] = {"MemoA", "MemoB"};

// A right click on a load button asks for the endian-reversed option; a double
// click with Ctrl on a label reports below this.
constexpr float kRightClickValue = 0.5f;
constexpr float kPlainDoubleClickValue = 0.75f;

// Entries of the controller display's names: 128 controllers, then "not
// assigned", then nothing.
constexpr int kControllerEntries = CPresetSystemEffect::kNumControllerNames;
constexpr int kNotAssignedEntry = CPresetSystemEffect::kNoController;
constexpr int kNoNameEntry = kControllerEntries - 1;

// Guards accesses to the store and to the list, since the current preset reported by the effect is
// used directly as an array index.
bool presetIndexValid(VstInt32 index) {
  return index >= 0 && index < kNumPresets;
}

// A file that cannot be opened leaves the buffer zero; bytes past the image are not read.
void readFilePrefix(const std::string& path, unsigned char* buffer, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return;
  (void)std::fread(buffer, 1, size, file);  // a short file leaves the rest zero
  std::fclose(file);
}

// The trailing parentheses zero the bytes, which the loaders rely on when a file is short or a
// settings value is missing. The nothrow form gives null when memory runs out, so callers test the
// result before use.
std::unique_ptr<unsigned char[]> zeroedImage(size_t size) {
  return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size]());
}

// The destination must hold kMaxPathChars + 1 bytes. Longer text is cut to 256 characters, and the
// terminator then goes to index 256, the last byte of the buffer.
void copyPath(char* destination, const std::string& text) {
  const size_t length = std::min(text.size(), size_t{CPresetSystemEditor::kMaxPathChars});
  std::memcpy(destination, text.data(), length);
  destination[length] = 0;
}

}  // namespace

// What differs between the three kinds of image, so that one set of dialog, file and settings
// functions serves them all. The read and write pointers name virtual methods, so a call through
// them still reaches an override in a subclass. The fileName pointer selects the member buffer
// that remembers the last file name of this kind.
struct CPresetSystemEditor::FileKind {
  const char* loadTitle;
  const char* loadReversedTitle;
  const char* saveTitle;
  const char* description;
  const char* extension;
  size_t imageSize;
  void (CPresetSystemEditor::*read)(const unsigned char*, bool);
  void (CPresetSystemEditor::*write)(unsigned char*);
  char (CPresetSystemEditor::*fileName)[kMaxPathChars + 1];
};

// Also serves the default preset and both memos, which use the size, reader and writer from here
// but none of the dialog texts.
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

CPresetSystemEditor::CPresetSystemEditor(AudioEffect* effect, tyx::PresetSystemServices* presets)
    : AEffGUIEditor(effect), presets_(presets), store_(kMakerKey, kProductKey) {
  // From this call on the effect half may send notifications to this object. They touch atomics
  // that are already initialised, since members are built before the constructor body runs.
  if (presets_) presets_->attachPresetPanel(this);
  initialiseCurrentDirectory();
}

CPresetSystemEditor::~CPresetSystemEditor() {
  // The path buffers and store_ are still alive here, because members are destroyed after the
  // destructor body.
  savePaths();
}

void CPresetSystemEditor::initialiseCurrentDirectory() {
  std::string folder = tyx::workingDirectory();
  // The folder must end in a separator because chooseFile builds the full path by plain
  // concatenation. The added separator counts towards the 256 characters allowed below.
  if (!folder.empty() && folder.back() != tyx::pathSeparator()) folder += tyx::pathSeparator();
  // A cut folder would be another folder: start without one instead.
  if (folder.size() <= kMaxPathChars) copyPath(currentDirectory_, folder);
}

// These may come on the thread that delivers MIDI or automation: they only
// store what the next idle shows. With the window closed there is nothing to show.
void CPresetSystemEditor::learnEnded() {
  // The release store pairs with the acquire exchange in showPostedPanelState, which clears the
  // flag and switches the button off.
  learnOffPending_.store(true, std::memory_order_release);
}

void CPresetSystemEditor::unlearnEnded() {
  unlearnOffPending_.store(true, std::memory_order_release);
}

void CPresetSystemEditor::presetNameChanged(const char* name) {
  if (!name) return;
  // The name needs no terminator if it fills all kNameLength characters; strnlen stops there.
  const size_t length = strnlen(name, kNameLength);
  // Writes the whole buffer, zeros after the name included, so nothing of a longer earlier name
  // remains behind a shorter one. The flag is raised after this loop; the other way round, idle
  // could take the flag and show old characters.
  for (size_t i = 0; i < kNameBytes; ++i) pendingName_[i] = i < length ? name[i] : '\0';
  namePending_.store(true, std::memory_order_release);
}

void CPresetSystemEditor::renamePreset(const char* name) {
  tyx::PresetSystemServices* fx = presets_;
  if (!fx || !name) return;
  // One byte longer than strncpy may fill and zeroed beforehand, so the cut name is terminated
  // even when it uses the full length.
  char cut[kNameLength + 1] = {};
  std::strncpy(cut, name, kNameLength);
  // With the window closed there is no field or list to update, but the effect still gets the name
  // below.
  if (panel_) {
    panel_->showName(cut);
    panel_->setEntryTitle(fx->getCurrentPreset(), cut);
  }
  fx->renameCurrentPreset(cut);
}

// Panel window ------------------------------------------------------------------

// The panel's controls in the window, as its operations reach them.
class CPresetSystemEditor::PanelControls final : public tyx::PanelSurface {
 public:
  explicit PanelControls(CFrame* frame) : frame_(frame) {}

  // Files the control under its tag for later lookup. With the panel's tags 71 to 89, tag 73 takes
  // slot 2; a tag outside the range is dropped. The pointers are borrowed, as the views belong to
  // the frame.
  void add(int tag, CControl* control) {
    if (tag >= tyx::kFirstPanelTag && tag <= tyx::kLastPanelTag)
      byTag_[tag - tyx::kFirstPanelTag] = control;
  }
  CControl* of(int tag) const {
    return tag >= tyx::kFirstPanelTag && tag <= tyx::kLastPanelTag
               ? byTag_[tag - tyx::kFirstPanelTag]
               : nullptr;
  }

  void setNameField(CTextEdit* field) { nameField_ = field; }
  void setPresetList(COptionMenu* list) { list_ = list; }

  std::string nameFieldText() override { return nameField_ ? nameField_->getText() : ""; }
  void showName(const char* name) override {
    if (nameField_) nameField_->setText(name ? name : "");
  }
  void setPresetEntries(const char* const* names, int count) override {
    if (!list_) return;
    // Emptied first, so that filling the list again after a bank load replaces the titles instead
    // of appending to them.
    list_->removeAllEntry();
    for (int i = 0; i < count; ++i) list_->addEntry(names[i]);
  }
  void setEntryTitle(int index, const char* name) override {
    if (list_) list_->setEntry(index, name);
  }
  std::string entryTitle(int index) override {
    const char* title = list_ ? list_->getEntry(index) : nullptr;
    return title ? title : "";
  }
  void setCurrentEntry(int index) override {
    if (list_) list_->setCurrent(index);
  }
  float controlValue(int tag) override { return of(tag) ? of(tag)->getValue() : 0.0f; }
  // A control whose value differs from the one it last drew draws again.
  void showValue(int tag, float value) override {
    if (CControl* control = of(tag)) control->setValue(value);
  }
  // Two kinds of "nothing" come out of here: false when the pointer lies at a negative coordinate,
  // and true with tag -1 when it is over a spot without a control. The caller has to check both
  // the result and the tag.
  bool tagUnderPointer(int& tag) override {
    CPoint where;
    frame_->getCurrentMouseLocation(where);
    if (where.x < 0 || where.y < 0) return false;
    // The cast gives null both for no view at all and for a view that is not a control.
    const auto* control = dynamic_cast<const CControl*>(frame_->getViewAt(where));
    tag = control ? control->getTag() : -1;
    return true;
  }

 private:
  CFrame* frame_;
  CControl* byTag_[tyx::kLastPanelTag - tyx::kFirstPanelTag + 1] = {};
  CTextEdit* nameField_ = nullptr;
  COptionMenu* list_ = nullptr;
};

namespace {

CColor colourOf(const tyx::PanelColour& c) {
  return CColor{c.red, c.green, c.blue, c.alpha};
}

// The field's text and frame in the panel's colours, over its own colour.
CTextEdit* makeNameField(const tyx::PanelRow& row, CControlListener* listener, CBitmap* bitmap) {
  const CRect rect(row.left, row.top, row.right, row.bottom);
  auto* field = new CTextEdit(rect, listener, row.tag, "", bitmap);
  field->setBackOffset(CPoint(row.left, row.top));
  field->setBackColor(colourOf(tyx::kNameFieldBackground));
  field->setFontColor(colourOf(tyx::kPanelFontColour));
  field->setFrameColor(colourOf(tyx::kPanelFontColour));
  field->setFont(CFontDesc{"Arial", tyx::kPanelFontSize});
  field->setHoriAlign(kCenterText);
  return field;
}

// The menu symbol is the background's; the menu draws nothing of its own.
COptionMenu* makePresetList(const tyx::PanelRow& row, CControlListener* listener, CBitmap* bitmap) {
  const CRect rect(row.left, row.top, row.right, row.bottom);
  auto* list = new COptionMenu(rect, listener, row.tag, bitmap,
                               kPopupStyle | kCheckStyle | kNoTextStyle | kNoDrawStyle);
  list->setBackOffset(CPoint(row.left, row.top));
  list->setNbItemsPerColumn(tyx::kPresetListEntriesPerColumn);
  return list;
}

}  // namespace

bool CPresetSystemEditor::openPanel() {
  // Needs the frame built by the subclass and an effect half; without either, nothing is created
  // and panel_ stays as it was.
  if (!frame || !presets_) return false;
  // Created before the loop because the name field and the list register themselves here while the
  // rows are being built.
  panelControls_ = std::make_unique<PanelControls>(frame);
  for (const tyx::PanelRow& row : tyx::kPanelTable) {
    CBitmap* bitmap = new CBitmap(row.bitmap);
    const CRect rect(row.left, row.top, row.right, row.bottom);
    // The bitmap stacks the control's states vertically, so one state is the full height divided
    // by the image count: 40 pixels with 2 images give 20. The table must not hold a row with zero
    // images.
    const CCoord imageHeight = bitmap->getHeight() / row.images;
    const CPoint noOffset(0, 0);
    CControl* control = nullptr;
    switch (row.kind) {
      case tyx::PanelKind::kRocker:
        control = new CPSRockerSwitch(rect, this, row.tag, imageHeight, bitmap, noOffset);
        break;
      case tyx::PanelKind::kSaveLoadButton:
        control = new CSaveLoadButton(rect, this, row.tag, imageHeight, bitmap, noOffset);
        break;
      // Both kinds share one class; the last constructor argument turns on the double-click
      // behaviour for the second.
      case tyx::PanelKind::kKickButton:
      case tyx::PanelKind::kDoubleClickButton:
        control = new CPSKickButton(rect, this, row.tag, imageHeight, bitmap, noOffset,
                                    row.kind == tyx::PanelKind::kDoubleClickButton);
        break;
      case tyx::PanelKind::kOnOffButton:
        control = new CPSOnOffButton(rect, this, row.tag, bitmap);
        break;
      case tyx::PanelKind::kControllerDisplay: {
        auto* display = new CParamDisplay(rect, bitmap);
        display->setTag(row.tag);
        display->setBackOffset(CPoint(row.left, row.top));
        display->setFont(CFontDesc{"Arial", tyx::kPanelFontSize});
        display->setFontColor(colourOf(tyx::kPanelFontColour));
        display->setFrameColor(colourOf(tyx::kPanelFontColour));
        display->setHoriAlign(kCenterText);
        // The display holds a value from 0 to 1 and turns it into a controller name when it draws,
        // so showControllerUnderPointer just has to set a number.
        display->setValueToString([](float value) {
          char text[32] = {};
          CPresetSystemEffect::controllerName(value, text);
          return std::string(text);
        });
        control = display;
        break;
      }
      case tyx::PanelKind::kNameField: {
        CTextEdit* field = makeNameField(row, this, bitmap);
        panelControls_->setNameField(field);
        control = field;
        break;
      }
      case tyx::PanelKind::kPresetList: {
        COptionMenu* list = makePresetList(row, this, bitmap);
        panelControls_->setPresetList(list);
        control = list;
        break;
      }
    }
    if (control) {
      frame->addView(control);
      panelControls_->add(row.tag, control);
    }
    // Drops the reference held since creation; the control keeps its own, so the bitmap lives as
    // long as the control does.
    bitmap->forget();
  }
  // Comes after the loop, because attaching fills the list and the name field at once and both
  // must exist by then.
  attachPanel(panelControls_.get());
  return true;
}

void CPresetSystemEditor::close() {
  // Before the reset, since panel_ points into panelControls_ and would otherwise dangle;
  // panelIdle and panelValueChanged test panel_ for null to know that the window is gone.
  detachPanel();
  panelControls_.reset();
}

void CPresetSystemEditor::idle() {
  panelIdle();
}

void CPresetSystemEditor::valueChanged(CControl* control) {
  if (control) panelValueChanged(control->getTag(), control->getValue());
}

// Panel -------------------------------------------------------------------------

void CPresetSystemEditor::attachPanel(tyx::PanelSurface* surface) {
  // Whatever was posted while the window was closed is out of date: the names are read afresh from
  // the store below, and both modes are ended.
  learnOffPending_ = false;
  unlearnOffPending_ = false;
  namePending_ = false;
  // Must be set before showStoreInPanel, which does nothing while panel_ is null.
  panel_ = surface;
  showStoreInPanel();
  if (!presets_) return;
  // Both modes are off whenever the window opens.
  presets_->endLearn();
  presets_->endUnlearn();
}

void CPresetSystemEditor::detachPanel() {
  panel_ = nullptr;
}

// The list's titles and the name field from the store.
void CPresetSystemEditor::showStoreInPanel() {
  if (!panel_ || !presets_) return;
  const PresetRecord* store = presets_->presetStore();
  if (!store) return;
  // Names in the store may fill all kNameLength characters without a terminator, so they are
  // copied into zeroed rows one byte longer.
  char names[kNumPresets][kNameLength + 1] = {};
  // Points into the local rows above, so the entries are good only until this function returns.
  const char* entries[kNumPresets];
  for (int i = 0; i < kNumPresets; ++i) {
    std::memcpy(names[i], store[i].name, kNameLength);
    entries[i] = names[i];
  }
  panel_->setPresetEntries(entries, kNumPresets);
  const VstInt32 current = presets_->getCurrentPreset();
  // With an invalid current preset the list is still filled, but no entry is marked and the name
  // field keeps its text.
  if (!presetIndexValid(current)) return;
  panel_->setCurrentEntry(current);
  panel_->showName(names[current]);
}

void CPresetSystemEditor::panelValueChanged(int tag, float value) {
  if (!presets_ || !panel_) return;
  // Tags are split by what they need: load buttons pass on whether the click was a right click,
  // learn and unlearn read their button again, and the others act directly. The exact comparison
  // with 0.5 works because a float holds that number without rounding.
  switch (tag) {
    case tyx::kTagNameField:
      renamePreset(panel_->nameFieldText().c_str());
      break;
    case tyx::kTagPresetRocker:
      stepPreset(value);
      break;
    case tyx::kTagBankLoad:
      loadBankFile(value == kRightClickValue);
      break;
    case tyx::kTagBankSave:
      saveBankFile();
      break;
    case tyx::kTagPresetLoad:
      loadPresetFile(value == kRightClickValue);
      break;
    case tyx::kTagPresetSave:
      savePresetFile();
      break;
    case tyx::kTagLearn:
      learnButtonChanged();
      break;
    case tyx::kTagMidiLoad:
      loadMidiSettingsFile(value == kRightClickValue);
      break;
    case tyx::kTagMidiSave:
      saveMidiSettingsFile();
      break;
    // Unlike the bank and preset labels, this one has no way to remove the stored value: a
    // non-zero report stores, and zero is ignored.
    case tyx::kTagMidiLabel:
      if (value != 0.0f) storeDefaultMidi();
      break;
    case tyx::kTagUnlearn:
      unlearnButtonChanged();
      break;
    // The list reports its index as a float; adding 0.5 before the cut rounds it, so 2.9999 and
    // 3.0 both select preset 3.
    case tyx::kTagPresetList:
      choosePreset(static_cast<int>(value + 0.5f));
      break;
    // A report of 0.5 lies below 0.75 and removes the stored default bank; 1.0 stores the current
    // one.
    case tyx::kTagBankLabel:
      if (value < kPlainDoubleClickValue)
        clearDefaultBank();
      else
        storeDefaultBank();
      break;
    case tyx::kTagPresetLabel:
      if (value < kPlainDoubleClickValue)
        clearDefaultPreset();
      else
        storeDefaultPreset();
      break;
    case tyx::kTagMemoAStore:
      storeMemo(kMemoA);
      break;
    case tyx::kTagMemoBStore:
      storeMemo(kMemoB);
      break;
    case tyx::kTagMemoARecall:
      recallMemo(kMemoA);
      break;
    case tyx::kTagMemoBRecall:
      recallMemo(kMemoB);
      break;
    default:
      break;  // the controller display and every tag not the panel's
  }
}

// Neither end wraps around.
void CPresetSystemEditor::stepPreset(float rockerValue) {
  // Zero is the rocker at rest, not a step.
  if (rockerValue == 0.0f) return;
  VstInt32 c = presets_->getCurrentPreset();
  // Positive steps up and negative steps down, held within the store: from preset 0, a step down
  // gives max(-1, 0) = 0, so preset 0 is selected again.
  c = rockerValue > 0.0f ? std::min(c + 1, kNumPresets - 1) : std::max(c - 1, 0);
  const PresetRecord* store = presets_->presetStore();
  if (!store || !presetIndexValid(c)) return;
  // Taken from the store before the selection changes, then used for the field and the effect
  // alike.
  char name[kNameLength + 1] = {};
  std::memcpy(name, store[c].name, kNameLength);
  panel_->setCurrentEntry(c);
  panel_->showName(name);
  // Select first, then rename: renameCurrentPreset acts on whichever preset is current, so the
  // other order would put this name on the preset being left.
  presets_->selectPreset(c);
  presets_->renameCurrentPreset(name);
}

void CPresetSystemEditor::choosePreset(int index) {
  if (!presetIndexValid(index)) return;
  panel_->setCurrentEntry(index);
  // The name comes from the list's own title, not from the store as in stepPreset, so the titles
  // must follow every rename; renamePreset and showPostedPanelState see to that.
  const std::string title = panel_->entryTitle(index);
  char name[kNameLength + 1] = {};
  std::strncpy(name, title.c_str(), kNameLength);
  presets_->selectPreset(index);
  presets_->renameCurrentPreset(name);
  panel_->showName(name);
}

// Learn and unlearn are a pair of which at most one is on.
void CPresetSystemEditor::learnButtonChanged() {
  // The other mode ends first, so the two are not on together even for a moment. The button's
  // present value then decides whether this mode starts or ends.
  presets_->endUnlearn();
  if (panel_->controlValue(tyx::kTagLearn) != 0.0f)
    presets_->startLearn();
  else
    presets_->endLearn();
}

void CPresetSystemEditor::unlearnButtonChanged() {
  presets_->endLearn();
  if (panel_->controlValue(tyx::kTagUnlearn) != 0.0f)
    presets_->startUnlearn();
  else
    presets_->endUnlearn();
}

void CPresetSystemEditor::panelIdle() {
  if (!panel_) return;
  showPostedPanelState();
  showControllerUnderPointer();
}

void CPresetSystemEditor::showPostedPanelState() {
  // The exchange reads and clears in one step, so a notification that arrives just afterwards
  // raises the flag again and is shown at the next idle instead of being lost.
  if (learnOffPending_.exchange(false, std::memory_order_acquire))
    panel_->showValue(tyx::kTagLearn, 0.0f);
  if (unlearnOffPending_.exchange(false, std::memory_order_acquire))
    panel_->showValue(tyx::kTagUnlearn, 0.0f);
  // The flag is cleared before the characters are copied. A name posted during the copy therefore
  // raises it again, and a later idle shows that name in full.
  if (namePending_.exchange(false, std::memory_order_acquire) && presets_) {
    char name[kNameBytes] = {};
    for (int i = 0; i < kNameLength; ++i) name[i] = pendingName_[i];
    panel_->showName(name);
    const VstInt32 current = presets_->getCurrentPreset();
    // The title goes to the preset that is current now, at idle time, as the notification carries
    // no index.
    if (presetIndexValid(current)) panel_->setEntryTitle(current, name);
  }
}

// The controller's name over a parameter control, "not assigned" over one
// without a controller, nothing elsewhere.
void CPresetSystemEditor::showControllerUnderPointer() {
  if (!presets_) return;
  int tag = -1;
  // Stays in place unless the pointer is over a control whose tag is a parameter index, so the
  // display empties when the pointer moves away or rests on a panel button.
  int entry = kNoNameEntry;
  if (panel_->tagUnderPointer(tag) && tag >= 0 && tag < kNumValues) {
    const VstInt32 controller = presets_->getControllerOfParameter(tag);
    entry = controller == CPresetSystemEffect::kNone ? kNotAssignedEntry : controller;
  }
  // Aims at the middle of the entry's step, so float rounding cannot slip to a neighbour. With 130
  // entries, entry 64 becomes 64.5 / 130, about 0.496.
  panel_->showValue(tyx::kTagControllerDisplay,
                    (static_cast<float>(entry) + 0.5f) / static_cast<float>(kControllerEntries));
}

// Images ----------------------------------------------------------------------

tyx::ImageByteOrder CPresetSystemEditor::detectByteOrder(const unsigned char* image,
                                                         unsigned char kind) {
  // Uses presets_ without a test, so callers check it first. The effect's unique ID takes part in
  // the decision, as it does in the headers written below.
  return tyx::detectImageByteOrder(image, kind, presets_->getUniqueId());
}

void CPresetSystemEditor::readPreset(const unsigned char* image, bool reversed) {
  tyx::PresetSystemServices* fx = presets_;
  if (!fx || !image) return;
  const VstInt32 current = fx->getCurrentPreset();
  PresetRecord* store = fx->presetStore();
  if (!store || !presetIndexValid(current)) return;
  // Decided before the store is touched, so a rejected image leaves the current preset as it was.
  const tyx::ImageByteOrder order = detectByteOrder(image, kPresetKind);
  if (order == tyx::ImageByteOrder::kRejected) return;
  tyx::readImageRecord(tyx::recordInImage(image, 0), store[current],
                       tyx::swapImageValues(order, reversed));
  char name[kNameLength + 1] = {};
  std::memcpy(name, store[current].name, kNameLength);
  // Passes the name just read through the normal rename, which brings the name field, the list
  // entry and the effect into line with the record.
  renamePreset(name);
  // Selects the same index again, last, when the record and its name are both in the store.
  fx->selectPreset(current);
}

void CPresetSystemEditor::writePreset(unsigned char* image) {
  tyx::PresetSystemServices* fx = presets_;
  if (!fx || !image) return;
  const VstInt32 current = fx->getCurrentPreset();
  const PresetRecord* store = fx->presetStore();
  if (!store || !presetIndexValid(current)) return;
  // The header carries the ID and the kind that detectByteOrder looks for when the image is read
  // back.
  tyx::writeImageHeader(image, fx->getUniqueId(), kPresetKind);
  tyx::writeImageRecord(store[current], tyx::recordInImage(image, 0));
}

void CPresetSystemEditor::readBank(const unsigned char* image, bool reversed) {
  tyx::PresetSystemServices* fx = presets_;
  if (!fx || !image) return;
  PresetRecord* store = fx->presetStore();
  if (!store) return;
  // Preset 0 becomes current even when the image is then rejected.
  fx->selectPreset(0);
  const tyx::ImageByteOrder order = detectByteOrder(image, kBankKind);
  if (order != tyx::ImageByteOrder::kRejected) {
    const bool swap = tyx::swapImageValues(order, reversed);
    for (int i = 0; i < kNumPresets; ++i)
      tyx::readImageRecord(tyx::recordInImage(image, i), store[i], swap);
    // Selected a second time because the first call came before the records were replaced.
    fx->selectPreset(0);
  }
  // An open window's list and name field show the new names at once.
  showStoreInPanel();
}

void CPresetSystemEditor::writeBank(unsigned char* image) {
  tyx::PresetSystemServices* fx = presets_;
  if (!fx || !image) return;
  const PresetRecord* store = fx->presetStore();
  if (!store) return;
  tyx::writeImageHeader(image, fx->getUniqueId(), kBankKind);
  for (int i = 0; i < kNumPresets; ++i)
    tyx::writeImageRecord(store[i], tyx::recordInImage(image, i));
}

void CPresetSystemEditor::readMidiSettings(const unsigned char* image, bool reversed) {
  tyx::PresetSystemServices* fx = presets_;
  if (!fx || !image) return;
  const tyx::ImageByteOrder order = detectByteOrder(image, kMidiKind);
  if (order == tyx::ImageByteOrder::kRejected) return;
  // One decision for the whole image, from the detected order and the user's request for reversal;
  // the loop then applies it to all values alike.
  const bool swap = tyx::swapImageValues(order, reversed);
  for (int i = 0; i < kNumValues; ++i)
    fx->setParameter(kFirstAssignmentParameter + i, tyx::readImageValue(image, i, swap));
}

void CPresetSystemEditor::writeMidiSettings(unsigned char* image) {
  tyx::PresetSystemServices* fx = presets_;
  if (!fx || !image) return;
  // The values come from the effect's live parameters and not from a preset record, so the MIDI
  // settings are independent of the current preset.
  tyx::writeImageHeader(image, fx->getUniqueId(), kMidiKind);
  for (int i = 0; i < kNumValues; ++i)
    tyx::writeImageValue(image, i, fx->getParameter(kFirstAssignmentParameter + i));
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

bool CPresetSystemEditor::dialogsAvailable() {
  // The file operations need an effect half as well as an owner for the dialog; the testing flag
  // stands in for the owner alone.
  return presets_ && (dialogOwnerForTesting_ || hasDialogOwner());
}

// Splits at the last separator: the folder, separator included, becomes the
// current directory and the rest the file name of this kind. A path that does
// not fit, or has no folder at all, is refused and changes nothing.
bool CPresetSystemEditor::takeChosenPath(const std::string& path, char* fileName) {
  const size_t separator = path.rfind(tyx::pathSeparator());
  if (separator == std::string::npos) return false;
  const std::string folder = path.substr(0, separator + 1);
  const std::string name = path.substr(separator + 1);
  // Both parts are measured before either is copied, so a refusal cannot leave a new folder beside
  // an old file name. For "/a/b/x.tyb" with "/" as separator, the folder is "/a/b/" and the name
  // "x.tyb".
  if (folder.size() > kMaxPathChars || name.size() > kMaxPathChars) return false;
  copyPath(currentDirectory_, folder);
  copyPath(fileName, name);
  return true;
}

bool CPresetSystemEditor::chooseFile(const FileKind& kind, bool save, bool reversed,
                                     std::string& path) {
  // Resolves to the buffer of this kind inside the editor, so the name chosen here is remembered
  // separately from the other two kinds.
  char* fileName = this->*kind.fileName;
  tyx::FileChooserRequest request;
  request.style =
      save ? tyx::FileChooserRequest::Style::kSave : tyx::FileChooserRequest::Style::kOpen;
  request.title = save ? kind.saveTitle : reversed ? kind.loadReversedTitle : kind.loadTitle;
  request.initialDirectory = currentDirectory_;
  request.fileTypeDescription = kind.description;
  request.extension = kind.extension;
  // Just a save dialog proposes the last name; an open dialog starts with the folder alone.
  if (save) request.defaultFileName = fileName;
  const std::vector<std::string> chosen = tyx::runFileChooser(request);
  // Anything but exactly one path counts as no choice. The chosen folder and name are remembered
  // at this point, before the file is opened, so they stay even if reading it fails.
  if (chosen.size() != 1 || !takeChosenPath(chosen.front(), fileName)) return false;
  path = std::string(currentDirectory_) + fileName;
  return true;
}

void CPresetSystemEditor::loadFile(const FileKind& kind, bool reversed) {
  if (!dialogsAvailable()) return;
  std::string path;
  if (!chooseFile(kind, false, reversed, path)) return;
  std::unique_ptr<unsigned char[]> image = zeroedImage(kind.imageSize);
  if (!image) return;
  // Reads at most imageSize bytes, so a longer file cannot run past the buffer.
  readFilePrefix(path, image.get(), kind.imageSize);
  (this->*kind.read)(image.get(), reversed);
}

// The image goes to a temporary file that replaces the old one only when complete.
void CPresetSystemEditor::saveFile(const FileKind& kind) {
  if (!dialogsAvailable()) return;
  std::string path;
  // The path is settled before the image is built, so a cancelled dialog costs no work and the
  // file gets the state after the dialog closed.
  if (!chooseFile(kind, true, false, path)) return;
  std::unique_ptr<unsigned char[]> image = zeroedImage(kind.imageSize);
  if (!image) return;
  (this->*kind.write)(image.get());
  tyx::writeFileAtomically(path, image.get(), kind.imageSize);
}

// Settings store --------------------------------------------------------------

void CPresetSystemEditor::storeImage(const char* valueName, const FileKind& kind) {
  std::unique_ptr<unsigned char[]> image = zeroedImage(kind.imageSize);
  if (!image) return;
  (this->*kind.write)(image.get());
  // Stores the same bytes a file of this kind would hold, so one reader serves both sources.
  store_.writeBinary(valueName, image.get(), kind.imageSize);
}

// A missing value leaves the image zero, which its reader rejects.
void CPresetSystemEditor::loadImage(const char* valueName, const FileKind& kind) {
  std::unique_ptr<unsigned char[]> image = zeroedImage(kind.imageSize);
  if (!image) return;
  store_.readBinary(valueName, image.get(), kind.imageSize);
  (this->*kind.read)(image.get(), false);
}

void CPresetSystemEditor::storeDefaultBank() {
  storeImage(kDefaultBankValue, kBankFile);
}
void CPresetSystemEditor::clearDefaultBank() {
  store_.remove(kDefaultBankValue);
}
void CPresetSystemEditor::loadDefaultBank() {
  loadImage(kDefaultBankValue, kBankFile);
}
// Takes the preset that is current now; its index is not part of what is passed on.
void CPresetSystemEditor::storeDefaultPreset() {
  storeImage(kDefaultPresetValue, kPresetFile);
}
void CPresetSystemEditor::clearDefaultPreset() {
  store_.remove(kDefaultPresetValue);
}
// Overwrites whichever preset is current, in the store as well as in the panel.
void CPresetSystemEditor::loadDefaultPreset() {
  loadImage(kDefaultPresetValue, kPresetFile);
}
void CPresetSystemEditor::storeDefaultMidi() {
  storeImage(kDefaultMidiValue, kMidiFile);
}
void CPresetSystemEditor::loadDefaultMidi() {
  loadImage(kDefaultMidiValue, kMidiFile);
}

void CPresetSystemEditor::storeMemo(Memo memo) {
  // The check keeps a value cast to Memo from indexing past the two names.
  if (memo == kMemoA || memo == kMemoB) storeImage(kMemoValues[memo], kPresetFile);
}

void CPresetSystemEditor::recallMemo(Memo memo) {
  // A recall goes through readPreset, so it replaces the current preset's record and name, not
  // just what is heard.
  if (memo == kMemoA || memo == kMemoB) loadImage(kMemoValues[memo], kPresetFile);
}

// Pairs settings names with this object's own buffers. Saving and loading both walk this list, so
// a path added here is handled in both directions; the text pointers are valid as long as the
// editor is.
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
  for (const PathString& path : pathStrings()) copyPath(path.text, store_.readText(path.valueName));
}

// The bank first, so that a stored default preset then replaces its preset 0.
void CPresetSystemEditor::loadStoredDefaults() {
  loadDefaultBank();
  loadDefaultPreset();
  loadDefaultMidi();
  loadPaths();
}
