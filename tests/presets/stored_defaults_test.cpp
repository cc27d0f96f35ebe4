// The settings store as every new instance sees it: default bank, preset and
// MIDI settings, the two memories and the dialog paths.

#include <gtest/gtest.h>

#include "platform/os/settings_store.h"
#include "presets/factory_presets.h"
#include "presets/image_file_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tyx::test {
namespace {

// Checks what a new effect instance takes from the settings store and what an earlier one leaves
// there. A typical test fills records of one instance, has its editor store them, lets the
// instance go at the end of an inner scope, then makes another and compares its records,
// parameters or controllers. The store is the only link between the two, and the config member
// gives each test an empty one on Linux. The last fixture puts raw value files into the store
// before the first instance is made, to show how long, garbled or over-long content is read.
class StoredDefaultsTest : public ::testing::Test {
 protected:
  StoredDefaultsTest() { resetHost(); }

  static CPresetSystemEditor& editor(Tyx& effect) { return editorOf(effect); }
  static Record& record(Tyx& effect, int index) { return effect.presetStore()[index]; }

  static void expectFactoryPresets(Tyx& effect) {
    // The ASSERT macros leave only this helper at the first mismatch; the calling test carries on.
    for (int p = 0; p < kPresets; ++p) {
      ASSERT_EQ(recordName(record(effect, p)), kFactoryPresets[p].name) << p;
      for (int i = 0; i < kValues; ++i)
        ASSERT_FLOAT_EQ(CPresetSystemEffect::presetValue(record(effect, p), i),
                        static_cast<float>(kFactoryPresets[p].values[i]))
            << p << " " << i;
    }
  }

  static std::vector<int> controllers(Tyx& effect) {
    std::vector<int> result(kValues);
    for (int p = 0; p < kValues; ++p) result[p] = effect.getControllerOfParameter(p);
    return result;
  }

  // The values as the store holds them, on either system.
  static std::string storedText(const char* name) {
    // A value that was never written reads as empty text, which the path test relies on before the
    // first instance is gone.
    return SettingsStore("Vantrel", "Tyx27").readText(name);
  }

