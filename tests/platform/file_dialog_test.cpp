// What makeFileDialog adds to the platform's dialog on every system: the test
// hooks (a chooser that answers at once, or a dialog of the test's own that
// stays open) and the default extension on the answer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os/file_chooser.h"

namespace tyx {
namespace {

using Style = FileChooserRequest::Style;

FileChooserRequest saveRequest() {
  FileChooserRequest request;
  request.style = Style::kSave;
  request.title = "Save bank";
  request.extension = "tyb";
  return request;
}

// Clears both hooks whatever a test leaves.
class FileDialogHooksTest : public ::testing::Test {
 protected:
  ~FileDialogHooksTest() override {
    setFileChooserForTesting(nullptr);
    setFileDialogForTesting(nullptr);
  }
};

TEST_F(FileDialogHooksTest, ATestChooserAnswersAtTheNextPollOnce) {
  std::vector<std::string> titles;
  setFileChooserForTesting([&titles](const FileChooserRequest& request) {
    titles.push_back(request.title);
    return std::vector<std::string>{"/x/bank"};
  });
  std::unique_ptr<FileDialog> dialog = makeFileDialog();
  ASSERT_TRUE(dialog->start(saveRequest()));
  EXPECT_EQ(titles, std::vector<std::string>{"Save bank"});
  // Its answer waits to be polled; no second dialog meanwhile.
  EXPECT_FALSE(dialog->start(saveRequest()));
  EXPECT_EQ(titles.size(), 1u);
  std::vector<std::string> paths;
  ASSERT_EQ(dialog->poll(paths), DialogProgress::kChosen);
  EXPECT_EQ(paths, std::vector<std::string>{"/x/bank.tyb"});
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);

  // Cancelled before it was polled: the answer is dropped.
  ASSERT_TRUE(dialog->start(saveRequest()));
  dialog->cancel();
  paths.clear();
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);
  EXPECT_TRUE(paths.empty());
}

// A dialog of the test's own, open until the test says otherwise.
struct Script {
  bool open = true;
  std::vector<std::string> answer;
  int starts = 0;
  int cancels = 0;
};

class ScriptedDialog : public FileDialog {
 public:
  explicit ScriptedDialog(Script& script) : script_(script) {}
  bool start(const FileChooserRequest&) override {
    ++script_.starts;
    return true;
  }
  DialogProgress poll(std::vector<std::string>& paths) override {
    if (script_.open) return DialogProgress::kOpen;
    paths = script_.answer;
    return DialogProgress::kChosen;
  }
  void cancel() override { ++script_.cancels; }

 private:
  Script& script_;
};

TEST_F(FileDialogHooksTest, ATestDialogStaysOpenUntilItAnswersAndComesBeforeTheChooser) {
  Script script;
  setFileDialogForTesting([&script] { return std::make_unique<ScriptedDialog>(script); });
  setFileChooserForTesting([](const FileChooserRequest&) {
    ADD_FAILURE() << "the chooser was asked";
    return std::vector<std::string>();
  });
  std::unique_ptr<FileDialog> dialog = makeFileDialog();
  std::vector<std::string> paths;
  ASSERT_TRUE(dialog->start(saveRequest()));
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kOpen);
  EXPECT_FALSE(dialog->start(saveRequest()));
  EXPECT_EQ(script.starts, 1);

  script.open = false;
  script.answer = {"/x/kept.tyb", "/x/two"};
  ASSERT_EQ(dialog->poll(paths), DialogProgress::kChosen);
  EXPECT_EQ(paths, (std::vector<std::string>{"/x/kept.tyb", "/x/two.tyb"}));
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);
  EXPECT_EQ(script.cancels, 0);
}

TEST_F(FileDialogHooksTest, AnOpenDialogIsCancelledByCancelAndByGoing) {
  Script script;
  setFileDialogForTesting([&script] { return std::make_unique<ScriptedDialog>(script); });
  std::unique_ptr<FileDialog> dialog = makeFileDialog();
  ASSERT_TRUE(dialog->start(saveRequest()));
  dialog->cancel();
  EXPECT_EQ(script.cancels, 1);
  std::vector<std::string> paths;
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);
  dialog->cancel();  // none open: nothing to end
  EXPECT_EQ(script.cancels, 1);

  ASSERT_TRUE(dialog->start(saveRequest()));
  dialog.reset();
  EXPECT_EQ(script.cancels, 2);
}

}  // namespace
}  // namespace tyx
