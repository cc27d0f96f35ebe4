// The six file operations: dialogs, the shared folder and file names, loading
// and saving, and a save that fails without harming the old file.

#include <gtest/gtest.h>

#include <filesystem>

#include "presets/image_file_support.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tyx::test {
namespace {

using Style = FileChooserRequest::Style;
using Operation = void (*)(CPresetSystemEditor&);

// Each test runs against a new effect on a reset host, with a scripted chooser standing in for the
// file dialogs. A test queues the chooser's answer first, then calls a file operation on the
// editor, and then checks the recorded request, the files in the temporary folder or the records
// in the effect's store. The folder and file names the editor remembers carry over from one
// operation to the next within a test, and several tests build on that. The two derived fixtures
// also attach a fake panel, through which they read the messages about refused loads and failed
// saves.
class PresetFilesTest : public ::testing::Test {
 protected:
  PresetFilesTest() {
    resetHost();
    fx = makeTyx();
    // The chooser serves the editor of this one effect. A test that replaces fx has to call serve
    // again, as the test of cut files does.
    chooser.serve(editor());
  }

  CPresetSystemEditor& editor() { return editorOf(*fx); }
  Record& record(int index) { return fx->presetStore()[index]; }
  // The editor reports its folder with a trailing separator, so the expected value needs one as
  // well.
  std::string folder() const { return files.path() + pathSeparator(); }

  ScopedConfigHome config;
  TemporaryFolder files;
  ScriptedChooser chooser;
  // Declared last and so destroyed first: the effect goes while the chooser, the folder and the
  // configuration home still exist.
  std::unique_ptr<Tyx> fx;
};

struct DialogCase {
  const char* label;
  // A plain function pointer, so the lambdas in the table capture nothing and get the editor as
  // their argument.
  Operation run;
  Style style;
  const char* title;
  const char* description;
  const char* extension;
};

// Three kinds of file with a load, a reversed load and a save each make nine rows. The reversed
// flag changes only the title; style, description and extension stay those of the normal load.
const DialogCase kDialogs[] = {
    {"load preset", [](CPresetSystemEditor& e) { e.loadPresetFile(false); }, Style::kOpen,
     "Load preset", "Tyx Preset", "tyx"},
    {"load preset reversed", [](CPresetSystemEditor& e) { e.loadPresetFile(true); }, Style::kOpen,
     "Load preset (endian-reversed)", "Tyx Preset", "tyx"},
    {"save preset", [](CPresetSystemEditor& e) { e.savePresetFile(); }, Style::kSave, "Save preset",
     "Tyx Preset", "tyx"},
    {"load bank", [](CPresetSystemEditor& e) { e.loadBankFile(false); }, Style::kOpen, "Load bank",
     "Tyx Bank", "tyb"},
    {"load bank reversed", [](CPresetSystemEditor& e) { e.loadBankFile(true); }, Style::kOpen,
     "Load bank (endian-reversed)", "Tyx Bank", "tyb"},
    {"save bank", [](CPresetSystemEditor& e) { e.saveBankFile(); }, Style::kSave, "Save bank",
     "Tyx Bank", "tyb"},
    {"load midi", [](CPresetSystemEditor& e) { e.loadMidiSettingsFile(false); }, Style::kOpen,
     "Load MIDI settings", "Tyx MIDI Settings", "tym"},
    {"load midi reversed", [](CPresetSystemEditor& e) { e.loadMidiSettingsFile(true); },
     Style::kOpen, "Load MIDI settings (endian-reversed)", "Tyx MIDI Settings", "tym"},
    {"save midi", [](CPresetSystemEditor& e) { e.saveMidiSettingsFile(); }, Style::kSave,
     "Save midi settings as", "Tyx MIDI Settings", "tym"},
};

TEST_F(PresetFilesTest, EachOperationAsksForItsOwnFileType) {
  for (const DialogCase& c : kDialogs) {
    SCOPED_TRACE(c.label);
    chooser.requests.clear();
    c.run(editor());
    // The list was cleared before the call, so a size of one means that this operation opened
    // exactly one dialog. It has to be an ASSERT, because front() on an empty vector is undefined.
    ASSERT_EQ(chooser.requests.size(), 1u);
    const FileChooserRequest& request = chooser.requests.front();
    EXPECT_EQ(request.style, c.style);
    EXPECT_EQ(request.title, c.title);
    EXPECT_EQ(request.fileTypeDescription, c.description);
    EXPECT_EQ(request.extension, c.extension);
  }
}

TEST_F(PresetFilesTest, WithoutAWindowNoDialogOpens) {
  editor().presetFiles().allowDialogs(false);
  for (const DialogCase& c : kDialogs) c.run(editor());
  EXPECT_TRUE(chooser.requests.empty());
}

TEST_F(PresetFilesTest, WorkingDirectoryIsTheStartUntilTheStoreReplacesIt) {
  const std::string working = std::filesystem::current_path().string();
  ASSERT_FALSE(working.empty());
  // The store is empty, so the stored folder replaced the working one with nothing.
  EXPECT_STREQ(editor().currentDirectory(), "");
  CPresetSystemEditor own(fx.get(), nullptr);  // a second editor, not attached
  EXPECT_EQ(std::string(own.currentDirectory()), working + pathSeparator());
}

// The folder is shared by the three kinds: a single preset save sets it, and the bank and MIDI
// dialogs must then start there too.
TEST_F(PresetFilesTest, ChosenFileSetsTheFolderOfEveryNextDialog) {
  chooser.choose(files.file("mine.tyx"));
  editor().savePresetFile();
  EXPECT_EQ(std::string(editor().currentDirectory()), folder());
  EXPECT_STREQ(editor().presetFileName(), "mine.tyx");

  for (const DialogCase& c : kDialogs) {
    SCOPED_TRACE(c.label);
    chooser.requests.clear();
    c.run(editor());
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests.front().initialDirectory, folder());
  }
}

