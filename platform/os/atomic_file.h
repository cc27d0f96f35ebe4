#pragma once

// Replacing a file in one step: the bytes go to a temporary file beside the
// target, which is renamed over the target only once it is complete. A full
// disk, a read-only folder or a crash therefore never leaves half a file and
// never touches the file that was there before.

#include <cstddef>
#include <string>

namespace tyx {

enum class FileAccess {
  kShared,     // readable by others, as the umask allows (the user's own files)
  kOwnerOnly,  // readable and writable by the owner only (the settings store)
};

// Writes exactly size bytes to path; false when anything failed, in which case
// no temporary file is left behind and the old file, if any, is unchanged. An
// existing target keeps its permissions; a symbolic link is followed, so the
// file it points to is the one replaced.
bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         FileAccess access = FileAccess::kShared);

}  // namespace tyx
