#include "platform/os/regular_file.h"
#include "platform/os/regular_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tyx {

namespace {

// Closes the descriptor when the scope ends.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// Reads until count bytes are in or the file ends; false on a read error.
bool readAll(int descriptor, unsigned char* bytes, size_t count, size_t& total) {
  total = 0;
  while (total < count) {
    const ssize_t got = read(descriptor, bytes + total, count - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return true;
}

FileReadResult checkStatus(const struct stat& status, size_t maxBytes, LongerFile longer) {
  if (!S_ISREG(status.st_mode)) return FileReadResult::kNotRegular;
  if (status.st_size < 0) return FileReadResult::kFailed;
  if (static_cast<unsigned long long>(status.st_size) > maxBytes && longer == LongerFile::kRefused)
    return FileReadResult::kTooLarge;
  return FileReadResult::kRead;
}

}  // namespace

FileReadResult readRegularFile(const std::string& path, size_t maxBytes,
                               std::vector<unsigned char>& bytes, LongerFile longer) {
  bytes.clear();
  // A look first, so a device is not even opened (opening some has effects).
  struct stat status;
  if (stat(path.c_str(), &status) != 0)
    return errno == ENOENT || errno == ENOTDIR ? FileReadResult::kMissing : FileReadResult::kFailed;
  if (const FileReadResult seen = checkStatus(status, maxBytes, longer);
      seen != FileReadResult::kRead)
    return seen;
  // Non-blocking, so a pipe put there meanwhile opens at once without a writer;
  // no terminal becomes ours by being opened. The descriptor is what counts.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0)
    return errno == ENOENT || errno == ENOTDIR ? FileReadResult::kMissing : FileReadResult::kFailed;
  if (fstat(file.get(), &status) != 0) return FileReadResult::kFailed;
  if (const FileReadResult opened = checkStatus(status, maxBytes, longer);
      opened != FileReadResult::kRead)
    return opened;
  return readExpectedBytes(static_cast<size_t>(status.st_size), maxBytes, bytes,
                           [&](unsigned char* data, size_t count, size_t& total) {
                             return readAll(file.get(), data, count, total);
                           });
}

}  // namespace tyx
