#pragma once

// Reading a small file whole, safely: only a regular file is read, and only when
// it is no larger than the caller's limit. The file is opened without waiting,
// so a named pipe, a device, a socket or a folder is refused at once instead of
// blocking the caller or feeding it without end.

#include <cstddef>
#include <string>
#include <vector>

namespace tyx {

enum class FileReadResult {
  kRead,        // bytes holds the whole file
  kMissing,     // nothing is there
  kNotRegular,  // a folder, pipe, device or socket
  kTooLarge,    // larger than maxBytes
  kFailed,      // there, but it could not be opened or read
};

// What a file larger than the limit gives: kTooLarge, or its first maxBytes.
enum class LongerFile { kRefused, kStartRead };

// bytes is emptied first and holds the file (or its start) only on kRead.
FileReadResult readRegularFile(const std::string& path, size_t maxBytes,
                               std::vector<unsigned char>& bytes,
                               LongerFile longer = LongerFile::kRefused);

}  // namespace tyx
