/*
 * Runs the preset panel: it builds the window's controls from a table, turns their clicks into
 * calls on the preset services or on the file half, and shows the store's state. Changes reported
 * by the effect are only posted as flags, and the idle call takes them and redraws. The panel
 * pointer is set from the moment the window is attached until it is detached, and the showing
 * methods do nothing while it is null. Work that reads or changes several parts of the store holds
 * the store's lock throughout.
 */
#include "presets/panel/CPresetSystemEditor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gui/coptionmenu.h"
#include "platform/gui/ctextedit.h"
#include "platform/os/typed_text.h"
#include "presets/panel/panel_buttons.h"
#include "presets/preset_record.h"

namespace {

using tyx::PresetRecord;

constexpr int kNumPresets = tyx::kNumPresets;
constexpr int kNameLength = tyx::kPresetNameLength;
// Names typed here, and the names the list shows, in the platform's text.
constexpr gui::TextEncoding kNameEncoding =
    tyx::kTypedTextIsUtf8 ? gui::TextEncoding::utf8 : gui::TextEncoding::bytes;
using Kind = tyx::PresetFiles::Kind;

bool presetIndexValid(VstInt32 index) {
  return index >= 0 && index < kNumPresets;
}

// A name that fills the whole field has no terminating zero, so the length is bounded by the field
// and not by the text.
std::string nameOf(const PresetRecord& record) {
  return std::string(record.name, strnlen(record.name, kNameLength));
}

}  // namespace

// The file half gets this object as the place to show its results, and the effect gets it as the
// receiver of its notifications. Without services nothing is attached, and openPanel later refuses
// to open.
CPresetSystemEditor::CPresetSystemEditor(AudioEffect* effect, tyx::PresetSystemServices* presets)
    : AEffGUIEditor(effect), presets_(presets), files_(presets, *this) {
  if (presets_) presets_->attachPresetPanel(this);
}

CPresetSystemEditor::~CPresetSystemEditor() {
  // The file half is a member and still exists while the destructor's body runs.
  savePaths();
}

// These may come on the thread that delivers MIDI or automation: they only
// post what the next idle shows. With the window closed there is nothing to show.
void CPresetSystemEditor::learnEnded() {
  learnEnded_.post(true);
}

void CPresetSystemEditor::unlearnEnded() {
  unlearnEnded_.post(true);
}

// The effect has stored the name already; the idle shows the current one.
void CPresetSystemEditor::presetNameChanged(const char* name) {
  // Only the fact of a change is kept, not the text, so the pointer need not stay valid after the
  // call. A null name posts nothing.
  if (name) nameChanged_.post(true);
}

void CPresetSystemEditor::presetStoreChanged() {
  // The next idle rebuilds the complete list, which also covers a changed current preset.
  storeChanged_.post(true);
}

// What the files show -------------------------------------------------------------

void CPresetSystemEditor::showName(const char* name) {
  // With the window closed the text is dropped; nothing is lost, as attachPanel reads the names
  // from the store at the next opening.
  if (panel_) panel_->showName(name);
}

void CPresetSystemEditor::setEntryTitle(int index, const char* name) {
  if (panel_) panel_->setEntryTitle(index, name);
}

// The list's titles and the name field from the store.
void CPresetSystemEditor::showMessage(const char* text) {
  if (!panel_ || !text) return;
  panel_->showMessage(text);
  // The time is taken anew for each message, so a second message gets its full showing time even
  // when it replaces one still on display.
  messageShownAt_ = panel_->ticks();
  messageShowing_ = true;
}

void CPresetSystemEditor::showStore() {
  if (!panel_ || !presets_) return;
  // Held to the end, so that the titles, the current number and the shown name all come from the
  // same state of the store.
  tyx::PresetStoreLock hold(presets_);
  const PresetRecord* store = presets_->presetStore();
  if (!store) return;
  // The strings own the text that the entries point into, so they must stay unchanged until the
  // panel has taken the entries.
  std::string names[kNumPresets];
  const char* entries[kNumPresets];
  for (int i = 0; i < kNumPresets; ++i) {
    names[i] = nameOf(store[i]);
    entries[i] = names[i].c_str();
  }
  panel_->setPresetEntries(entries, kNumPresets);
  const VstInt32 current = presets_->getCurrentPreset();
  // With a current number out of range the list is still filled, but neither its choice nor the
  // name field is touched.
  if (!presetIndexValid(current)) return;
  panel_->setCurrentEntry(current);
  panel_->showName(entries[current]);
}

