/*
 * Decides whether bytes have the form of a Tyx 27 state, and guards both reading and replacing
 * such files. Both paths read through readRegularFile with the state size as limit, then map its
 * result to an error or go on. readStateFile checks only the size, while checkStateTarget also
 * demands the ID through isTyxState before a file may be replaced.
 */
#include "tools/render/state_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/os/regular_file.h"
#include "platform/vst/aeffect.h"
#include "tools/host/tool_error.h"
#include "tools/render/file_checks.h"

namespace tyx::render {

using host::ToolError;

namespace {

constexpr size_t kUniqueIdOffset = 4;
constexpr uint32_t kTyxUniqueId = static_cast<uint32_t>(fourCharCode('T', 'X', '2', '7'));

// Swaps the byte order, so 0x11223344 becomes 0x44332211; this lets a state written on a machine
// of the other order be recognised.
uint32_t reversed(uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
}

std::string sizeText(size_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

[[noreturn]] void refuseToRead(const std::string& path, const std::string& reason) {
  throw ToolError("cannot read state file " + path + ": " + reason);
}

}  // namespace

bool isTyxState(const std::vector<unsigned char>& bytes) {
  // The size test comes first because it guarantees that the four bytes at kUniqueIdOffset exist.
  if (bytes.size() != kStateBytes) return false;
  uint32_t id = 0;
  std::memcpy(&id, bytes.data() + kUniqueIdOffset, sizeof id);
  return id == kTyxUniqueId || id == reversed(kTyxUniqueId);
}

std::vector<unsigned char> readStateFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  // The cases that call refuseToRead need no break, as it is marked noreturn and always throws.
  switch (readRegularFile(path, kStateBytes, bytes)) {
    case FileReadResult::kRead:
      break;
    case FileReadResult::kMissing:
      refuseToRead(path, "there is no such file");
    case FileReadResult::kNotRegular:
      refuseToRead(path, "it is " + kindOfNonFile(path) + ", not a regular file");
    case FileReadResult::kTooLarge:
      refuseToRead(
          path, "it is no Tyx 27 state (larger than the " + sizeText(kStateBytes) + " of a state)");
    case FileReadResult::kFailed:
      refuseToRead(path, std::strerror(errno));
  }
  if (bytes.empty()) refuseToRead(path, "the file is empty (0 bytes)");
  // The limit given to readRegularFile rules out only larger files, so shorter ones are caught
  // here.
  if (bytes.size() != kStateBytes)
    refuseToRead(path, "it is no Tyx 27 state (" + sizeText(bytes.size()) + ", where a state has " +
                           std::to_string(kStateBytes) + ")");
  return bytes;
}

void checkStateTarget(const std::string& path, bool force) {
  if (force) return;
  std::vector<unsigned char> bytes;
  const FileReadResult result = readRegularFile(path, kStateBytes, bytes);
  // What is not there is created; what is no regular file the output checks refuse.
  if (result == FileReadResult::kMissing || result == FileReadResult::kNotRegular) return;
  if (result == FileReadResult::kRead && isTyxState(bytes)) return;
  // Reached by files that are too large, unreadable, or read but without the form of a state; only
  // the unreadable ones get a message of their own.
  throw ToolError("refusing to replace --save-state file " + path +
                  (result == FileReadResult::kFailed
                       ? ": it cannot be read to see whether it is a Tyx 27 state"
                       : ": it is no Tyx 27 state") +
                  "; give --force to replace it anyway");
}

}  // namespace tyx::render