  // Built before the constructor body runs and destroyed after the test body's local instances, so
  // what an instance saves in its destructor still lands in this sandbox.
  ScopedConfigHome config;
};

TEST_F(StoredDefaultsTest, EmptyStoreLeavesFactoryPresetsAndDefaultAssignment) {
  // The expected map comes from an instance explicitly told to take the default one, so the test
  // needs no table of its own. That instance is gone before fx is made.
  const std::vector<int> defaults = [] {
    auto reference = makeTyx();
    reference->setDefaultControllerMap();
    return controllers(*reference);
  }();
  auto fx = makeTyx();
  EXPECT_EQ(fx->getCurrentPreset(), 0);
  expectFactoryPresets(*fx);
  EXPECT_EQ(controllers(*fx), defaults);
  EXPECT_STREQ(editor(*fx).currentDirectory(), "");
  EXPECT_STREQ(editor(*fx).presetFileName(), "");
}

TEST_F(StoredDefaultsTest, DefaultBankReachesTheNextInstanceWithPresetZeroCurrent) {
  {
    auto first = makeTyx();
    for (int p = 0; p < kPresets; ++p)
      setRecord(*first, p, "Mine " + std::to_string(p), distinctValues(p));
    // A current preset other than 0 shows that the next instance starts at 0 by itself and not
    // because the storing one stood there.
    first->selectPreset(17);
    editor(*first).storeDefaultBank();
  }
#ifndef _WIN32
  struct stat status;
  ASSERT_EQ(stat(config.valueFile("DefaultBank").c_str(), &status), 0);
  // The stored value is exactly one bank image, with nothing before or after it.
  EXPECT_EQ(status.st_size, tyx::kBankImageSize);
#endif

  auto next = makeTyx();
  EXPECT_EQ(next->getCurrentPreset(), 0);
  for (int p = 0; p < kPresets; ++p) {
    EXPECT_EQ(recordName(record(*next, p)), "Mine " + std::to_string(p));
    EXPECT_EQ(recordValues(record(*next, p)), distinctValues(p)) << p;
  }
  // The live parameters are checked besides the record, since a default that reached only the
  // store of presets would leave the sound unchanged.
  for (int i = 0; i < kValues; ++i) EXPECT_FLOAT_EQ(next->getParameter(i), distinctValues(0)[i]);
}

TEST_F(StoredDefaultsTest, DefaultPresetWinsOverTheBanksFirstPreset) {
  {
    auto first = makeTyx();
    for (int p = 0; p < kPresets; ++p)
      setRecord(*first, p, "Bank " + std::to_string(p), distinctValues(p));
    // The bank is stored before record 3 is overwritten, so the stored bank still holds "Bank 3"
    // there. The loop from 1 below would fail at 3 if the order were swapped.
    editor(*first).storeDefaultBank();
    setRecord(*first, 3, "Favourite", distinctValues(40));
    // storeDefaultPreset takes the current preset, so 3 must be selected first.
    first->selectPreset(3);
    editor(*first).storeDefaultPreset();
  }
  auto next = makeTyx();
  EXPECT_EQ(next->getCurrentPreset(), 0);
  // The default preset lands in record 0, where the new instance starts, and not in record 3 it
  // was taken from.
  EXPECT_EQ(recordName(record(*next, 0)), "Favourite");
  EXPECT_EQ(recordValues(record(*next, 0)), distinctValues(40));
  for (int p = 1; p < kPresets; ++p)
    EXPECT_EQ(recordName(record(*next, p)), "Bank " + std::to_string(p));
  for (int i = 0; i < kValues; ++i) EXPECT_FLOAT_EQ(next->getParameter(i), distinctValues(40)[i]);
}

TEST_F(StoredDefaultsTest, ClearedDefaultsGiveTheFactoryPresetsAgain) {
  {
    auto first = makeTyx();
    setRecord(*first, 0, "Gone soon", distinctValues(1));
    editor(*first).storeDefaultBank();
    editor(*first).storeDefaultPreset();
    // Both must be cleared: either one left behind would still replace factory preset 0.
    editor(*first).clearDefaultBank();
    editor(*first).clearDefaultPreset();
    editor(*first).clearDefaultBank();  // nothing left to delete: harmless
  }
  auto next = makeTyx();
  expectFactoryPresets(*next);
}

TEST_F(StoredDefaultsTest, DefaultMidiSettingsReachTheNextInstance) {
  {
    auto first = makeTyx();
    for (int p = 0; p < kValues; ++p)
      first->setParameter(kFirstAssignment + p, CPresetSystemEffect::encodeController(127 - p));
    editor(*first).storeDefaultMidi();
  }
  auto next = makeTyx();
  for (int p = 0; p < kValues; ++p) EXPECT_EQ(next->getControllerOfParameter(p), 127 - p) << p;
}

TEST_F(StoredDefaultsTest, MemoRecalledBeforeStoringChangesNothing) {
  auto fx = makeTyx();
  setRecord(*fx, 0, "As it was", distinctValues(2));
  editor(*fx).recallMemo(tyx::kMemoA);
  EXPECT_EQ(recordName(record(*fx, 0)), "As it was");
  EXPECT_EQ(recordValues(record(*fx, 0)), distinctValues(2));
}

TEST_F(StoredDefaultsTest, RecallReplacesNameAndValuesOfTheCurrentPreset) {
  auto fx = makeTyx();
  setRecord(*fx, 5, "Take A", distinctValues(10));
  fx->selectPreset(5);
  editor(*fx).storeMemo(tyx::kMemoA);
  // Memory B is taken from the same preset with new content, so A can only come back right if the
  // two memories are kept apart.
  setRecord(*fx, 5, "Take B", distinctValues(11));
  fx->selectPreset(5);
  editor(*fx).storeMemo(tyx::kMemoB);

  // Recall writes into whichever preset is current, so the content taken from 5 must turn up in 9.
  fx->selectPreset(9);
  editor(*fx).recallMemo(tyx::kMemoA);
  EXPECT_EQ(recordName(record(*fx, 9)), "Take A");
  EXPECT_EQ(recordValues(record(*fx, 9)), distinctValues(10));
  for (int i = 0; i < kValues; ++i) EXPECT_FLOAT_EQ(fx->getParameter(i), distinctValues(10)[i]);

  editor(*fx).recallMemo(tyx::kMemoB);
  EXPECT_EQ(recordName(record(*fx, 9)), "Take B");
  EXPECT_EQ(recordValues(record(*fx, 9)), distinctValues(11));
  EXPECT_EQ(fx->getCurrentPreset(), 9);
}

TEST_F(StoredDefaultsTest, MemoryCarriesAPresetToAnotherInstance) {
  {
    // The memories live in the settings store, not in the instance, so they outlast the one that
    // filled them.
    auto first = makeTyx();
    setRecord(*first, 0, "Travelling", distinctValues(12));
    editor(*first).storeMemo(tyx::kMemoB);
  }
  auto next = makeTyx();
  next->selectPreset(2);
  editor(*next).recallMemo(tyx::kMemoB);
  EXPECT_EQ(recordName(record(*next, 2)), "Travelling");
}

TEST_F(StoredDefaultsTest, PathsAreSavedAtDestructionAndLoadedByTheNextInstance) {
  TemporaryFolder files;
  // Declared before the instances whose editors it serves, so it is destroyed after them.
  ScriptedChooser chooser;
  {
    auto first = makeTyx();
    chooser.serve(editor(*first));
    chooser.choose(files.file("kit.tyb"));
    editor(*first).saveBankFile();
    chooser.choose(files.file("lead.tyx"));
    editor(*first).savePresetFile();
    // Saving files changes the paths only in the editor; the store gets them when first is
    // destroyed at the end of this scope.
    EXPECT_EQ(storedText("CurrDir"), "");
  }
  // The stored folder ends with the separator, whereas files.path() does not.
  const std::string folder = files.path() + pathSeparator();
  EXPECT_EQ(storedText("CurrDir"), folder);
#ifndef _WIN32
  EXPECT_EQ(readWholeFile(config.valueFile("CurrDir")).size(), folder.size());  // no terminator
#endif
  EXPECT_EQ(storedText("CurrMidi"), "");

  auto next = makeTyx();
  EXPECT_EQ(std::string(editor(*next).currentDirectory()), folder);
  EXPECT_STREQ(editor(*next).bankFileName(), "kit.tyb");
  EXPECT_STREQ(editor(*next).presetFileName(), "lead.tyx");
  EXPECT_STREQ(editor(*next).midiFileName(), "");
  chooser.serve(editor(*next));
  // Drops the requests of the two saves, so the one counted below belongs to the load.
  chooser.requests.clear();
  editor(*next).loadMidiSettingsFile(false);
  // An ASSERT, because front() on an empty list would be undefined.
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests.front().initialDirectory, folder);
}