TEST_F(PresetFilesTest, SaveDialogOffersTheLastNameOfItsOwnKind) {
  chooser.choose(files.file("drums.tyb"));
  editor().saveBankFile();
  // Nothing has written lead.tyx, so this load finds no file, yet its name must still be offered
  // by the next preset save. The remembered name comes from the choice, not from a successful
  // read.
  chooser.choose(files.file("lead.tyx"));
  editor().loadPresetFile(false);

  chooser.requests.clear();
  editor().saveBankFile();
  editor().savePresetFile();
  editor().saveMidiSettingsFile();
  ASSERT_EQ(chooser.requests.size(), 3u);
  // The requests are in call order: bank, preset, MIDI. No MIDI file was chosen before, so the
  // third offers an empty name instead of borrowing one from another kind.
  EXPECT_EQ(chooser.requests[0].defaultFileName, "drums.tyb");
  EXPECT_EQ(chooser.requests[1].defaultFileName, "lead.tyx");
  EXPECT_EQ(chooser.requests[2].defaultFileName, "");
  EXPECT_STREQ(editor().bankFileName(), "drums.tyb");
  EXPECT_STREQ(editor().midiFileName(), "");
}

TEST_F(PresetFilesTest, PathWithoutFolderChangesNothing) {
  chooser.choose(files.file("first.tyx"));
  editor().savePresetFile();
  const Image first = readWholeFile(files.file("first.tyx"));
  // Changing record 0 after the save makes both possible mistakes visible: saving over first.tyx
  // would alter its bytes, and loading it would bring the old name back.
  setRecord(*fx, 0, "Changed", distinctValues(4));

  chooser.choose("second.tyx");
  editor().savePresetFile();
  chooser.choose("second.tyx");
  editor().loadPresetFile(false);

  EXPECT_EQ(std::string(editor().currentDirectory()), folder());
  EXPECT_STREQ(editor().presetFileName(), "first.tyx");
  EXPECT_EQ(readWholeFile(files.file("first.tyx")), first);
  EXPECT_EQ(recordName(record(0)), "Changed");
  // A bare name would resolve against the working directory of the process, so that is where a
  // stray file would turn up.
  EXPECT_FALSE(std::filesystem::exists("second.tyx"));
}

TEST_F(PresetFilesTest, CancelledOrManifoldChoiceChangesNothing) {
  chooser.cancel();
  editor().savePresetFile();
  // An answer is a list of paths and choose() takes a single one, so the answer with two is queued
  // by hand.
  chooser.answers.push_back({files.file("a.tyx"), files.file("b.tyx")});
  editor().savePresetFile();
  EXPECT_STREQ(editor().currentDirectory(), "");
  EXPECT_STREQ(editor().presetFileName(), "");
  EXPECT_TRUE(namesInFolder(files.path()).empty());
}

