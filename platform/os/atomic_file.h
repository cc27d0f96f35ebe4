#pragma once

// Replacing a file in one step: the bytes go to a temporary file beside the
// target, which is renamed over the target only once it is complete. A full
// disk, a read-only folder or a crash therefore never leaves half a file and
// never touches the file that was there before.
//
// What is replaced is always a regular file: a symbolic link is followed (the
// link stays a link and the file it points to is replaced), an existing target
// keeps its permission bits and, where the process may set them, its owner and
// group, and a target that is a folder, pipe, device or socket is never
// replaced. Two writers replacing one file at once each leave a whole file: the
// last rename wins.

#include <cstddef>
#include <string>

namespace tyx {

// Why a replacement failed, as a user is told it.
enum class FileFailure { kNone, kDiskFull, kNoPermission, kNotAFile, kOther };

// The permissions of a file that did not exist before; an existing one keeps its own.
enum class FileAccess {
  kShared,     // readable by others, as the umask allows (the user's own files)
  kOwnerOnly,  // readable and writable by the owner only (the settings store)
};

// A replacement written piece by piece: open, write as often as needed, then
// commit, or abandon (which the destructor does unless committed).
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file beside the target (the end of its links). False
  // when that cannot be done or the target is there but no regular file; the
  // reason is then in failure().
  bool open(const std::string& path, FileAccess access = FileAccess::kShared);
  // False when the bytes cannot all be written; the replacement then fails.
  bool write(const void* data, size_t size);
  // Flushes the temporary file to disk, gives it the target's permissions and
  // owner, and renames it over the target. False when any of that fails, in
  // which case the temporary file is gone and the target unchanged.
  bool commit();
  // Removes the temporary file; the target stays as it was.
  void abandon();

  bool isOpen() const;
  // The file that is replaced: the path given, its links followed.
  const std::string& targetPath() const { return target_; }
  // Why the last open, write or commit failed, in the system's words.
  const std::string& failure() const { return failure_; }
  FileFailure failureKind() const { return failureKind_; }
#ifndef _WIN32
  // The temporary file's descriptor, for libraries that write and seek through
  // one; it stays ours (commit and abandon close it).
  int descriptor() const {
    return descriptor_;
  }
#endif

 private:
  void fail();
  void failNotRegular();

  std::string target_;
  std::string temporary_;
  std::string failure_;
  FileFailure failureKind_ = FileFailure::kNone;
  bool failed_ = false;
#ifdef _WIN32
  void* handle_ = nullptr;  // a HANDLE; null when closed
#else
  int descriptor_ = -1;
#endif
};

// Writes exactly size bytes to path in one step; false when anything failed,
// in which case no temporary file is left behind and the old file, if any, is
// unchanged.
bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         FileAccess access = FileAccess::kShared, FileFailure* failure = nullptr);

}  // namespace tyx
