#pragma once

// Which file a path names, after following links: two paths name the same file
// exactly when their identities are equal, whatever their spelling. One file per
// operating system implements it.

#include <cstdint>
#include <optional>
#include <string>

namespace tyx::render {

struct FileIdentity {
  uint64_t volume = 0;  // device (POSIX) or volume serial number (Windows)
  uint64_t file = 0;    // inode (POSIX) or file index (Windows)
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && file == other.file;
  }
};

// The identity of an existing file or folder; none when nothing is there.
std::optional<FileIdentity> identifyFile(const std::string& path);

}  // namespace tyx::render
