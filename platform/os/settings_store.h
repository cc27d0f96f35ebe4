#pragma once

// The per-user store of named values that outlives every instance: binary
// images and 8-bit path texts. On Linux one file per value under
// ${XDG_CONFIG_HOME:-$HOME/.config}/Vantrel/Tyx27/, each written to a temporary
// file and renamed; on Windows the registry key
// HKEY_CURRENT_USER\SOFTWARE\Vantrel\Tyx27, each value set in one call.
//
// Several instances, in one process or in several, may store at once without
// any coordination: every value stays whole and the last writer wins; a reader
// sees one written value or another, never a mixture. Writing a value that
// holds exactly those bytes already changes nothing. A value's file keeps the
// permissions it has; a new one is the user's alone.

#include <cstddef>
#include <string>

#include "platform/os/atomic_file.h"

namespace tyx {

class SettingsStore {
 public:
  static constexpr size_t kMaxTextChars = 256;

  // makerKey "Vantrel", productKey "Tyx27".
  SettingsStore(const char* makerKey, const char* productKey);

  // Writes exactly size bytes; false when the store cannot be written, and why
  // in failure when one is given.
  bool writeBinary(const char* name, const void* data, size_t size, FileFailure* failure = nullptr);
  // Reads at most size bytes into data (the caller zero-fills it first); returns
  // the number of bytes read, 0 when the value or the store is missing.
  size_t readBinary(const char* name, void* data, size_t size);
  bool writeText(const char* name, const std::string& text);
  // At most kMaxTextChars characters; empty when missing.
  std::string readText(const char* name);
  // Deleting a value that does not exist does nothing.
  void remove(const char* name);

 private:
  std::string maker_;
  std::string product_;
};

}  // namespace tyx