// Panel window ------------------------------------------------------------------

// The panel's controls in the window, as its operations reach them.
class CPresetSystemEditor::PanelControls final : public tyx::PanelSurface {
 public:
  explicit PanelControls(CFrame* frame) : frame_(frame) {}

  void add(int tag, CControl* control) {
    // Tags outside the panel's range are ignored here and give null in the lookup, so neither can
    // reach past the array.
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
    // The old entries go first, so that an entry's position in the list stays equal to its preset
    // number.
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
  // A control that does not exist reads as 0, which the learn and unlearn handlers take as off.
  float controlValue(int tag) override { return of(tag) ? of(tag)->getValue() : 0.0f; }
  // A control whose value differs from the one it last drew draws again.
  void showValue(int tag, float value) override {
    if (CControl* control = of(tag)) control->setValue(value);
  }
  void showMessage(const char* text) override {
    message_ = text ? text : "";
    // A message changes the display's text but not its value, so the redraw has to be asked for
    // explicitly.
    if (CControl* display = of(tyx::kTagControllerDisplay)) display->setDirty();
  }
  uint32_t ticks() override { return frame_->getTicks(); }
  const std::string& message() const { return message_; }

  // False means the pointer is left of or above the frame. True with a tag of -1 means it is
  // inside but over no control, so callers must test the tag too.
  bool tagUnderPointer(int& tag) override {
    CPoint where;
    frame_->getCurrentMouseLocation(where);
    if (where.x < 0 || where.y < 0) return false;
    const auto* control = dynamic_cast<const CControl*>(frame_->getViewAt(where));
    tag = control ? control->getTag() : -1;
    return true;
  }

 private:
  CFrame* frame_;
  CControl* byTag_[tyx::kLastPanelTag - tyx::kFirstPanelTag + 1] = {};
  CTextEdit* nameField_ = nullptr;
  COptionMenu* list_ = nullptr;
  // Empty means no message, and the display goes back to naming a controller.
  std::string message_;
};

namespace {

CColor colourOf(const tyx::PanelColour& c) {
  return CColor{c.red, c.green, c.blue, c.alpha};
}

// The field's text and frame in the panel's colours, over its own colour.
CTextEdit* makeNameField(const tyx::PanelRow& row, CControlListener* listener, CBitmap* bitmap) {
  auto* field = new CTextEdit(row.rect.toCRect(), listener, row.tag, "", bitmap);
  field->setBackOffset(row.rect.topLeft());
  field->setBackColor(colourOf(tyx::kNameFieldBackground));
  field->setFontColor(colourOf(tyx::kPanelFontColour));
  field->setFrameColor(colourOf(tyx::kPanelFontColour));
  field->setFont(CFontDesc{"Arial", tyx::kPanelFontSize});
  field->setHoriAlign(kCenterText);
  // Typing is limited to the length of a record's name field, in the same encoding that the list
  // uses for its titles.
  field->setTextEncoding(kNameEncoding, kNameLength);
  return field;
}

// The menu symbol is the background's; the menu draws nothing of its own.
COptionMenu* makePresetList(const tyx::PanelRow& row, CControlListener* listener, CBitmap* bitmap) {
  auto* list = new COptionMenu(row.rect.toCRect(), listener, row.tag, bitmap,
                               kPopupStyle | kCheckStyle | kNoTextStyle | kNoDrawStyle);
  list->setBackOffset(row.rect.topLeft());
  list->setNbItemsPerColumn(tyx::kPresetListEntriesPerColumn);
  list->setTextEncoding(kNameEncoding);
  return list;
}

}  // namespace

bool CPresetSystemEditor::openPanel() {
  if (!frame || !presets_) return false;
  // Has to exist before the loop, because each row registers its control here and the display's
  // text function keeps a pointer to it.
  panelControls_ = std::make_unique<PanelControls>(frame);
  for (const tyx::PanelRow& row : tyx::kPanelTable) {
    CBitmap* bitmap = new CBitmap(row.strip.bitmap, frame->getDensity());
    const CRect rect = row.rect.toCRect();
    const CCoord imageHeight = row.strip.frameHeight;
    const CPoint noOffset(0, 0);
    CControl* control = nullptr;
    switch (row.kind) {
      case tyx::PanelKind::kRocker:
        control = new CPSRockerSwitch(rect, this, row.tag, imageHeight, bitmap, noOffset);
        break;
      case tyx::PanelKind::kSaveLoadButton:
        control = new CSaveLoadButton(rect, this, row.tag, imageHeight, bitmap, noOffset);
        break;
      case tyx::PanelKind::kKickButton:
      case tyx::PanelKind::kDoubleClickButton:
        // Both button kinds share one class; the last argument tells it whether to act on a double
        // click.
        control = new CPSKickButton(rect, this, row.tag, imageHeight, bitmap, noOffset,
                                    row.kind == tyx::PanelKind::kDoubleClickButton);
        break;
      case tyx::PanelKind::kOnOffButton:
        control = new CPSOnOffButton(rect, this, row.tag, bitmap);
        break;
      case tyx::PanelKind::kControllerDisplay: {
        auto* display = new CParamDisplay(rect, bitmap);
        display->setTag(row.tag);
        display->setBackOffset(row.rect.topLeft());
        display->setFont(CFontDesc{"Arial", tyx::kPanelFontSize});
        display->setFontColor(colourOf(tyx::kPanelFontColour));
        display->setFrameColor(colourOf(tyx::kPanelFontColour));
        display->setHoriAlign(kCenterText);
        PanelControls* controls = panelControls_.get();
        // The function holds a bare pointer to the panel controls, so they have to outlive the
        // last drawing of this display.
        display->setValueToString([controls](float value) {
          // A message takes precedence over the controller name until panelIdle clears it.
          if (!controls->message().empty()) return controls->message();
          char text[32] = {};
          tyx::controllerName(value, text);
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
    // Gives up the reference held since creation; from here the bitmap lives as long as the
    // control that uses it.
    bitmap->forget();
  }
  // Comes after the loop, since attaching fills the list and the name field at once and both must
  // be registered by then.
  attachPanel(panelControls_.get());
  files_.allowDialogs(true);
  return true;
}

void CPresetSystemEditor::close() {
  // Dialogs are barred before the panel goes, the reverse of the order in openPanel.
  files_.allowDialogs(false);
  closePanel();
}

void CPresetSystemEditor::closePanel() {
  // The panel pointer refers to the object released next, so it must be cleared first.
  detachPanel();
  panelControls_.reset();
}

void CPresetSystemEditor::idle() {
  // The file half goes first, so that anything it posts is shown in the same pass.
  files_.idle();
  panelIdle();
}

void CPresetSystemEditor::valueChanged(CControl* control) {
  if (control) panelValueChanged(control->getTag(), control->getValue());
}

// Panel -------------------------------------------------------------------------

void CPresetSystemEditor::attachPanel(tyx::PanelSurface* surface) {
  // Old posts are dropped because the store is shown in full below. Clearing comes before reading:
  // a change posted in between stays posted for the next idle, whereas clearing afterwards could
  // lose it.
  learnEnded_.clear();
  unlearnEnded_.clear();
  nameChanged_.clear();
  storeChanged_.clear();
  panel_ = surface;
  messageShowing_ = false;
  showStore();
  if (!presets_) return;
  // Both modes are off whenever the window opens.
  presets_->endLearn();
  presets_->endUnlearn();
}

void CPresetSystemEditor::detachPanel() {
  panel_ = nullptr;
}

void CPresetSystemEditor::panelValueChanged(int tag, float value) {
  if (!presets_ || !panel_) return;
  // The load buttons report their other kind of click by this exact value. It is handed on as the
  // reversed flag, for data in the other byte order.
  const bool otherClick = value == kOtherClickValue;
  switch (tag) {
    case tyx::kTagNameField:
      renamePreset(panel_->nameFieldText().c_str());
      break;
    case tyx::kTagPresetRocker:
      stepPreset(value);
      break;
    case tyx::kTagBankLoad:
      loadBankFile(otherClick);
      break;
    case tyx::kTagBankSave:
      saveBankFile();
      break;
    case tyx::kTagPresetLoad:
      loadPresetFile(otherClick);
      break;
    case tyx::kTagPresetSave:
      savePresetFile();
      break;
    case tyx::kTagLearn:
      learnButtonChanged();
      break;
    case tyx::kTagMidiLoad:
      loadMidiSettingsFile(otherClick);
      break;
    case tyx::kTagMidiSave:
      saveMidiSettingsFile();
      break;
    case tyx::kTagMidiLabel:
      if (value != 0.0f) storeDefaultMidi();
      break;
    case tyx::kTagUnlearn:
      unlearnButtonChanged();
      break;
    case tyx::kTagPresetList:
      // The list sends its index as a float; adding a half rounds to the nearest, so 11.9999 still
      // chooses 12.
      choosePreset(static_cast<int>(value + 0.5f));
      break;
    case tyx::kTagBankLabel:
      // The label has two kinds of double click, told apart by value: below the threshold the
      // stored default is cleared, from the threshold up it is stored.
      if (value < kPlainDoubleClickThreshold)
        clearDefaultBank();
      else
        storeDefaultBank();
      break;
    case tyx::kTagPresetLabel:
      if (value < kPlainDoubleClickThreshold)
        clearDefaultPreset();
      else
        storeDefaultPreset();
      break;
    case tyx::kTagMemoAStore:
      storeMemo(tyx::kMemoA);
      break;
    case tyx::kTagMemoBStore:
      storeMemo(tyx::kMemoB);
      break;
    case tyx::kTagMemoARecall:
      recallMemo(tyx::kMemoA);
      break;
    case tyx::kTagMemoBRecall:
      recallMemo(tyx::kMemoB);
      break;
    default:
      break;  // the controller display and every tag not the panel's
  }
}

// Neither end wraps around.
void CPresetSystemEditor::stepPreset(float rockerValue) {
  // Zero is neither direction and must not select anything.
  if (rockerValue == 0.0f) return;
  tyx::PresetStoreLock hold(presets_);
  VstInt32 c = presets_->getCurrentPreset();
  // With 61 presets, a step up from 60 gives min(61, 60) = 60 and a step down from 0 gives max(-1,
  // 0) = 0. At an end the same preset is selected again.
  c = rockerValue > 0.0f ? std::min(c + 1, kNumPresets - 1) : std::max(c - 1, 0);
  const PresetRecord* store = presets_->presetStore();
  if (!store || !presetIndexValid(c)) return;
  // The extra byte stays zero and ends the text even when the name fills its whole field.
  char name[kNameLength + 1] = {};
  std::memcpy(name, store[c].name, kNameLength);
  panel_->setCurrentEntry(c);
  panel_->showName(name);
  presets_->selectPreset(c);
  // Renaming acts on the current preset, so it must follow the selection; the other way round the
  // name would overwrite that of the preset being left.
  presets_->renameCurrentPreset(name);
}

void CPresetSystemEditor::choosePreset(int index) {
  if (!presetIndexValid(index)) return;
  tyx::PresetStoreLock hold(presets_);
  panel_->setCurrentEntry(index);
  // Here the name comes from the list's title, not from the store, and is then written to the
  // chosen record. The titles therefore have to follow every rename.
  const std::string title = panel_->entryTitle(index);
  char name[kNameLength + 1] = {};
  // A longer title is cut at the field's length, and the zeroed last byte still ends it.
  std::strncpy(name, title.c_str(), kNameLength);
  presets_->selectPreset(index);
  presets_->renameCurrentPreset(name);
  panel_->showName(name);
}

// Learn and unlearn are a pair of which at most one is on.
void CPresetSystemEditor::learnButtonChanged() {
  presets_->endUnlearn();
  // The button's own state decides, and the other mode has been ended before it is read, so
  // switching off leaves both modes off.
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
  // With unsigned 32-bit ticks the difference stays right when the counter wraps: shown at
  // 4294967200 and read at 104, it is 200.
  if (messageShowing_ && panel_->ticks() - messageShownAt_ >= kMessageMs) {
    // Null empties the message, and the display names controllers again.
    panel_->showMessage(nullptr);
    messageShowing_ = false;
  }
  showControllerUnderPointer();
}

void CPresetSystemEditor::showPostedPanelState() {
  bool posted = false;
  // Taking a flag also resets it, so each post is shown once, however often it was posted since
  // the last idle.
  if (learnEnded_.take(posted)) panel_->showValue(tyx::kTagLearn, 0.0f);
  if (unlearnEnded_.take(posted)) panel_->showValue(tyx::kTagUnlearn, 0.0f);
  if (storeChanged_.take(posted)) {
    nameChanged_.clear();  // the whole store shows, the current name with it
    showStore();
  }
  // Tested last, so a rename that arrives while the store is being shown is still picked up here.
  if (nameChanged_.take(posted)) showCurrentName();
}

void CPresetSystemEditor::showCurrentName() {
  tyx::PresetStoreLock hold(presets_);
  const PresetRecord* store = presets_ ? presets_->presetStore() : nullptr;
  const VstInt32 current = presets_ ? presets_->getCurrentPreset() : -1;
  if (!store || !presetIndexValid(current)) return;
  const std::string name = nameOf(store[current]);
  // The field and the list entry change together, because choosePreset reads the name back from
  // the entry.
  panel_->showName(name.c_str());
  panel_->setEntryTitle(current, name.c_str());
}

// The controller's name over a parameter control, "not assigned" over one
// without a controller, nothing elsewhere.
void CPresetSystemEditor::showControllerUnderPointer() {
  if (!presets_) return;
  int tag = -1;
  int entry = tyx::kNoName;
  // Tags from 0 up to the number of preset values are the parameter controls, and the tag is the
  // parameter's index. Any other place keeps the empty name.
  if (panel_->tagUnderPointer(tag) && tag >= 0 && tag < tyx::kNumPresetValues) {
    const VstInt32 controller = presets_->getControllerOfParameter(tag);
    // A controller's number is also its index in the name table; only "none" needs translating.
    entry = controller == tyx::kNone ? tyx::kNotAssignedName : controller;
  }
  // The half puts the value at the centre of its step, away from rounding at the edges: entry 64
  // becomes 64.5/130, about 0.496, which reads back as 64.
  panel_->showValue(tyx::kTagControllerDisplay, (static_cast<float>(entry) + 0.5f) /
                                                    static_cast<float>(tyx::kNumControllerNames));
}

// Images, files and the settings store ----------------------------------------------

void CPresetSystemEditor::readPreset(const unsigned char* image, bool reversed) {
  // From here on the calls only pass on to the file half, which works on the same preset services
  // and shows its results through this object.
  files_.readPreset(image, reversed);
}
void CPresetSystemEditor::writePreset(unsigned char* image) {
  files_.writePreset(image);
}
void CPresetSystemEditor::readBank(const unsigned char* image, bool reversed) {
  files_.readBank(image, reversed);
}
void CPresetSystemEditor::writeBank(unsigned char* image) {
  files_.writeBank(image);
}
void CPresetSystemEditor::readMidiSettings(const unsigned char* image, bool reversed) {
  files_.readMidiSettings(image, reversed);
}
void CPresetSystemEditor::writeMidiSettings(unsigned char* image) {
  files_.writeMidiSettings(image);
}

void CPresetSystemEditor::loadPresetFile(bool reversed) {
  // Only loading takes the reversed flag; the save calls offer no choice of byte order.
  files_.loadFile(Kind::kPreset, reversed);
}
void CPresetSystemEditor::savePresetFile() {
  files_.saveFile(Kind::kPreset);
}
void CPresetSystemEditor::loadBankFile(bool reversed) {
  files_.loadFile(Kind::kBank, reversed);
}
void CPresetSystemEditor::saveBankFile() {
  files_.saveFile(Kind::kBank);
}
void CPresetSystemEditor::loadMidiSettingsFile(bool reversed) {
  files_.loadFile(Kind::kMidi, reversed);
}
void CPresetSystemEditor::saveMidiSettingsFile() {
  files_.saveFile(Kind::kMidi);
}

void CPresetSystemEditor::storeDefaultBank() {
  files_.storeDefaultBank();
}
void CPresetSystemEditor::clearDefaultBank() {
  files_.clearDefaultBank();
}
void CPresetSystemEditor::loadDefaultBank() {
  files_.loadDefaultBank();
}
void CPresetSystemEditor::storeDefaultPreset() {
  files_.storeDefaultPreset();
}
void CPresetSystemEditor::clearDefaultPreset() {
  files_.clearDefaultPreset();
}
void CPresetSystemEditor::loadDefaultPreset() {
  files_.loadDefaultPreset();
}
void CPresetSystemEditor::storeDefaultMidi() {
  files_.storeDefaultMidi();
}
void CPresetSystemEditor::loadDefaultMidi() {
  files_.loadDefaultMidi();
}
void CPresetSystemEditor::storeMemo(tyx::Memo memo) {
  files_.storeMemo(memo);
}
void CPresetSystemEditor::recallMemo(tyx::Memo memo) {
  files_.recallMemo(memo);
}
void CPresetSystemEditor::savePaths() {
  // Also called by the destructor, so it has to work with the window closed.
  files_.savePaths();
}
void CPresetSystemEditor::loadPaths() {
  files_.loadPaths();
}
void CPresetSystemEditor::loadStoredDefaults() {
  files_.loadStoredDefaults();
}
