// The Windows side of the file dialogs: backslash paths, the settings the
// common dialog is shown with, and the modal dialog's answer reported at the
// next poll. The common dialog itself is not shown: it would wait for a user.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/os/file_chooser.h"
#include "platform/os/file_chooser_win32.h"

namespace tyx {
namespace {

using Style = FileChooserRequest::Style;

TEST(WindowsDialogPaths, UseBackslashes) {
  EXPECT_EQ(pathSeparator(), '\\');
}

TEST(WindowsDialogPaths, WorkingDirectoryIsTheProcessOne) {
  wchar_t expected[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, expected), 0u);
  const std::string folder = workingDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.size(), std::wstring(expected).size());
  // An absolute Windows path has a backslash at least after its drive, so this also rules out a
  // path written with forward slashes.
  EXPECT_NE(folder.find('\\'), std::string::npos);
  EXPECT_NE(folder.back(), '\\') << "no separator added";
}

// Gives a default file name for opening too, unlike a real need for one, so that the test for
// opening can show that it is left out.
FileChooserRequest presetRequest(Style style) {
  FileChooserRequest request;
  request.style = style;
  request.title = style == Style::kSave ? "Save preset" : "Load preset";
  request.initialDirectory = "C:\\Sounds\\";
  request.fileTypeDescription = "Tyx Preset";
  request.extension = "tyx";
  request.defaultFileName = "lead.tyx";
  return request;
}

// The strings of a list that ends in an empty one, as the filter's pairs do.
std::vector<std::wstring> stringsUpToAnEmptyOne(const wchar_t* list) {
  std::vector<std::wstring> strings;
  // Each step skips a string and its terminator. With "Tyx Preset (*.tyx)", 18 characters long,
  // the next string starts at 19; "*.tyx" takes six more, and the empty string at 25 ends the
  // loop. A list without that empty string would be read past its end.
  for (const wchar_t* next = list; *next; next += strings.back().size() + 1)
    strings.emplace_back(next);
  return strings;
}

TEST(CommonDialogSettings, SaveOffersTheDefaultNameInTheFolderWithTheFileType) {
  CommonDialogSettings settings(presetRequest(Style::kSave));
  const OPENFILENAMEW& dialog = settings.dialog();
  EXPECT_EQ(dialog.lStructSize, sizeof(OPENFILENAMEW));
  EXPECT_EQ(stringsUpToAnEmptyOne(dialog.lpstrFilter),
            (std::vector<std::wstring>{L"Tyx Preset (*.tyx)", L"*.tyx"}));
  EXPECT_EQ(dialog.nFilterIndex, 1u) << "the first pair, counted from one";
  EXPECT_EQ(std::wstring(dialog.lpstrTitle), L"Save preset");
  EXPECT_EQ(std::wstring(dialog.lpstrInitialDir), L"C:\\Sounds\\");
  EXPECT_EQ(std::wstring(dialog.lpstrFile), L"lead.tyx");
  // The buffer that offers the name also receives the chosen path, so it needs room for far more
  // than "lead.tyx". The size counts characters, not bytes.
  EXPECT_GE(dialog.nMaxFile, DWORD(MAX_PATH));
  // Without a dot, as the common dialog expects the extension here.
  EXPECT_EQ(std::wstring(dialog.lpstrDefExt), L"tyx");
  EXPECT_TRUE(dialog.Flags & OFN_OVERWRITEPROMPT);
  // Saving must accept a name that doesn't exist yet, so only the question before overwriting is
  // asked.
  EXPECT_FALSE(dialog.Flags & OFN_FILEMUSTEXIST);
  EXPECT_TRUE(dialog.Flags & OFN_NOCHANGEDIR) << "the host's working directory stays";
}

TEST(CommonDialogSettings, OpenStartsWithoutANameAndWantsAnExistingFile) {
  FileChooserRequest request = presetRequest(Style::kOpen);
  // Emptied to show that an absent title or folder reaches the dialog as a null pointer, which
  // Windows takes as a wish for its own default.
  request.title.clear();
  request.initialDirectory.clear();
  CommonDialogSettings settings(request);
  const OPENFILENAMEW& dialog = settings.dialog();
  // The pointer itself must not be null even without a name: the buffer is still where the answer
  // goes, and an empty string in it means that no name is offered.
  EXPECT_EQ(std::wstring(dialog.lpstrFile), L"") << "the default name is for saving";
  EXPECT_EQ(dialog.lpstrTitle, nullptr) << "the dialog's own title";
  EXPECT_EQ(dialog.lpstrInitialDir, nullptr) << "the dialog's own choice of folder";
  EXPECT_TRUE(dialog.Flags & OFN_FILEMUSTEXIST);
  EXPECT_FALSE(dialog.Flags & OFN_OVERWRITEPROMPT);
  EXPECT_TRUE(dialog.Flags & OFN_NOCHANGEDIR);
  EXPECT_EQ(settings.chosenPath(), "");
}

