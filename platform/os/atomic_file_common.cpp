/*
 * Writes a whole buffer through one ReplacementFile: the chain stops at the first failed step, and
 * the destructor removes any temporary file still left.
 */
#include "platform/os/atomic_file.h"

namespace tyx {

bool writeFileAtomically(const std::string& path, const void* data, size_t size, FileAccess access,
                         FileFailure* failure) {
  if (size > 0 && !data) {
    if (failure) *failure = FileFailure::kOther;
    return false;
  }
  ReplacementFile file;
  const bool written = file.open(path, access) && file.write(data, size) && file.commit();
  if (failure) *failure = written ? FileFailure::kNone : file.failureKind();
  return written;
}

}  // namespace tyx
