#pragma once

// The operating system's own dialog behind runFileChooser and makeFileDialog:
// one implementation per platform, without the test hooks and the default
// extension, which the shared part adds.

#include <memory>
#include <string>
#include <vector>

#include "platform/os/file_chooser.h"

namespace tyx {

std::vector<std::string> runPlatformFileChooser(const FileChooserRequest& request);
std::unique_ptr<FileDialog> makePlatformFileDialog();

// A FileDialog around a chooser that holds the thread: start runs it, the next
// poll reports its answer (the Windows dialog, and the test hook).
std::unique_ptr<FileDialog> makeModalFileDialog(FileChooser chooser);

}  // namespace tyx