TEST(CommonDialogSettings, TheChosenPathIsReadFromTheDialogsBuffer) {
  CommonDialogSettings settings(presetRequest(Style::kSave));
  const std::wstring chosen = L"C:\\Sounds\\Warm pad.tyx";
  // Plays the part of the dialog by writing the answer over "lead.tyx". copy adds no terminator,
  // so the next line does. The path is 22 characters long and fits, as the buffer holds at least
  // MAX_PATH.
  chosen.copy(settings.dialog().lpstrFile, chosen.size());
  settings.dialog().lpstrFile[chosen.size()] = L'\0';
  EXPECT_EQ(settings.chosenPath(), "C:\\Sounds\\Warm pad.tyx");
}

TEST(ModalFileDialog, TheAnswerArrivesAtTheNextPollOnceWithTheDefaultExtension) {
  // Collects one title for each time the function below runs, which counts the dialogs shown.
  // Declared before the dialog, it outlives the function that refers to it.
  std::vector<std::string> titles;
  std::unique_ptr<FileDialog> dialog =
      makeModalFileDialog([&titles](const FileChooserRequest& request) {
        titles.push_back(request.title);
        // A dot in a folder is no extension.
        return std::vector<std::string>{"C:\\Sounds.v2\\Warm pad"};
      });
  std::vector<std::string> paths;
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);
  ASSERT_TRUE(dialog->start(presetRequest(Style::kSave)));
  // The title is there before any poll: start runs the function itself and returns only once it
  // has answered.
  EXPECT_EQ(titles, std::vector<std::string>{"Save preset"});
  // Its answer waits to be polled; no second dialog meanwhile.
  EXPECT_FALSE(dialog->start(presetRequest(Style::kSave)));
  // The refused start didn't run the function, so the user would not have seen a second dialog.
  EXPECT_EQ(titles.size(), 1u);
  ASSERT_EQ(dialog->poll(paths), DialogProgress::kChosen);
  // Only the name after the last backslash counts: "Warm pad" has no dot and gets ".tyx", in spite
  // of the dot in "Sounds.v2".
  EXPECT_EQ(paths, std::vector<std::string>{"C:\\Sounds.v2\\Warm pad.tyx"});
  // Emptied by hand, so that an answer delivered a second time would show.
  paths.clear();
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);
  EXPECT_TRUE(paths.empty());

  // Opening keeps the name as chosen.
  ASSERT_TRUE(dialog->start(presetRequest(Style::kOpen)));
  ASSERT_EQ(dialog->poll(paths), DialogProgress::kChosen);
  EXPECT_EQ(paths, std::vector<std::string>{"C:\\Sounds.v2\\Warm pad"});
}

TEST(ModalFileDialog, ACancelledChoiceAndACancelledDialogGiveNothing) {
  // The function refers to this variable, so a later assignment changes what the next dialog
  // answers. Empty, it stands for a user who cancelled.
  std::vector<std::string> answer;
  std::unique_ptr<FileDialog> dialog =
      makeModalFileDialog([&answer](const FileChooserRequest&) { return answer; });
  std::vector<std::string> paths = {"left over"};
  ASSERT_TRUE(dialog->start(presetRequest(Style::kSave)));
  // kChosen says that the dialog has ended, not that there is a path. A caller has to look at the
  // list, which the poll empties of what was left over.
  ASSERT_EQ(dialog->poll(paths), DialogProgress::kChosen);
  EXPECT_TRUE(paths.empty()) << "the user cancelled";

  // Cancelled before it was polled: the answer is dropped, and the next may start.
  answer = {"C:\\Sounds\\pad.tyx"};
  ASSERT_TRUE(dialog->start(presetRequest(Style::kOpen)));
  // start has already taken the answer, so the cancel has to discard it; otherwise the next poll
  // would still report it.
  dialog->cancel();
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);
  EXPECT_TRUE(paths.empty());
  ASSERT_TRUE(dialog->start(presetRequest(Style::kOpen)));
  ASSERT_EQ(dialog->poll(paths), DialogProgress::kChosen);
  // The second start ran the function anew, and its path comes back unchanged.
  EXPECT_EQ(paths, answer);
}

}  // namespace
}  // namespace tyx
