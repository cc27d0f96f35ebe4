#include "platform/os/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tyx {

namespace {

constexpr mode_t kSharedFileMode = 0666;  // narrowed by the umask, as for any new file
constexpr mode_t kOwnerOnlyFileMode = 0600;
constexpr mode_t kPermissionBits = 07777;
constexpr int kTemporaryNameAttempts = 64;
// As many links in a row as the system itself follows before it gives up.
constexpr int kMaxLinkHops = 40;
// Room for the ".tmp-" suffix within the 255 bytes a file name may have.
constexpr size_t kMaxNameInTemporary = 200;
constexpr char kNotRegularFailure[] = "it is no regular file (a folder, pipe, device or socket)";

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

// The end of a chain of links, where the file is written: the link itself stays.
// A link to nothing yet leads to where its file is to be created. False for a
// chain that does not end (errno ELOOP) or cannot be read.
bool followLinks(const std::string& path, std::string& end) {
  end = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat status;
    if (lstat(end.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    if (hop == kMaxLinkHops) break;
    std::vector<char> buffer(static_cast<size_t>(status.st_size > 0 ? status.st_size : 0) + 256);
    const ssize_t length = readlink(end.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    const std::string next(buffer.data(), static_cast<size_t>(length));
    end = next.empty() || next[0] == '/' ? next : folderOf(end) + "/" + next;
  }
  errno = ELOOP;
  return false;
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
        ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0) return descriptor;
    if (errno != EEXIST) break;
  }
  temporaryPath.clear();
  return -1;
}

// True when nothing is at path or a regular file is; errno tells otherwise.
bool isReplaceable(const std::string& path, struct stat& status, bool& exists) {
  exists = stat(path.c_str(), &status) == 0;
  if (!exists) return errno == ENOENT;
  return S_ISREG(status.st_mode);
}

// The owner first: changing it may clear the set-user and set-group bits. A
// user who may not give the file away may still keep its group.
void takeOverAttributes(int descriptor, const struct stat& old) {
  if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int ignored = fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
  }
  fchmod(descriptor, old.st_mode & kPermissionBits);
}

// Makes the rename itself survive a power cut; failing to is not an error.
void syncFolder(const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  abandon();
}

bool ReplacementFile::isOpen() const {
  return descriptor_ >= 0;
}

void ReplacementFile::fail() {
  failure_ = std::strerror(errno);
  failed_ = true;
  switch (errno) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      failureKind_ = FileFailure::kDiskFull;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      failureKind_ = FileFailure::kNoPermission;
      break;
    default:
      failureKind_ = FileFailure::kOther;
      break;
  }
}

void ReplacementFile::failNotRegular() {
  failure_ = kNotRegularFailure;
  failed_ = true;
  failureKind_ = FileFailure::kNotAFile;
}

bool ReplacementFile::open(const std::string& path, FileAccess access) {
  abandon();
  failed_ = false;
  failure_.clear();
  failureKind_ = FileFailure::kNone;
  if (path.empty()) {
    errno = ENOENT;
    fail();
    return false;
  }
  if (!followLinks(path, target_)) {
    fail();
    return false;
  }
  struct stat status;
  bool exists = false;
  if (!isReplaceable(target_, status, exists)) {
    if (exists) {
      failNotRegular();
    } else {
      fail();
    }
    return false;
  }
  const mode_t mode = access == FileAccess::kOwnerOnly ? kOwnerOnlyFileMode : kSharedFileMode;
  descriptor_ = createTemporary(target_, mode, temporary_);
  if (descriptor_ < 0) fail();
  return descriptor_ >= 0;
}

bool ReplacementFile::write(const void* data, size_t size) {
  if (descriptor_ < 0 || failed_ || (size > 0 && !data)) {
    failed_ = true;
    if (failureKind_ == FileFailure::kNone) failureKind_ = FileFailure::kOther;
    return false;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t written = 0;
  while (written < size) {
    const ssize_t count = ::write(descriptor_, bytes + written, size - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0) errno = ENOSPC;
      fail();
      return false;
    }
    written += static_cast<size_t>(count);
  }
  return true;
}

bool ReplacementFile::commit() {
  if (descriptor_ < 0 || failed_) {
    abandon();
    return false;
  }
  struct stat old;
  bool exists = false;
  bool complete = fsync(descriptor_) == 0;
  if (!complete) fail();
  if (complete && !isReplaceable(target_, old, exists)) {
    if (exists)
      failNotRegular();
    else
      fail();
    complete = false;
  }
  if (complete && exists) takeOverAttributes(descriptor_, old);
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (close(descriptor) != 0 && complete) {
    fail();
    complete = false;
  }
  if (complete && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    fail();
    complete = false;
  }
  if (!complete) {
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  syncFolder(folderOf(target_));
  return true;
}

void ReplacementFile::abandon() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace tyx
