#include <utility>

#include "platform/os/file_chooser.h"
#include "platform/os/file_chooser_platform.h"

namespace tyx {

namespace {

FileChooser& testChooser() {
  static FileChooser chooser;
  return chooser;
}

bool nameHasExtension(const std::string& path) {
  const size_t separator = path.rfind(pathSeparator());
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = path.rfind('.');
  // A leading dot marks a hidden file, not an extension.
  return dot != std::string::npos && dot > nameStart;
}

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

namespace {

// A dialog that runs to its end inside start, as modal dialogs do; poll then
// reports the choice.
class ModalFileDialog final : public FileDialog {
 public:
  bool start(const FileChooserRequest& request) override {
    chosen_ = runFileChooser(request);
    ended_ = true;
    return true;
  }
  DialogProgress poll(std::vector<std::string>& paths) override {
    if (!ended_) return DialogProgress::kNone;
    ended_ = false;
    paths = std::move(chosen_);
    chosen_.clear();
    return DialogProgress::kChosen;
  }
  void cancel() override {
    ended_ = false;
    chosen_.clear();
  }

 private:
  std::vector<std::string> chosen_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<FileDialog> makeFileDialog() {
  return std::make_unique<ModalFileDialog>();
}

}  // namespace tyx