TEST_F(PresetFilesTest, SavedFilesHaveTheirImageSizes) {
  chooser.choose(files.file("p.tyx"));
  editor().savePresetFile();
  chooser.choose(files.file("b.tyb"));
  editor().saveBankFile();
  chooser.choose(files.file("m.tym"));
  editor().saveMidiSettingsFile();
  EXPECT_EQ(readWholeFile(files.file("p.tyx")).size(), size_t{tyx::kPresetImageSize});
  EXPECT_EQ(readWholeFile(files.file("b.tyb")).size(), size_t{tyx::kBankImageSize});
  EXPECT_EQ(readWholeFile(files.file("m.tym")).size(), size_t{tyx::kMidiImageSize});
  // Comparing the whole listing also shows that saving leaves no helper files behind.
  EXPECT_EQ(namesInFolder(files.path()), (std::vector<std::string>{"b.tyb", "m.tym", "p.tyx"}));
}

TEST_F(PresetFilesTest, SaveAddsTheExtensionToABareName) {
  chooser.choose(files.file("bare"));
  editor().saveBankFile();
  EXPECT_STREQ(editor().bankFileName(), "bare.tyb");
  EXPECT_EQ(readWholeFile(files.file("bare.tyb")).size(), size_t{tyx::kBankImageSize});
}

TEST_F(PresetFilesTest, SavedPresetLoadsBackIntoAnotherPreset) {
  setRecord(*fx, 6, "Saved sound", distinctValues(6));
  fx->selectPreset(6);
  chooser.choose(files.file("sound.tyx"));
  editor().savePresetFile();

  // A preset is loaded into whichever one is current, not into the slot it was saved from: saved
  // from 6, it must arrive in 20, and the selection must stay at 20.
  fx->selectPreset(20);
  chooser.choose(files.file("sound.tyx"));
  editor().loadPresetFile(false);

  EXPECT_EQ(fx->getCurrentPreset(), 20);
  EXPECT_EQ(recordName(record(20)), "Saved sound");
  EXPECT_EQ(recordValues(record(20)), distinctValues(6));
}

TEST_F(PresetFilesTest, SavedBankAndMidiSettingsLoadBack) {
  for (int p = 0; p < kPresets; ++p) setRecord(*fx, p, "B" + std::to_string(p), distinctValues(p));
  // Parameter kFirstAssignment + n holds the controller assigned to parameter n. With n = 3,
  // controller 42 is encoded here and read back below through getControllerOfParameter(3).
  fx->setParameter(kFirstAssignment + 3, CPresetSystemEffect::encodeController(42));
  chooser.choose(files.file("all.tyb"));
  editor().saveBankFile();
  chooser.choose(files.file("all.tym"));
  editor().saveMidiSettingsFile();

  // Everything saved is overwritten before loading; otherwise the final checks would pass on what
  // was still in memory.
  for (int p = 0; p < kPresets; ++p) setRecord(*fx, p, "X", distinctValues(0));
  fx->setParameter(kFirstAssignment + 3, CPresetSystemEffect::encodeController(7));
  chooser.choose(files.file("all.tyb"));
  editor().loadBankFile(false);
  chooser.choose(files.file("all.tym"));
  editor().loadMidiSettingsFile(false);

  for (int p = 0; p < kPresets; ++p) EXPECT_EQ(recordName(record(p)), "B" + std::to_string(p));
  EXPECT_EQ(fx->getControllerOfParameter(3), 42);
  EXPECT_STREQ(editor().bankFileName(), "all.tyb");
  EXPECT_STREQ(editor().midiFileName(), "all.tym");
}

// A cut file is refused before anything is applied; one that ends between
// records loads the records it holds and no invented zeros.
TEST_F(PresetFilesTest, CutFilesLoadOnlyWholeRecords) {
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(c.label);
    // Every case starts from a new effect, since a cut that ends between records may change the
    // store. The chooser must then be connected again, because the editor it served went with the
    // old effect.
    resetHost();
    fx = makeTyx();
    chooser.serve(editor());
    // With preset 7 current, a preset load that went to slot 0 by mistake would show up. The same
    // 7 is handed to the check below.
    fx->selectPreset(7);
    Image image = wholeImage(c.kind);
    image.resize(c.length);
    const std::string path = files.file("cut");
    ASSERT_TRUE(writeWholeFile(path, image));
    const PresetState before = presetStateOf(*fx);
    chooser.choose(path);
    if (c.kind == ImageKind::kPreset) editor().loadPresetFile(false);
    if (c.kind == ImageKind::kBank) editor().loadBankFile(false);
    if (c.kind == ImageKind::kMidi) editor().loadMidiSettingsFile(false);
    expectCutImageApplied(c, before, presetStateOf(*fx), 7);
  }
}

