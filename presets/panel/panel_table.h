#pragma once

// The preset panel's 19 controls along the bottom of the window, as data, in
// the order the panel adds them.

namespace tyx {

enum PanelTag {
  kTagNameField = 71,
  kTagPresetRocker = 72,
  kTagBankLoad = 73,
  kTagBankSave = 74,
  kTagPresetLoad = 75,
  kTagPresetSave = 76,
  kTagControllerDisplay = 77,
  kTagLearn = 78,
  kTagMidiLoad = 79,
  kTagMidiSave = 80,
  kTagMidiLabel = 81,
  kTagUnlearn = 82,
  kTagPresetList = 83,
  kTagBankLabel = 84,
  kTagPresetLabel = 85,
  kTagMemoAStore = 86,
  kTagMemoBStore = 87,
  kTagMemoARecall = 88,
  kTagMemoBRecall = 89,
  kFirstPanelTag = kTagNameField,
  kLastPanelTag = kTagMemoBRecall,
};

enum class PanelKind {
  kNameField,          // CTextEdit over the background
  kPresetList,         // COptionMenu over the background
  kRocker,             // CPSRockerSwitch
  kSaveLoadButton,     // CSaveLoadButton
  kKickButton,         // CPSKickButton, any click
  kDoubleClickButton,  // CPSKickButton, double clicks only
  kControllerDisplay,  // CParamDisplay over the background
  kOnOffButton,        // CPSOnOffButton
};

struct PanelRow {
  int tag;
  PanelKind kind;
  double left, top, right, bottom;
  int bitmap;  // resource id; 128, the background, for the fields
  int images;  // images stacked in the bitmap; 1 for the fields
  const char* role;
};

constexpr int kNumPanelControls = 19;
extern const PanelRow kPanelTable[kNumPanelControls];

const PanelRow* panelRowOfTag(int tag);

// The name field's and controller display's look.
struct PanelColour {
  unsigned char red, green, blue, alpha;
};
constexpr PanelColour kNameFieldBackground{189, 207, 218, 255};
constexpr PanelColour kPanelFontColour{36, 36, 32, 255};
constexpr int kPanelFontSize = 9;
constexpr int kPresetListEntriesPerColumn = 16;

}  // namespace tyx
