/*
 * Writes to a separately named file beside the target and moves it over the target on commit. C
 * runtime calls open, write and close the file and report through errno, while the final move is a
 * Windows call that reports through GetLastError. Until commit succeeds, the destructor still
 * deletes the temporary file.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/host/tool_error.h"
#include "tools/render/replacing_file.h"

namespace tyx::render {

using host::ToolError;

namespace {

constexpr int kTemporaryNameAttempts = 64;
// _write takes an unsigned count but returns an int, so chunks of at most 2^30 bytes keep the
// result positive.
constexpr unsigned kLargestWrite = 1u << 30;

// The first call measures and the second converts. The length is passed explicitly, so no
// terminator is counted.
std::wstring toWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int count =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
  return wide;
}

std::string folderOf(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? "." : path.substr(0, separator + 1);
}

// Adds the process id and a running counter in hex: in process 4660, a.wav first gives
// a.wav.tmp-1234-0, and the next call ends in -1.
std::string temporaryNameFor(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  char suffix[48];
  std::snprintf(suffix, sizeof(suffix), ".tmp-%lx-%x", GetCurrentProcessId(), counter++);
  return target + suffix;
}

std::string lastSystemError() {
  char text[256] = {};
  strerror_s(text, sizeof(text), errno);
  return text;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& targetPath) : targetPath_(targetPath) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts && descriptor_ < 0; ++attempt) {
    temporaryPath_ = temporaryNameFor(targetPath);
    // _O_EXCL makes a taken name fail with EEXIST, the one error that another name can cure.
    // _O_BINARY keeps newline bytes from being translated.
    descriptor_ = _wopen(toWide(temporaryPath_).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                         _S_IREAD | _S_IWRITE);
    if (descriptor_ < 0 && errno != EEXIST) break;
  }
  if (descriptor_ < 0)
    throw ToolError("cannot create a file in " + folderOf(targetPath) + ": " + lastSystemError());
}

ReplacingFile::~ReplacingFile() {
  if (committed_) return;
  if (descriptor_ >= 0) _close(descriptor_);
  _wunlink(toWide(temporaryPath_).c_str());
}

void ReplacingFile::write(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t written = 0;
  while (written < size) {
    const size_t rest = size - written;
    const unsigned chunk = rest < kLargestWrite ? static_cast<unsigned>(rest) : kLargestWrite;
    const int count = _write(descriptor_, bytes + written, chunk);
    if (count <= 0) throw ToolError("cannot write " + targetPath_ + ": " + lastSystemError());
    written += static_cast<size_t>(count);
  }
}

void ReplacingFile::commit() {
  const int descriptor = descriptor_;
  // Given up first so that the destructor does not close it again. The file is closed before the
  // move because Windows refuses to rename it while this descriptor is open.
  descriptor_ = -1;
  if (_close(descriptor) != 0)
    throw ToolError("cannot write " + targetPath_ + ": " + lastSystemError());
  if (!MoveFileExW(toWide(temporaryPath_).c_str(), toWide(targetPath_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw ToolError("cannot write " + targetPath_ + ": error " + std::to_string(GetLastError()));
  committed_ = true;
}

}  // namespace tyx::render
