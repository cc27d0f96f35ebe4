#include "platform/os/atomic_file.h"

namespace tyx {

bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         FileAccess access) {
  if (size > 0 && !data) return false;
  ReplacementFile file;
  return file.open(path, access) && file.write(data, size) && file.commit();
}

}  // namespace tyx
