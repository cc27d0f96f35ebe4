#pragma once

// An output of the render: written beside its target under a temporary name
// and put in place only when complete, so a failed render never leaves half a
// file nor touches an existing one (the platform's atomic file does the work).

#include <cstddef>
#include <string>

#include "platform/os/atomic_file.h"

namespace tyx::render {

class OutputFile {
 public:
  // Creates the temporary file beside the target; throws host::ToolError.
  explicit OutputFile(const std::string& targetPath);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The path as the user gave it, for messages.
  const std::string& targetPath() const { return targetPath_; }
#ifndef _WIN32
  // For libraries that write and seek through a descriptor.
  int descriptor() const {
    return file_.descriptor();
  }
#endif
  // Throws host::ToolError when the bytes cannot all be written.
  void write(const void* data, size_t size);
  // Puts the file in place; throws host::ToolError.
  void commit();

 private:
  std::string targetPath_;
  ReplacementFile file_;  // removes the temporary file unless committed
};

}  // namespace tyx::render
