/*
 * Replaces a file by writing a temporary file beside it and moving that over the target.
 * writeFileAtomically() creates the temporary under a fresh name, writes and flushes it, closes it
 * and only then moves it. Any failure after creation ends in deleting the temporary, with the
 * target left as it was.
 */
#include "platform/os/atomic_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/os/wide_text_win32.h"

namespace tyx {

namespace {

constexpr int kTemporaryNameAttempts = 64;

unsigned long long uniqueNumber() {
  static std::atomic<unsigned long long> counter{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<unsigned long long>(now.QuadPart) ^
         (static_cast<unsigned long long>(GetCurrentProcessId()) << 40) ^
         (counter++ * 0x9E3779B97F4A7C15ull);
}

// Beside the target, so the final move stays within one volume.
std::wstring temporaryPathFor(const std::wstring& target) {
  wchar_t suffix[32];
  // swprintf takes the buffer size in characters, not bytes. The suffix needs 22 with its
  // terminator.
  std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".tmp-%016llx", uniqueNumber());
  return target + suffix;
}

HANDLE createTemporary(const std::wstring& target, std::wstring& temporaryPath) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporaryPath = temporaryPathFor(target);
    HANDLE file = CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // CREATE_NEW fails on a name already in use, and only then is another name tried.
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE file, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  constexpr size_t kLargestWrite = 1u << 30;
  size_t written = 0;
  while (written < size) {
    // WriteFile takes a 32-bit length, so large data goes in pieces: 2.5 GiB is written as 1, 1
    // and 0.5 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min(size - written, kLargestWrite));
    DWORD count = 0;
    if (!WriteFile(file, bytes + written, chunk, &count, nullptr) || count == 0) return false;
    written += count;
  }
  return true;
}

}  // namespace

// The access choice only matters where files carry permission bits; on Windows a
// file in the user's profile is the user's already.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, FileAccess) {
  if (path.empty() || (size > 0 && !data)) return false;
  const std::wstring target = toWide(path);
  std::wstring temporaryPath;
  HANDLE file = createTemporary(target, temporaryPath);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool complete = writeAll(file, data, size) && FlushFileBuffers(file);
  // The handle was opened without sharing, so it must be closed before the file can be moved or
  // deleted. CloseHandle stands first to run even after a failed write.
  complete = CloseHandle(file) && complete;
  if (complete && MoveFileExW(temporaryPath.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(temporaryPath.c_str());
  return false;
}

}  // namespace tyx
