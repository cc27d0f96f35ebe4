#pragma once

// The operating system's own dialog behind runFileChooser: one implementation
// per platform, without the test hook and the default extension, which the
// shared part adds.

#include <string>
#include <vector>

#include "platform/os/file_chooser.h"

namespace tyx {

std::vector<std::string> runPlatformFileChooser(const FileChooserRequest& request);

}  // namespace tyx
