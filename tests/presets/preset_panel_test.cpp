// The preset panel's own operations with the real effect behind it and a fake
// strip of controls: stepping and choosing presets, renaming, the file and
// settings-store buttons, learn and unlearn, the controller display.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/parameter_ids.h"
#include "presets/image_file_support.h"
#include "presets/panel/panel_table.h"
#include "presets/preset_test_support.h"

namespace tyx::test {
namespace {

class PresetPanelTest : public ::testing::Test {
 protected:
  PresetPanelTest() {
    resetHost();
    fx = makeTyx();
    editor().presetFiles().allowDialogs(true);
  }
  CPresetSystemEditor& editor() { return editorOf(*fx); }
  void open() { editor().attachPanel(&panel); }
  std::string storedName(int preset) { return recordName(fx->presetStore()[preset]); }
  // The controller display's entry for its current value.
  int controllerEntry() {
    return stepIndex(panel.values[kTagControllerDisplay], tyx::kNumControllerNames);
  }

  ScopedConfigHome config;
  TemporaryFolder files;
  std::unique_ptr<Tyx> fx;
  FakePanel panel;
};

TEST_F(PresetPanelTest, OpeningFillsTheListAndNameFromTheStoreAndEndsLearnAndUnlearn) {
  fx->selectPreset(5);
  // Started before opening; otherwise learn would be off anyway and the check below would prove
  // nothing.
  fx->startLearn();
  open();
  ASSERT_EQ(panel.entries.size(), size_t{kPresets});
  for (int p = 0; p < kPresets; ++p) EXPECT_EQ(panel.entries[p], storedName(p));
  EXPECT_EQ(panel.current, 5);
  EXPECT_EQ(panel.name, storedName(5));
  EXPECT_FALSE(fx->isLearning());
  EXPECT_FALSE(fx->isUnlearning());
}

TEST_F(PresetPanelTest, RockerStepsWithoutWrappingAround) {
  struct Case {
    int from;
    float rocker;
    int to;
  };
  // The presets run from 0 to 60, so the first two cases push against the ends and stay put. A
  // rocker value of 0 is the switch returning to rest and must not step.
  for (const Case& c :
       {Case{0, -1, 0}, Case{60, 1, 60}, Case{7, 1, 8}, Case{7, -1, 6}, Case{7, 0, 7}}) {
    // Packs both numbers into one label: 7 to 8 reads 78, 7 to 6 reads 76 and 60 to 60 reads 660.
    SCOPED_TRACE(c.from * 10 + c.to);
    fx->selectPreset(c.from);
    open();
    editor().panelValueChanged(kTagPresetRocker, c.rocker);
    EXPECT_EQ(fx->getCurrentPreset(), c.to);
    EXPECT_EQ(panel.current, c.to);
    EXPECT_EQ(panel.name, storedName(c.to));
  }
}

TEST_F(PresetPanelTest, ChoosingFromTheListSelectsAndShowsThePreset) {
  open();
  // The list reports the entry number itself as a float, not a fraction of the list's length.
  editor().panelValueChanged(kTagPresetList, 12.0f);
  EXPECT_EQ(fx->getCurrentPreset(), 12);
  EXPECT_EQ(panel.current, 12);
  EXPECT_EQ(panel.name, storedName(12));
}

TEST_F(PresetPanelTest, ALongTypedNameIsCutTo24InTheFieldTheListAndTheStore) {
  fx->selectPreset(3);
  open();
  panel.name = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  // The reported value carries no text, so the 0 does not matter. The editor fetches the name
  // through nameFieldText(), cuts it and writes the result back to field, list and store.
  editor().panelValueChanged(kTagNameField, 0.0f);
  const std::string cut = "abcdefghijklmnopqrstuvwx";
  EXPECT_EQ(panel.name, cut);
  EXPECT_EQ(panel.entries[3], cut);
  EXPECT_EQ(storedName(3), cut);
}

// What the name field lets through as UTF-8 fills the 24 bytes with whole
// characters; the store and the list keep them as they are.
TEST_F(PresetPanelTest, AUtf8NameOf24BytesReachesTheStoreAndTheListWhole) {
  fx->selectPreset(9);
  open();
  const std::string name =
      "\xE2\x82\xAC\xC3\xA9t\xC3\xA9 \xC3\xBC"
      "ber Caf\xC3\xA9 123";
  ASSERT_EQ(name.size(), size_t{kPresetNameLength});
  panel.name = name;
  editor().panelValueChanged(kTagNameField, 0.0f);
  EXPECT_EQ(storedName(9), name);
  EXPECT_EQ(panel.entries[9], name);
  EXPECT_EQ(panel.name, name);
}

TEST_F(PresetPanelTest, HostRenameReachesFieldAndListAtTheNextIdle) {
  fx->selectPreset(2);
  open();
  // A writable array, because the VST 2 call takes a char pointer that is not const.
  char name[] = "From the host";
  fx->setProgramName(name);
  // The host's call changes the store but not the panel. The controls are brought up to date by
  // panelIdle, so until then the old name stays visible.
  EXPECT_NE(panel.name, "From the host");
  editor().panelIdle();
  EXPECT_EQ(panel.name, "From the host");
  EXPECT_EQ(panel.entries[2], "From the host");
}

// A state the host restores, or a preset selected from outside the panel,
// reaches the name field and the list at the next idle, not at the next opening.
TEST_F(PresetPanelTest, RestoredStateReachesFieldAndListAtTheNextIdle) {
  auto other = makeTyx();
  setRecord(*other, 17, "Restored current", distinctValues(17));
  setRecord(*other, 3, "Restored three", distinctValues(3));
  other->selectPreset(17);
  std::vector<unsigned char> chunk = chunkOf(*other);
  open();
  ASSERT_EQ(fx->setChunk(chunk.data(), VstInt32(chunk.size()), false), 0);
  EXPECT_NE(panel.name, "Restored current");
  editor().panelIdle();
  EXPECT_EQ(panel.name, "Restored current");
  EXPECT_EQ(panel.current, 17);
  EXPECT_EQ(panel.entries[3], "Restored three");

  fx->selectPreset(3);  // from the host's side, as a preset menu of a host does
  editor().panelIdle();
  EXPECT_EQ(panel.name, "Restored three");
  EXPECT_EQ(panel.current, 3);
}

// What the files say when something fails is read whole in the controller
// display, in its own font.
TEST(PanelMessages, EveryMessageFitsTheControllerDisplay) {
  std::vector<const char*> messages = {
      PresetFiles::kSavedDiskFull, PresetFiles::kSavedDenied,    PresetFiles::kSavedNotAFile,
      PresetFiles::kSavedFailed,   PresetFiles::kStoredDiskFull, PresetFiles::kStoredDenied,
      PresetFiles::kStoredFailed,  PresetFiles::kLoadedNotAFile, PresetFiles::kLoadedUnreadable,
      PresetFiles::kLoadedCutShort};
  for (const char* foreign : PresetFiles::kLoadedForeign) messages.push_back(foreign);
  const PanelRow* display = panelRowOfTag(kTagControllerDisplay);
  ASSERT_NE(display, nullptr);
  gui::Image none;
  CDrawContext measure(none);
  measure.setFont(CFontDesc{"Arial", kPanelFontSize});
  for (const char* text : messages)
    EXPECT_LE(measure.getStringWidth(text), display->rect.width() - 2) << text;
}

TEST_F(PresetPanelTest, LearnAndUnlearnAreAPairOfWhichAtMostOneIsOn) {
  open();
  // A real button changes its own value before it reports, so the test has to do both by hand.
  // panelIdle later compares or corrects this stored value.
  panel.values[kTagLearn] = 1.0f;
  editor().panelValueChanged(kTagLearn, 1.0f);
  EXPECT_TRUE(fx->isLearning());
  panel.values[kTagUnlearn] = 1.0f;
  editor().panelValueChanged(kTagUnlearn, 1.0f);
  EXPECT_TRUE(fx->isUnlearning());
  // The effect ends learn as soon as unlearn starts, but the learn button still holds 1 until the
  // next idle call.
  EXPECT_FALSE(fx->isLearning());
  editor().panelIdle();  // the effect turned learn off, the button follows
  EXPECT_EQ(panel.values[kTagLearn], 0.0f);
  panel.values[kTagLearn] = 1.0f;
  editor().panelValueChanged(kTagLearn, 1.0f);
  EXPECT_TRUE(fx->isLearning());
  EXPECT_FALSE(fx->isUnlearning());
  panel.values[kTagLearn] = 0.0f;
  editor().panelValueChanged(kTagLearn, 0.0f);
  EXPECT_FALSE(fx->isLearning());
}

TEST_F(PresetPanelTest, LoadButtonsAskForTheReversedOptionOnARightClick) {
  open();
  ScriptedChooser chooser;
  chooser.serve(editor());
  const struct {
    int tag;
    float value;
    const char* title;
  } cases[] = {
      {kTagBankLoad, 0.5f, "Load bank (endian-reversed)"},
      {kTagBankLoad, 1.0f, "Load bank"},
      {kTagPresetLoad, 0.5f, "Load preset (endian-reversed)"},
      {kTagMidiLoad, 0.5f, "Load MIDI settings (endian-reversed)"},
      {kTagPresetSave, 1.0f, "Save preset"},
      {kTagBankSave, 0.5f, "Save bank"},
      {kTagMidiSave, 1.0f, "Save midi settings as"},
  };
  for (const auto& c : cases) {
    chooser.requests.clear();
    editor().panelValueChanged(c.tag, c.value);
    ASSERT_EQ(chooser.requests.size(), 1u) << c.title;
    EXPECT_EQ(chooser.requests[0].title, c.title);
  }
}

// These write the product's own settings values: on Windows that is the shared
// registry key, which other tests of the suite read meanwhile.
#ifndef _WIN32
TEST_F(PresetPanelTest, LabelsStoreOnADoubleClickAndClearWithCtrl) {
  open();
  const std::string bank = config.valueFile("DefaultBank");
  const std::string preset = config.valueFile("DefaultPreset");
  const std::string midi = config.valueFile("DefaultMidi");
  editor().panelValueChanged(kTagBankLabel, 1.0f);
  editor().panelValueChanged(kTagPresetLabel, 1.0f);
  editor().panelValueChanged(kTagMidiLabel, 0.5f);  // Ctrl stores the MIDI settings too
  EXPECT_TRUE(std::filesystem::exists(bank));
  EXPECT_TRUE(std::filesystem::exists(preset));
  EXPECT_TRUE(std::filesystem::exists(midi));
  editor().panelValueChanged(kTagBankLabel, 0.5f);
  editor().panelValueChanged(kTagPresetLabel, 0.5f);
  EXPECT_FALSE(std::filesystem::exists(bank));
  EXPECT_FALSE(std::filesystem::exists(preset));
}

TEST_F(PresetPanelTest, MemosStoreAndRecallTheCurrentPreset) {
  fx->selectPreset(4);
  open();
  editor().panelValueChanged(kTagMemoAStore, 1.0f);
  const float before = fx->getParameter(kMainMix);
  // Moves the mix by at least 0.4 whatever the preset holds: 0.6 becomes 0.1 and 0.5 becomes 0.9.
  // The recall then has a real difference to undo.
  fx->setParameter(kMainMix, before > 0.5f ? 0.1f : 0.9f);
  editor().panelValueChanged(kTagMemoARecall, 1.0f);
  EXPECT_FLOAT_EQ(fx->getParameter(kMainMix), before);
  // Storing and recalling memo A must leave memo B alone, so B has no file until its own button is
  // pressed.
  EXPECT_FALSE(std::filesystem::exists(config.valueFile("MemoB")));
  editor().panelValueChanged(kTagMemoBStore, 1.0f);
  EXPECT_TRUE(std::filesystem::exists(config.valueFile("MemoB")));
}

#endif

TEST_F(PresetPanelTest, ControllerDisplayNamesTheControllerUnderThePointer) {
  open();
  fx->assignController(kMainMix, 7);
  fx->unassignParameter(kMainIn);
  // Entries up to 127 stand for the controller of the same number, 128 for a parameter without one
  // and 129 for no parameter under the pointer. The last case keeps a valid tag but lies outside
  // the window, which has to win.
  const struct {
    int tag;
    bool inWindow;
    int entry;
  } cases[] = {
      {kMainMix, true, 7},    {kMainIn, true, 128},    // "not assigned"
      {-1, true, 129},        {kTagLearn, true, 129},  // background, panel: nothing
      {kMainMix, false, 129},                          // outside the window
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    panel.underPointer = c.tag;
    panel.pointerInWindow = c.inWindow;
    editor().panelIdle();
    EXPECT_EQ(controllerEntry(), c.entry);
  }
}

TEST_F(PresetPanelTest, BankLoadedShowsInTheListOpenOrClosed) {
  ScriptedChooser chooser;
  chooser.serve(editor());
  Image bank(tyx::kBankImageSize, 0);
  putHeader(bank, tyx::kBankImageKind, false);
  for (int p = 0; p < kPresets; ++p)
    putRecord(bank, kHeader + p * kRecordBytes, "Loaded " + std::to_string(p), distinctValues(p),
              false);
  const std::string path = files.file("mine.tyb");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bank.data(), 1, bank.size(), f);
    std::fclose(f);
  }
  // Closed: the next opening shows the loaded names.
  chooser.choose(path);
  editor().loadBankFile(false);
  open();
  EXPECT_EQ(panel.entries[59], "Loaded 59");
  // Open: the list follows at once.
  setRecord(*fx, 30, "Changed", distinctValues(1));
  chooser.choose(path);
  editor().panelValueChanged(kTagBankLoad, 1.0f);
  EXPECT_EQ(panel.entries[30], "Loaded 30");
  EXPECT_EQ(panel.current, 0);
  EXPECT_EQ(panel.name, "Loaded 0");
}

TEST_F(PresetPanelTest, ClosedPanelIgnoresReports) {
  ScriptedChooser chooser;
  chooser.serve(editor());
  editor().panelValueChanged(kTagPresetRocker, 1.0f);
  editor().panelValueChanged(kTagBankSave, 1.0f);
  EXPECT_EQ(fx->getCurrentPreset(), 0);
  EXPECT_TRUE(chooser.requests.empty());
}

}  // namespace
}  // namespace tyx::test
