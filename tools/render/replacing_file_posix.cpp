/*
 * Builds the new file under a hidden name in the target's own folder, so that the final rename
 * stays within one folder and replaces the target in one step. The constructor opens it, write
 * appends to it, and commit closes and renames it. Nothing can be written after commit, which
 * gives up the descriptor.
 */
#include "tools/render/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/host/tool_error.h"

namespace tyx::render {

using host::ToolError;

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as for any new file

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& targetPath) : targetPath_(targetPath) {
  std::string pattern = folderOf(targetPath) + "/." + nameOf(targetPath) + ".tmp-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  // mkstemp fills in the X's in place, hence the writable, null-terminated copy.
  descriptor_ = mkstemp(buffer.data());
  if (descriptor_ < 0)
    throw ToolError("cannot create a file in " + folderOf(targetPath) + ": " +
                    std::strerror(errno));
  temporaryPath_ = buffer.data();
  // mkstemp makes the file private to its owner; with a umask of 022 this widens it to 0644.
  fchmod(descriptor_, kNewFileMode & ~currentUmask());
}

ReplacingFile::~ReplacingFile() {
  if (committed_) return;
  if (descriptor_ >= 0) close(descriptor_);
  unlink(temporaryPath_.c_str());
}

void ReplacingFile::write(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t written = 0;
  while (written < size) {
    const ssize_t count = ::write(descriptor_, bytes + written, size - written);
    // An interrupting signal is no failure, and a partial write continues from where it stopped.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) throw ToolError("cannot write " + targetPath_ + ": " + std::strerror(errno));
    written += static_cast<size_t>(count);
  }
}

void ReplacingFile::commit() {
  const int descriptor = descriptor_;
  // Cleared before the close so that the destructor does not close it a second time if a step
  // below throws.
  descriptor_ = -1;
  if (close(descriptor) != 0)
    throw ToolError("cannot write " + targetPath_ + ": " + std::strerror(errno));
  if (std::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0)
    throw ToolError("cannot write " + targetPath_ + ": " + std::strerror(errno));
  committed_ = true;
}

}  // namespace tyx::render
