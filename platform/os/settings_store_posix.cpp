/*
 * Turns a value's name into a path below the user's configuration folder and reads, replaces or
 * unlinks the file there. valuePath gives an empty path when the base folder, a key or the name is
 * unusable, and callers then touch no file. A write compares the stored bytes first, then makes
 * the folders, then calls writeFileAtomically. Texts take the same route as binary values and are
 * stored without a terminator.
 */
#include "platform/os/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/regular_file.h"

namespace tyx {

namespace {

constexpr mode_t kFolderMode = 0700;  // the store is the user's own business
constexpr char kConfigFolderInHome[] = "/.config";

// Unset and empty variables both give an empty string, so callers need a single test.
std::string nonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// HOME wins over the password database. getpwuid_r puts the strings it returns into buffer, so
// pw_dir is copied into home before the buffer goes away. If the lookup fails, the result is empty
// and the store has no folder.
std::string homeFolder() {
  std::string home = nonEmptyVariable("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    home = found->pw_dir;
  return home;
}

// ${XDG_CONFIG_HOME:-$HOME/.config}; a relative setting is not a valid base folder.
std::string configHome() {
  const std::string configured = nonEmptyVariable("XDG_CONFIG_HOME");
  if (!configured.empty() && configured[0] == '/') return configured;
  const std::string home = homeFolder();
  return home.empty() ? std::string() : home + kConfigFolderInHome;
}

// Value names are plain file names inside the store's folder.
bool isPlainName(const char* name) {
  // A slash or a dot name would lead out of the store's folder: "a/b" and ".." are refused, "..a"
  // is accepted.
  return name && name[0] && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

bool isFolder(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Creates the missing parents from left to right: for "/home/u/.config" it tries "/home",
// "/home/u", then the whole path. The search starts at 1 so that the leading slash doesn't give an
// empty prefix. A failed mkdir returns at once because writeBinary chooses its failure from errno.
bool makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(path.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
  // EEXIST is also reported when a plain file has the name, so the end result is checked.
  return isFolder(path);
}

// Only a regular file holds a value: anything else in its place reads as missing
// and never blocks the reader.
size_t readPrefix(const std::string& path, void* data, size_t size) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  struct stat status;
  // Checking the descriptor instead of the path makes sure the object tested is the one read.
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return 0;
  }
  auto* bytes = static_cast<unsigned char*>(data);
  size_t total = 0;
  while (total < size) {
    const ssize_t count = read(descriptor, bytes + total, size - total);
    // An interrupted read is repeated; any other error ends the loop, and the bytes read so far
    // still count.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    total += static_cast<size_t>(count);
  }
  close(descriptor);
  return total;
}

// The folder is looked up on every call, so the environment of the moment decides.
std::string storeFolder(const std::string& maker, const std::string& product) {
  const std::string base = configHome();
  if (base.empty() || maker.empty() || product.empty()) return std::string();
  return base + "/" + maker + "/" + product;
}

std::string valuePath(const std::string& maker, const std::string& product, const char* name) {
  const std::string folder = storeFolder(maker, product);
  if (folder.empty() || !isPlainName(name)) return std::string();
  return folder + "/" + name;
}

// True when the value's file holds exactly these bytes already.
bool holds(const std::string& path, const void* data, size_t size) {
  std::vector<unsigned char> stored;
  if (readRegularFile(path, size, stored) != FileReadResult::kRead || stored.size() != size)
    return false;
  // data may be null when size is 0, so memcmp is skipped then.
  return size == 0 || std::memcmp(stored.data(), data, size) == 0;
}

}  // namespace

SettingsStore::SettingsStore(const char* makerKey, const char* productKey)
    : maker_(makerKey ? makerKey : ""), product_(productKey ? productKey : "") {}

bool SettingsStore::writeBinary(const char* name, const void* data, size_t size,
                                FileFailure* failure) {
  // Reset first, so that the early success below doesn't leave an old reason with the caller.
  if (failure) *failure = FileFailure::kNone;
  const std::string path = valuePath(maker_, product_, name);
  const auto failed = [failure](FileFailure why) {
    if (failure) *failure = why;
    return false;
  };
  if (path.empty() || (size > 0 && !data)) return failed(FileFailure::kOther);
  // An unchanged value is left alone: no new file, no wait for the disk.
  if (holds(path, data, size)) return true;
  if (!makeFolders(storeFolder(maker_, product_)))
    return failed(errno == EACCES || errno == EROFS || errno == EPERM ? FileFailure::kNoPermission
                  : errno == ENOSPC                                   ? FileFailure::kDiskFull
                                                                      : FileFailure::kOther);
  return writeFileAtomically(path, data, size, FileAccess::kOwnerOnly, failure);
}

size_t SettingsStore::readBinary(const char* name, void* data, size_t size) {
  const std::string path = valuePath(maker_, product_, name);
  if (path.empty() || !data) return 0;
  return readPrefix(path, data, size);
}

bool SettingsStore::writeText(const char* name, const std::string& text) {
  // find gives npos when there is no NUL, and the minimum is then kMaxTextChars: 300 plain
  // characters are cut to 256, while "ab", NUL, "c" stores 2.
  const std::string stored = text.substr(0, std::min(text.find('\0'), kMaxTextChars));
  return writeBinary(name, stored.data(), stored.size());
}

std::string SettingsStore::readText(const char* name) {
  char buffer[kMaxTextChars] = {};
  const size_t count = readBinary(name, buffer, sizeof buffer);
  // A full 256-character value leaves no terminator in buffer, so the length has to come from
  // count.
  const std::string text(buffer, count);
  return text.substr(0, text.find('\0'));
}

void SettingsStore::remove(const char* name) {
  const std::string path = valuePath(maker_, product_, name);
  if (!path.empty()) unlink(path.c_str());
}

}  // namespace tyx
