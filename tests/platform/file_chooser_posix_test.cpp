// The Linux file dialog: zenity or kdialog started without a shell, the answer
// read from its output; the test hook and the default extension.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/os/file_chooser.h"
#include "support/temporary_folder.h"

namespace tyx::test {
namespace {

using Style = FileChooserRequest::Style;

// The lines without their line ends. A file that does not exist gives an empty list, so tests
// check the count before they index into it.
std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One request for both styles; only title and default name differ. Opening has no default name, so
// the dialog gets the bare folder.
FileChooserRequest presetRequest(Style style) {
  FileChooserRequest request;
  request.style = style;
  request.title = style == Style::kSave ? "Save preset" : "Load preset";
  request.initialDirectory = "/home/me/sounds/";
  request.fileTypeDescription = "Tyx Preset";
  request.extension = "tyx";
  request.defaultFileName = style == Style::kSave ? "lead.tyx" : "";
  return request;
}

// A folder of stand-in dialogs that is the whole search path: each writes its
// arguments one per line and answers what the test asks for.
class DialogProgramsTest : public ::testing::Test {
 protected:
  DialogProgramsTest() {
    const char* path = std::getenv("PATH");
    // Remembers whether PATH was set at all, since an unset variable and an empty one must be
    // restored differently.
    hadPath_ = path != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (path) path_ = path;
    setenv("PATH", programs.path().c_str(), 1);
  }
  ~DialogProgramsTest() override {
    if (hadPath_)
      setenv("PATH", path_.c_str(), 1);
    else
      unsetenv("PATH");
  }

  // Writes an executable shell script under the dialog's name. It empties the argument file first,
  // so an earlier run leaves no lines behind. The answer is placed between single quotes and must
  // not contain one. PATH holds nothing but these scripts, so the script gets by with what the
  // shell itself offers.
  void install(const std::string& name, const std::string& answer, int status) {
    const std::string script = "#!/bin/sh\n: > '" + arguments() +
                               "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + arguments() +
                               "'; done\nprintf '%s' '" + answer + "'\nexit " +
                               std::to_string(status) + "\n";
    const std::string file = programs.file(name);
    ASSERT_TRUE(writeWholeFile(file, std::vector<unsigned char>(script.begin(), script.end())));
    ASSERT_EQ(chmod(file.c_str(), 0755), 0);
  }
  // Kept in a second folder, so that the search path holds only programs.
  std::string arguments() const { return output.file("arguments"); }

  TemporaryFolder programs;
  TemporaryFolder output;

 private:
  bool hadPath_ = false;
  std::string path_;
};

// With an empty search path neither program can start, and the result is the same as for a
// cancelled dialog.
TEST_F(DialogProgramsTest, NoDialogProgramMeansNoChoice) {
  EXPECT_TRUE(runFileChooser(presetRequest(Style::kOpen)).empty());
}

TEST_F(DialogProgramsTest, ZenityOpensInTheFolderWithTheFileType) {
  // The answer ends with a line break, as the real program prints it; the result must come without
  // it.
  install("zenity", "/home/me/sounds/pad.tyx\n", 0);
  EXPECT_EQ(runFileChooser(presetRequest(Style::kOpen)),
            std::vector<std::string>{"/home/me/sounds/pad.tyx"});
  // The whole list is compared, so neither an extra argument nor another order passes. The folder
  // keeps its final slash, which tells zenity to open in it and not to select it.
  const std::vector<std::string> expected = {"--file-selection", "--title=Load preset",
                                             "--filename=/home/me/sounds/",
                                             "--file-filter=Tyx Preset (*.tyx) | *.tyx"};
  EXPECT_EQ(linesOf(arguments()), expected);
}

TEST_F(DialogProgramsTest, ZenitySaveOffersTheDefaultName) {
  install("zenity", "/home/me/sounds/new\n", 0);
  // The extension of the file type joins a bare name.
  EXPECT_EQ(runFileChooser(presetRequest(Style::kSave)),
            std::vector<std::string>{"/home/me/sounds/new.tyx"});
  const std::vector<std::string> lines = linesOf(arguments());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "--title=Save preset");
  EXPECT_EQ(lines[2], "--save");
  EXPECT_EQ(lines[3], "--filename=/home/me/sounds/lead.tyx");
}

// Zenity exits with 1 when the user cancels.
TEST_F(DialogProgramsTest, CancelledDialogGivesNothing) {
  install("zenity", "", 1);
  EXPECT_TRUE(runFileChooser(presetRequest(Style::kOpen)).empty());
}

// The exit status outranks the output: a path printed by a program that failed must not be used.
TEST_F(DialogProgramsTest, FailedDialogGivesNothingEvenWithOutput) {
  install("zenity", "/some/path.tyx\n", 5);
  EXPECT_TRUE(runFileChooser(presetRequest(Style::kOpen)).empty());
}

// Only kdialog is installed, so the chooser has to move on after failing to find zenity. Kdialog
// takes title, path and filter as separate arguments, and the chosen name keeps its one extension.
TEST_F(DialogProgramsTest, KdialogServesWhenZenityIsMissing) {
  install("kdialog", "/home/me/sounds/bass.tyx\n", 0);
  EXPECT_EQ(runFileChooser(presetRequest(Style::kSave)),
            std::vector<std::string>{"/home/me/sounds/bass.tyx"});
  const std::vector<std::string> expected = {"--title", "Save preset", "--getsavefilename",
                                             "/home/me/sounds/lead.tyx", "Tyx Preset (*.tyx)"};
  EXPECT_EQ(linesOf(arguments()), expected);
}

TEST_F(DialogProgramsTest, ArgumentsReachTheProgramLiterallyWithoutAShell) {
  install("zenity", "", 1);
  const std::string marker = output.file("touched");
  FileChooserRequest request = presetRequest(Style::kOpen);
  // A shell would expand the substitutions and split the title at its blanks. Finding the exact
  // text as a single argument shows that none of this happened; the quotes in the folder name test
  // the same for the path.
  request.title = "Load $(touch " + marker + "); `touch " + marker + "` *";
  request.initialDirectory = "/a folder/with 'quotes'/";
  runFileChooser(request);
  const std::vector<std::string> lines = linesOf(arguments());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "--title=" + request.title);
  EXPECT_EQ(lines[2], "--filename=/a folder/with 'quotes'/");
  EXPECT_EQ(access(marker.c_str(), F_OK), -1);
}

