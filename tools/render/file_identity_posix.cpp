/*
 * Identifies a file by the device and inode that stat reports; any failure of stat, not only a
 * missing file, gives none.
 */
#include <sys/stat.h>

#include "tools/render/file_identity.h"

namespace tyx::render {

std::optional<FileIdentity> identifyFile(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;  // stat follows links
  return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace tyx::render
