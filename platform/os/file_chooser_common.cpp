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

// A name typed without extension gets the one of the file type, as the dialogs of
// the toolkit do for their default extension.
void addDefaultExtension(const FileChooserRequest& request, std::vector<std::string>& paths) {
  if (request.style != FileChooserRequest::Style::kSave || request.extension.empty()) return;
  for (std::string& path : paths)
    if (!path.empty() && path.back() != pathSeparator() && !nameHasExtension(path))
      path += "." + request.extension;
}

}  // namespace

std::vector<std::string> runFileChooser(const FileChooserRequest& request) {
  std::vector<std::string> paths =
      testChooser() ? testChooser()(request) : runPlatformFileChooser(request);
  addDefaultExtension(request, paths);
  return paths;
}

void setFileChooserForTesting(FileChooser chooser) {
  testChooser() = std::move(chooser);
}

}  // namespace tyx