TEST(FileChooserHook, TestChooserSeesTheRequestAndEmptyHookRestoresThePlatform) {
  FileChooserRequest seen;
  // The hook writes into a local variable by reference, so it has to be removed before this test
  // returns.
  setFileChooserForTesting([&seen](const FileChooserRequest& request) {
    seen = request;
    return std::vector<std::string>{"/x/chosen.tyb"};
  });
  FileChooserRequest request = presetRequest(Style::kSave);
  request.extension = "tyb";
  EXPECT_EQ(runFileChooser(request), std::vector<std::string>{"/x/chosen.tyb"});
  EXPECT_EQ(seen.title, "Save preset");
  EXPECT_EQ(seen.defaultFileName, "lead.tyx");

  // An empty hook brings back the platform's dialog. With an empty folder as search path that
  // dialog yields nothing, while a hook still in place would return its path.
  setFileChooserForTesting(nullptr);
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  TemporaryFolder nothing;
  setenv("PATH", nothing.path().c_str(), 1);
  EXPECT_TRUE(runFileChooser(request).empty());
  setenv("PATH", savedPath.c_str(), 1);
}

struct ExtensionCase {
  Style style;
  const char* chosen;
  const char* result;
};

// Runs each choice through the hook and checks what the chooser makes of it. A dot counts as an
// extension only inside the last path component and not at its start: "/x.y/name" and "/x/.hidden"
// both gain ".tyx", while "/x/name.other" stays. A file being opened keeps its name as chosen.
TEST(FileChooserHook, DefaultExtensionJoinsOnlyBareNamesWhenSaving) {
  const ExtensionCase cases[] = {
      {Style::kSave, "/x/name", "/x/name.tyx"},
      {Style::kSave, "/x/name.tyx", "/x/name.tyx"},
      {Style::kSave, "/x/name.other", "/x/name.other"},
      {Style::kSave, "/x.y/name", "/x.y/name.tyx"},
      {Style::kSave, "/x/.hidden", "/x/.hidden.tyx"},
      {Style::kOpen, "/x/name", "/x/name"},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.chosen);
    setFileChooserForTesting(
        [&c](const FileChooserRequest&) { return std::vector<std::string>{c.chosen}; });
    EXPECT_EQ(runFileChooser(presetRequest(c.style)), std::vector<std::string>{c.result});
  }
  // The last hook refers to an element of the local table and must not outlive it.
  setFileChooserForTesting(nullptr);
}

TEST(PathSeparator, LinuxPathsUseSlash) {
  EXPECT_EQ(pathSeparator(), '/');
}

}  // namespace
}  // namespace tyx::test