TEST_F(PresetFilesTest, LongerFileIsReadUpToItsImage) {
  Image image = presetImage("Long", distinctValues(9));
  // The 1000 extra bytes are 0xFF rather than zero, so reading them into the record would spoil
  // the name or the values.
  image.resize(image.size() + 1000, 0xFF);
  ASSERT_TRUE(writeWholeFile(files.file("long.tyx"), image));
  chooser.choose(files.file("long.tyx"));
  editor().loadPresetFile(false);
  EXPECT_EQ(recordName(record(0)), "Long");
  EXPECT_EQ(recordValues(record(0)), distinctValues(9));
}

TEST_F(PresetFilesTest, MissingFileLoadsNothing) {
  const std::string name = recordName(record(0));
  chooser.choose(files.file("absent.tyx"));
  editor().loadPresetFile(false);
  EXPECT_EQ(recordName(record(0)), name);
  EXPECT_STREQ(editor().presetFileName(), "absent.tyx");
}

// Permission bits and the limits below are POSIX's.
#ifndef _WIN32
TEST_F(PresetFilesTest, ReadOnlyPresetFileStillLoads) {
  ASSERT_TRUE(
      writeWholeFile(files.file("factory.tyx"), presetImage("Read only", distinctValues(2))));
  // Without write permission, an open that also asks for writing fails for an ordinary user, so
  // loading must open the file for reading only.
  ASSERT_EQ(chmod(files.file("factory.tyx").c_str(), 0444), 0);
  chooser.choose(files.file("factory.tyx"));
  editor().loadPresetFile(false);
  EXPECT_EQ(recordName(record(0)), "Read only");
}
#endif

TEST_F(PresetFilesTest, BankFileLoadedAsPresetIsRejected) {
  chooser.choose(files.file("bank.tyb"));
  editor().saveBankFile();
  // The name and values differ from those in the bank file, so applying its first record would be
  // noticed. Surplus length alone is no ground for refusal, as the test of the longer file shows;
  // the content has to decide.
  setRecord(*fx, 0, "Untouched", distinctValues(3));
  chooser.choose(files.file("bank.tyb"));
  editor().loadPresetFile(false);
  EXPECT_EQ(recordName(record(0)), "Untouched");
  EXPECT_EQ(recordValues(record(0)), distinctValues(3));
}

// A load the file refuses says why in the controller display for a few
// seconds, and changes nothing.
class RefusedLoadTest : public PresetFilesTest {
 protected:
  RefusedLoadTest() { editor().attachPanel(&panel); }
  // The panel is a member of this class and is destroyed before the base class releases the
  // effect. Detaching it here keeps the editor from holding a pointer to a panel that is gone.
  ~RefusedLoadTest() override { editor().detachPanel(); }

  FakePanel panel;
};

TEST_F(RefusedLoadTest, EachRefusalIsSaidAndChangesNothing) {
  ASSERT_TRUE(writeWholeFile(files.file("bank.tyb"), wholeImage(ImageKind::kBank)));
  Image cut = wholeImage(ImageKind::kPreset);
  // A preset shortened to 100 bytes must be reported as cut, not as the wrong kind of file, which
  // is the answer bank.tyb gets.
  cut.resize(100);
  ASSERT_TRUE(writeWholeFile(files.file("cut.tyx"), cut));
  std::filesystem::create_directory(files.file("folder.tyx"));
  struct Case {
    const char* file;
    void (CPresetSystemEditor::*load)(bool);
    const char* said;
  };
  // bank.tyb appears twice because the wording depends on the kind that was asked for. The order
  // matters at the end: the message of the last row is the one the timing check below expects to
  // find.
  const Case cases[] = {
      {"bank.tyb", &CPresetSystemEditor::loadPresetFile, "not a Tyx 27 preset"},
      {"cut.tyx", &CPresetSystemEditor::loadPresetFile, "file cut short"},
      {"folder.tyx", &CPresetSystemEditor::loadPresetFile, "not a file"},
      {"missing.tyx", &CPresetSystemEditor::loadPresetFile, "cannot read file"},
      {"bank.tyb", &CPresetSystemEditor::loadMidiSettingsFile, "no Tyx 27 MIDI file"},
  };
  fx->selectPreset(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const PresetState before = presetStateOf(*fx);
    panel.message.clear();
    chooser.choose(files.file(c.file));
    (editor().*c.load)(false);
    EXPECT_EQ(panel.message, c.said);
    EXPECT_TRUE(presetStateOf(*fx) == before);
  }
  // The controller's names come back after a few seconds.
  panel.now += 2999;
  // The fake panel's clock counts milliseconds and moves only when the test advances it. At 2999
  // the message must still stand; one more makes 3000, and the next idle call clears it.
  editor().panelIdle();
  EXPECT_EQ(panel.message, "no Tyx 27 MIDI file");
  panel.now += 1;
  editor().panelIdle();
  EXPECT_EQ(panel.message, "");
}