// A stored default cut short is refused and the factory presets stay (a
// default bank of 5 bytes once silenced every new instance); one that ends
// between records applies the records it holds.
TEST_F(StoredDefaultsTest, CutDefaultsApplyOnlyWholeRecords) {
  // Taken while the store is still empty, so this is the pure factory state each case is compared
  // with.
  const PresetState factory = presetStateOf(*makeTyx());
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(c.label);
    Image image = wholeImage(c.kind);
    image.resize(c.length);
    const char* name = c.kind == ImageKind::kBank     ? "DefaultBank"
                       : c.kind == ImageKind::kPreset ? "DefaultPreset"
                                                      : "DefaultMidi";
    ASSERT_TRUE(SettingsStore("Vantrel", "Tyx27").writeBinary(name, image.data(), image.size()));
    auto fx = makeTyx();
    expectCutImageApplied(c, factory, presetStateOf(*fx), 0);
    // With no whole record to apply, the main output must keep its non-zero factory level.
    if (c.wholeUnits == 0) {
      EXPECT_NE(fx->getParameter(kMainOut), 0.0f) << "not silenced";
    }
    // All cases share one store, so a value left here would also be applied in later cases; a
    // leftover preset, for instance, would override record 0 of a bank.
    SettingsStore("Vantrel", "Tyx27").remove(name);
  }
}

// The store's files are Linux's; the registry values are the Windows tests'.
#ifndef _WIN32
// Value files put there by hand: short, long, garbage, over-long text.
class StoredValueFilesTest : public StoredDefaultsTest {
 protected:
  void putValue(const std::string& name, const Image& bytes) {
    // mkdir makes one level at a time and fails on a folder that exists, so putValue works once
    // per test and only before anything else has created the store's folders.
    ASSERT_EQ(mkdir((config.path() + "/Vantrel").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(config.storeFolder().c_str(), 0700), 0);
    ASSERT_TRUE(writeWholeFile(config.valueFile(name), bytes));
  }
};

TEST_F(StoredValueFilesTest, LongerValueIsReadUpToItsImage) {
  Image image = presetImage("Long", distinctValues(15));
  // The 300 extra bytes are non-zero, so reading past the image would show up in the result.
  image.resize(image.size() + 300, 0x7F);
  putValue("DefaultPreset", image);
  auto fx = makeTyx();
  EXPECT_EQ(recordName(record(*fx, 0)), "Long");
  EXPECT_EQ(recordValues(record(*fx, 0)), distinctValues(15));
}

TEST_F(StoredValueFilesTest, GarbageIsRejected) {
  Image garbage(tyx::kBankImageSize);
  // The size is right, so only the content can give it away. The bytes start 7, 38, 69, 100 and
  // wrap at 256, the same on each run.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i * 31 + 7);
  putValue("DefaultBank", garbage);
  auto fx = makeTyx();
  expectFactoryPresets(*fx);
}

TEST_F(StoredValueFilesTest, OverlongTextIsCutToTheLongestPath) {
  // 400 characters are more than kMaxPathChars; exactly that many must remain, with no separator
  // added.
  const std::string longFolder(400, 'd');
  putValue("CurrDir", Image(longFolder.begin(), longFolder.end()));
  auto fx = makeTyx();
  EXPECT_EQ(std::string(editor(*fx).currentDirectory()),
            std::string(tyx::PresetFiles::kMaxPathChars, 'd'));
}
#endif

}  // namespace
}  // namespace tyx::test
