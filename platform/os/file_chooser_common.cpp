#include <utility>

#include "platform/os/file_chooser.h"
#include "platform/os/file_chooser_platform.h"

namespace tyx {

namespace {

FileChooser& testChooser() {
  static FileChooser chooser;
  return chooser;
}

FileDialogFactory& testDialogFactory() {
  static FileDialogFactory factory;
  return factory;
}

bool nameHasExtension(const std::string& path) {
  const size_t separator = path.rfind(pathSeparator());
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = path.rfind('.');
  // A leading dot marks a hidden file, not an extension.
  return dot != std::string::npos && dot > nameStart;
}

class ModalFileDialog final : public FileDialog {
 public:
  explicit ModalFileDialog(FileChooser chooser) : chooser_(std::move(chooser)) {}

  bool start(const FileChooserRequest& request) override {
    if (answered_) return false;
    answer_ = chooser_(request);
    answered_ = true;
    return true;
  }
  DialogProgress poll(std::vector<std::string>& paths) override {
    if (!answered_) return DialogProgress::kNone;
    paths = std::move(answer_);
    cancel();
    return DialogProgress::kChosen;
  }
  void cancel() override {
    answer_.clear();
    answered_ = false;
  }

 private:
  FileChooser chooser_;
  std::vector<std::string> answer_;
  bool answered_ = false;  // and not yet polled
};

// What makeFileDialog gives: at each start the test's dialog or the platform's,
// and the default extension on the answer.
class FileDialogWithHooks final : public FileDialog {
 public:
  ~FileDialogWithHooks() override { cancel(); }

  bool start(const FileChooserRequest& request) override {
    if (running_) return false;
    std::unique_ptr<FileDialog> dialog = testDialogFactory() ? testDialogFactory()()
                                         : testChooser()     ? makeModalFileDialog(testChooser())
                                                             : makePlatformFileDialog();
    if (!dialog || !dialog->start(request)) return false;
    running_ = std::move(dialog);
    request_ = request;
    return true;
  }
  DialogProgress poll(std::vector<std::string>& paths) override {
    if (!running_) return DialogProgress::kNone;
    std::vector<std::string> chosen;
    const DialogProgress progress = running_->poll(chosen);
    if (progress == DialogProgress::kOpen) return progress;
    running_.reset();
    if (progress == DialogProgress::kChosen) {
      addDefaultExtension(request_, chosen);
      paths = std::move(chosen);
    }
    return progress;
  }
  void cancel() override {
    if (running_) running_->cancel();
    running_.reset();
  }

 private:
  std::unique_ptr<FileDialog> running_;  // from start until its answer is polled
  FileChooserRequest request_;
};

}  // namespace

void addDefaultExtension(const FileChooserRequest& request, std::vector<std::string>& paths) {
  if (request.style != FileChooserRequest::Style::kSave || request.extension.empty()) return;
  for (std::string& path : paths)
    if (!path.empty() && path.back() != pathSeparator() && !nameHasExtension(path))
      path += "." + request.extension;
}

std::vector<std::string> runFileChooser(const FileChooserRequest& request) {
  std::vector<std::string> paths =
      testChooser() ? testChooser()(request) : runPlatformFileChooser(request);
  addDefaultExtension(request, paths);
  return paths;
}

void setFileChooserForTesting(FileChooser chooser) {
  testChooser() = std::move(chooser);
}

std::unique_ptr<FileDialog> makeFileDialog() {
  return std::make_unique<FileDialogWithHooks>();
}

void setFileDialogForTesting(FileDialogFactory factory) {
  testDialogFactory() = std::move(factory);
}

std::unique_ptr<FileDialog> makeModalFileDialog(FileChooser chooser) {
  return std::make_unique<ModalFileDialog>(std::move(chooser));
}

}  // namespace tyx