#ifndef _WIN32
// A pipe chosen by mistake is refused at once: nothing waits for a writer.
TEST_F(RefusedLoadTest, APipeIsRefusedWithoutWaiting) {
  const std::string pipe = files.file("pipe.tyb");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const PresetState before = presetStateOf(*fx);
  chooser.choose(pipe);
  editor().loadBankFile(false);  // would block for ever on the old open
  EXPECT_EQ(panel.message, "not a file");
  EXPECT_TRUE(presetStateOf(*fx) == before);
}

// The old file must survive any failure of the new one, and the user hears of it.
class FailedSaveTest : public PresetFilesTest {
 protected:
  FailedSaveTest() { editor().attachPanel(&panel); }
  ~FailedSaveTest() override { editor().detachPanel(); }

  // Leaves the "Old" bank on disk and a different one in memory: preset p is saved with
  // distinctValues(p) and then gets distinctValues(p + 1). Any byte of a later save that reached
  // the file would therefore show.
  void saveOldBank() {
    for (int p = 0; p < kPresets; ++p) setRecord(*fx, p, "Old", distinctValues(p));
    chooser.choose(files.file("keep.tyb"));
    editor().saveBankFile();
    old = readWholeFile(files.file("keep.tyb"));
    ASSERT_EQ(old.size(), size_t{tyx::kBankImageSize});
    for (int p = 0; p < kPresets; ++p) setRecord(*fx, p, "New", distinctValues(p + 1));
  }
  // The listing is checked along with the bytes, so a half-written file left beside the old one
  // fails the test too.
  void expectOldFileIntact() {
    EXPECT_EQ(readWholeFile(files.file("keep.tyb")), old);
    EXPECT_EQ(namesInFolder(files.path()), std::vector<std::string>{"keep.tyb"});
  }
  Image old;
  FakePanel panel;
};

TEST_F(FailedSaveTest, FullDiskLeavesTheOldFile) {
  saveOldBank();
  // A file size limit below the image makes every write run out of room, for
  // root as well; the signal it raises is ignored so the write just fails.
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  // Only the soft limit is lowered. The hard limit stays as it was, which lets a process without
  // privileges raise the soft one again afterwards.
  small.rlim_cur = 1024;
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  chooser.choose(files.file("keep.tyb"));
  editor().saveBankFile();
  // The limit applies to every file the process writes, so it is lifted before the checks. The
  // signal handler comes back after that, so that no write can meet the limit with the default
  // action, which ends the process.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);
  expectOldFileIntact();
  // Past the size limit a write fails with EFBIG rather than the ENOSPC of a disk that is really
  // full; the user must read the same message for it.
  EXPECT_EQ(panel.message, "not saved: disk full");
  // A default stored onto a full disk is not silent either.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  signal(SIGXFSZ, SIG_IGN);
  // No file is chosen for this one: it goes to the settings store, and its message says "stored"
  // instead of "saved".
  editor().storeDefaultBank();
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(panel.message, "not stored: disk full");
}

TEST_F(FailedSaveTest, AFolderInTheFilesPlaceIsLeftAlone) {
  // The folder's name already carries the bank extension, so the save aims at exactly this path.
  std::filesystem::create_directory(files.file("taken.tyb"));
  chooser.choose(files.file("taken.tyb"));
  editor().saveBankFile();
  EXPECT_EQ(panel.message, "cannot save there");
  EXPECT_TRUE(std::filesystem::is_directory(files.file("taken.tyb")));
}

TEST_F(FailedSaveTest, ReadOnlyFolderLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  saveOldBank();
  // This comes after the first save, which still has to write here. Mode 0555 forbids adding,
  // renaming or removing entries, while keep.tyb itself stays writable. Overwriting it in place
  // would succeed, so the expected failure also shows that a save needs a new entry in the folder.
  ASSERT_EQ(chmod(files.path().c_str(), 0555), 0);
  chooser.choose(files.file("keep.tyb"));
  editor().saveBankFile();
  // Write permission returns before the checks, so the folder can be emptied whatever their
  // result.
  chmod(files.path().c_str(), 0755);
  expectOldFileIntact();
  EXPECT_EQ(panel.message, "not saved: denied");
}
#endif

}  // namespace
}  // namespace tyx::test
