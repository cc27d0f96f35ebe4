#pragma once

// A file written beside its target under a temporary name and renamed over it
// only when complete, so a failed write never leaves half a file nor touches an
// existing one. One file per operating system implements it.

#include <cstddef>
#include <string>

namespace tyx::render {

class ReplacingFile {
 public:
  // Creates the temporary file in the target's folder; throws host::ToolError.
  explicit ReplacingFile(const std::string& targetPath);
  ~ReplacingFile();  // removes the temporary file unless committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  int descriptor() const { return descriptor_; }
  const std::string& targetPath() const { return targetPath_; }
  // Throws host::ToolError when the bytes cannot all be written.
  void write(const void* data, size_t size);
  // Closes the temporary file and renames it to the target; throws host::ToolError.
  void commit();

 private:
  std::string targetPath_;
  std::string temporaryPath_;
  int descriptor_ = -1;
  bool committed_ = false;
};

}  // namespace tyx::render
