// The Windows side of the file dialogs: backslash paths, and the default
// extension judged by the name after the last backslash.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/os/file_chooser.h"

namespace tyx {
namespace {

TEST(WindowsDialogPaths, UseBackslashes) {
  EXPECT_EQ(pathSeparator(), '\\');
}

TEST(WindowsDialogPaths, WorkingDirectoryIsTheProcessOne) {
  wchar_t expected[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, expected), 0u);
  const std::string folder = workingDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.size(), std::wstring(expected).size());
  EXPECT_NE(folder.find('\\'), std::string::npos);
  EXPECT_NE(folder.back(), '\\') << "no separator added";
}

TEST(WindowsDialogPaths, DotInAFolderIsNoExtension) {
  setFileChooserForTesting([](const FileChooserRequest&) {
    return std::vector<std::string>{"C:\\Sounds.v2\\Warm pad"};
  });
  FileChooserRequest request;
  request.style = FileChooserRequest::Style::kSave;
  request.extension = "tyx";
  EXPECT_EQ(runFileChooser(request), std::vector<std::string>{"C:\\Sounds.v2\\Warm pad.tyx"});
  setFileChooserForTesting(nullptr);
}

}  // namespace
}  // namespace tyx
