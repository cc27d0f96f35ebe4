#include <windows.h>

#include "platform/os/wide_text_win32.h"
#include "tools/render/file_identity.h"

namespace tyx::render {

std::optional<FileIdentity> identifyFile(const std::string& path) {
  // No access rights asked for: only the attributes are read. Backup semantics
  // let folders open too; links are followed.
  const HANDLE file =
      CreateFileW(toWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  // Closed before the result is tested, so both returns release the handle.
  CloseHandle(file);
  if (!known) return std::nullopt;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace tyx::render
