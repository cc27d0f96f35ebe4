/*
 * Completes the paths chosen in a save dialog by judging only the last path component.
 */
#include "platform/os/file_chooser.h"

namespace tyx {

namespace {

bool nameHasExtension(const std::string& path) {
  const size_t separator = path.rfind(pathSeparator());
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  // The last dot may belong to a folder: in "/a.b/song" it is at 2, before nameStart 5, so the
  // name has no extension.
  const size_t dot = path.rfind('.');
  // A leading dot marks a hidden file, not an extension.
  return dot != std::string::npos && dot > nameStart;
}

}  // namespace

void addDefaultExtension(const FileChooserRequest& request, std::vector<std::string>& paths) {
  if (request.style != FileChooserRequest::Style::kSave || request.extension.empty()) return;
  // Empty paths and those ending in a separator hold no file name to extend.
  for (std::string& path : paths)
    if (!path.empty() && path.back() != pathSeparator() && !nameHasExtension(path))
      path += "." + request.extension;
}

}  // namespace tyx
