/*
 * Replaces files through Win32 calls: open resolves the target and creates a temporary file next
 * to it, write appends to that file, and commit flushes, closes and moves it over the target.
 * Paths are kept narrow between calls and widened where a system call needs them. A failed step
 * sets failed_, after which write and commit refuse until the next open; abandon, which the
 * destructor also runs, closes and deletes what is left.
 */
#include "platform/os/atomic_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/os/wide_text_win32.h"

namespace tyx {

namespace {

constexpr int kTemporaryNameAttempts = 64;
// Room for the ".tmp-" suffix within the 255 characters a file name may have.
constexpr size_t kMaxNameInTemporary = 200;
// WriteFile takes a 32-bit length, so a larger buffer goes in pieces: 2.5 GiB as 1, 1 and 0.5 GiB.
constexpr size_t kLargestWrite = 1u << 30;
constexpr char kNotRegularFailure[] = "it is no regular file (a folder or a device)";
// What GetFinalPathNameByHandleW puts before a drive letter.
constexpr wchar_t kLongPathPrefix[] = L"\\\\?\\";

HANDLE handleOf(void* handle) {
  return static_cast<HANDLE>(handle);
}

unsigned long long uniqueNumber() {
  static std::atomic<unsigned long long> counter{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // The counter separates calls within one clock tick: multiplied by an odd number, no two of its
  // values give the same product.
  return static_cast<unsigned long long>(now.QuadPart) ^
         (static_cast<unsigned long long>(GetCurrentProcessId()) << 40) ^
         (counter++ * 0x9E3779B97F4A7C15ull);
}

// Beside the target, so the final move stays within one volume; a long name is
// cut so the temporary one stays within the 255 characters a name may have.
std::wstring temporaryPathFor(const std::wstring& target) {
  wchar_t suffix[32];
  std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".tmp-%016llx", uniqueNumber());
  const size_t separator = target.find_last_of(L"\\/");
  const size_t nameStart = separator == std::wstring::npos ? 0 : separator + 1;
  return target.substr(0, nameStart) + L"." + target.substr(nameStart, kMaxNameInTemporary) +
         suffix;
}

HANDLE createTemporary(const std::wstring& target, std::wstring& temporaryPath) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporaryPath = temporaryPathFor(target);
    // CREATE_NEW fails on a name already taken instead of opening that file, and only that failure
    // is worth another name.
    HANDLE file = CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  temporaryPath.clear();
  return INVALID_HANDLE_VALUE;
}

// A symbolic link is replaced through the file it points to, so the link stays.
std::wstring followLinks(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return path;
  // The open goes through the link to its end. It asks for no access, as only the name is needed,
  // and the backup flag lets folders open too, which isReplaceable then turns down.
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED);
  // For a buffer too small the result is the size needed, terminator included; on success it is
  // the length without it, so always below the buffer size.
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                       FILE_NAME_NORMALIZED);
  }
  CloseHandle(file);
  if (length == 0 || length >= buffer.size()) return path;
  std::wstring end(buffer.data(), length);
  // \\?\C:\a.txt becomes C:\a.txt, while \\?\UNC\server\a.txt has N at index 5 and keeps its
  // prefix, without which it would name something else.
  if (end.rfind(kLongPathPrefix, 0) == 0 && end.size() > 6 && end[5] == L':') end.erase(0, 4);
  return end;
}

// True when nothing is at path or a regular file is.
bool isReplaceable(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  abandon();
}

bool ReplacementFile::isOpen() const {
  return handle_ != nullptr;
}

void ReplacementFile::fail() {
  // Read before any other call can change the thread's last error, which is why callers run fail()
  // ahead of their cleanup.
  const DWORD error = GetLastError();
  failure_ = systemErrorText(error);
  failed_ = true;
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      failureKind_ = FileFailure::kDiskFull;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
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

// The access choice only matters where files carry permission bits; on Windows a
// file in the user's profile is the user's already, and a replaced file takes
// the permissions its folder hands down.
bool ReplacementFile::open(const std::string& path, FileAccess) {
  abandon();
  failed_ = false;
  failure_.clear();
  failureKind_ = FileFailure::kNone;
  if (path.empty()) {
    // No system call has failed here, so the error that fail() reads is set by hand.
    SetLastError(ERROR_INVALID_NAME);
    fail();
    return false;
  }
  const std::wstring target = followLinks(toWide(path));
  target_ = toNarrow(target);
  if (!isReplaceable(target)) {
    failNotRegular();
    return false;
  }
  std::wstring temporary;
  const HANDLE file = createTemporary(target, temporary);
  if (file == INVALID_HANDLE_VALUE) {
    fail();
    return false;
  }
  // Stored only once valid, so null alone means closed.
  handle_ = file;
  temporary_ = toNarrow(temporary);
  return true;
}

bool ReplacementFile::write(const void* data, size_t size) {
  if (!handle_ || failed_ || (size > 0 && !data)) {
    // A refused write also fails the replacement, so commit cannot put an incomplete file in
    // place; the kind of an earlier failure is kept.
    failed_ = true;
    if (failureKind_ == FileFailure::kNone) failureKind_ = FileFailure::kOther;
    return false;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t written = 0;
  while (written < size) {
    const DWORD chunk = static_cast<DWORD>(std::min(size - written, kLargestWrite));
    DWORD count = 0;
    if (!WriteFile(handleOf(handle_), bytes + written, chunk, &count, nullptr) || count == 0) {
      if (count == 0) SetLastError(ERROR_DISK_FULL);
      fail();
      return false;
    }
    written += count;
  }
  return true;
}

bool ReplacementFile::commit() {
  if (!handle_ || failed_) {
    abandon();
    return false;
  }
  bool complete = FlushFileBuffers(handleOf(handle_)) != 0;
  if (!complete) fail();
  // Closed before the move, because the file was opened without sharing and cannot be renamed
  // while the handle is open. After a failed flush it is still closed, but the flush error is the
  // one kept.
  if (!CloseHandle(handleOf(handle_)) && complete) {
    fail();
    complete = false;
  }
  handle_ = nullptr;
  const std::wstring target = toWide(target_);
  const std::wstring temporary = toWide(temporary_);
  // Checked again, since a folder may have appeared there after open.
  if (complete && !isReplaceable(target)) {
    failNotRegular();
    complete = false;
  }
  if (complete && !MoveFileExW(temporary.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail();
    complete = false;
  }
  if (!complete) DeleteFileW(temporary.c_str());
  // With the name forgotten, a later abandon() deletes nothing.
  temporary_.clear();
  return complete;
}

void ReplacementFile::abandon() {
  // The handle goes first, as the unshared file cannot be deleted while it is open.
  if (handle_) CloseHandle(handleOf(handle_));
  handle_ = nullptr;
  if (!temporary_.empty()) DeleteFileW(toWide(temporary_).c_str());
  temporary_.clear();
}

}  // namespace tyx
