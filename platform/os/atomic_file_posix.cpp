/*
 * Replaces a file by writing a hidden temporary file in the same folder and renaming it over the
 * target. writeFileAtomically() first resolves a symbolic link, then creates the temporary,
 * settles its permissions, writes and syncs it, closes it and renames it. The order matters: the
 * target's name must not point to the new file before its bytes are on disk. A failure before or
 * at the rename removes the temporary and leaves the target alone.
 */
#include "platform/os/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tyx {

namespace {

constexpr mode_t kSharedFileMode = 0666;  // narrowed by the umask, as for any new file
constexpr mode_t kOwnerOnlyFileMode = 0600;
constexpr mode_t kPermissionBits = 07777;
constexpr int kTemporaryNameAttempts = 64;
// Room for the ".tmp-" suffix within the 255 bytes a file name may have.
constexpr size_t kMaxNameInTemporary = 200;

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives "." for the current folder.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link is replaced through its target, so the link itself survives the save.
std::string followLink(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  // With a null buffer realpath allocates the result with malloc, hence the free() deleter.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

unsigned long long uniqueNumber() {
  static std::atomic<unsigned long long> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long long time =
      static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + now.tv_nsec;
  // The process id separates processes and the counter separates calls within one clock tick. A
  // clash is still possible, and createTemporary() handles it.
  return time ^ (static_cast<unsigned long long>(getpid()) << 40) ^
         (counter++ * 0x9E3779B97F4A7C15ull);
}

std::string temporaryPathFor(const std::string& target) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", uniqueNumber());
  // At most 1 + 200 + 21 = 222 bytes: the dot, the shortened name and the suffix. Using the
  // target's folder keeps the rename within one file system.
  return folderOf(target) + "/." + nameOf(target).substr(0, kMaxNameInTemporary) + suffix;
}

int createTemporary(const std::string& target, mode_t mode, std::string& temporaryPath) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporaryPath = temporaryPathFor(target);
    const int descriptor =
        open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    // O_EXCL refuses a name that is already taken, and only that case is worth another name; other
    // errors would just repeat.
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

bool writeAll(int descriptor, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t written = 0;
  while (written < size) {
    const ssize_t count = write(descriptor, bytes + written, size - written);
    if (count < 0 && errno == EINTR) continue;
    // write may take only part of the data, so the loop goes on from there. A count of 0 is a
    // failure, or the loop might never end.
    if (count <= 0) return false;
    written += static_cast<size_t>(count);
  }
  return true;
}

void keepPermissionsOf(const std::string& target, int descriptor) {
  struct stat status;
  // With no regular file at the target, the mode given at creation stays. fchmod isn't narrowed by
  // the umask, so the old bits carry over as they were.
  if (stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode))
    fchmod(descriptor, status.st_mode & kPermissionBits);
}

// Makes the rename itself survive a power cut; failing to is not an error.
void syncFolder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

}  // namespace

bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         FileAccess access) {
  if (path.empty() || (size > 0 && !data)) return false;
  const std::string target = followLink(path);
  const mode_t mode = access == FileAccess::kOwnerOnly ? kOwnerOnlyFileMode : kSharedFileMode;
  std::string temporaryPath;
  const int descriptor = createTemporary(target, mode, temporaryPath);
  if (descriptor < 0) return false;
  // Not done for kOwnerOnly, whose new file gets no more than 0600 whatever the old one had.
  if (access == FileAccess::kShared) keepPermissionsOf(target, descriptor);
  bool complete = writeAll(descriptor, data, size) && fsync(descriptor) == 0;
  // close() stands first so that it runs even after a failed write; its own error counts as a
  // failure too.
  complete = close(descriptor) == 0 && complete;
  if (complete && std::rename(temporaryPath.c_str(), target.c_str()) == 0) {
    syncFolder(folderOf(target));
    return true;
  }
  unlink(temporaryPath.c_str());
  return false;
}

}  // namespace tyx
