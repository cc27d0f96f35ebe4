#pragma once

// The part of reading a small file whole that both systems share, once the
// file is open and known to be a regular file of `expected` bytes.

#include <cstddef>
#include <vector>

#include "platform/os/regular_file.h"

namespace tyx {

// readAll(data, count, total) reads until count bytes are in or the file ends,
// setting total; false on a read error. One byte more than the size is asked
// for, so a file that grew meanwhile is noticed.
template <typename ReadAll>
FileReadResult readExpectedBytes(size_t expected, size_t maxBytes,
                                 std::vector<unsigned char>& bytes, ReadAll readAll) {
  if (expected > maxBytes) {  // only the start is wanted
    bytes.resize(maxBytes);
    size_t total = 0;
    const bool read = readAll(bytes.data(), bytes.size(), total);
    bytes.resize(read ? total : 0);
    return read ? FileReadResult::kRead : FileReadResult::kFailed;
  }
  bytes.resize(expected + 1);
  size_t total = 0;
  const bool readWhole = readAll(bytes.data(), bytes.size(), total);
  if (readWhole && total <= expected) {
    bytes.resize(total);
    return FileReadResult::kRead;
  }
  bytes.clear();
  return readWhole && total > maxBytes ? FileReadResult::kTooLarge : FileReadResult::kFailed;
}

}  // namespace tyx
