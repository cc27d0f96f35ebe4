/*
 * Reads a regular file into a byte vector and reports a missing path, something that isn't a file,
 * an oversized file or a failure as separate results. readRegularFile checks the path's attributes
 * first, then checks again through the open handle, so the final answer is about the object
 * actually read. The size taken from that handle goes to readExpectedBytes, which fetches the
 * bytes through a callback into readAll.
 */
#include "platform/os/regular_file.h"
#include "platform/os/regular_file_read.h"

#include <windows.h>

#include <algorithm>

#include "platform/os/wide_text_win32.h"

namespace tyx {

namespace {

// ReadFile takes its count as a 32-bit DWORD, so readAll splits larger requests; 3 GiB takes at
// least three calls.
constexpr DWORD kLargestRead = 1u << 30;

// Closes the handle when the scope ends.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME;
}

// False means a read failed. An early end of file still returns true with total below count, so
// the caller has to look at total.
bool readAll(HANDLE file, unsigned char* bytes, size_t count, size_t& total) {
  total = 0;
  while (total < count) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - total, kLargestRead));
    if (!ReadFile(file, bytes + total, chunk, &got, nullptr)) return false;
    if (got == 0) break;
    total += got;
  }
  return true;
}

}  // namespace

FileReadResult readRegularFile(const std::string& path, size_t maxBytes,
                               std::vector<unsigned char>& bytes, LongerFile longer) {
  bytes.clear();
  const std::wstring widePath = toWide(path);
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return isMissing(GetLastError()) ? FileReadResult::kMissing : FileReadResult::kFailed;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileReadResult::kNotRegular;
  // Backup semantics let a folder put there meanwhile open too, to be refused below.
  const Handle file(CreateFileW(widePath.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE)
    return isMissing(GetLastError()) ? FileReadResult::kMissing : FileReadResult::kFailed;
  // Pipes and character devices can be opened by path too; only disk objects go on to the size
  // query.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return FileReadResult::kNotRegular;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file.get(), &information)) return FileReadResult::kFailed;
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileReadResult::kNotRegular;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return FileReadResult::kFailed;
  // With maxBytes 100, a 150-byte file stops here under kRefused; otherwise both numbers go on to
  // readExpectedBytes.
  if (static_cast<unsigned long long>(size.QuadPart) > maxBytes && longer == LongerFile::kRefused)
    return FileReadResult::kTooLarge;
  return readExpectedBytes(static_cast<size_t>(size.QuadPart), maxBytes, bytes,
                           [&](unsigned char* data, size_t count, size_t& total) {
                             return readAll(file.get(), data, count, total);
                           });
}

}  // namespace tyx
