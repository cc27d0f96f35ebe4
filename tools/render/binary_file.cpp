/*
 * Moves whole files between disk and memory as raw bytes: reading returns everything in one
 * vector, writing hands the bytes to a ReplacingFile that the caller still has to commit.
 */
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/host/tool_error.h"
#include "tools/render/audio_io.h"
#include "tools/render/file_checks.h"
#include "tools/render/replacing_file.h"

// State files: the plug-in's chunk, byte for byte, on every platform.

namespace tyx::render {

using host::ToolError;

std::vector<unsigned char> readBinaryFile(const std::string& path, const std::string& what) {
  checkReadableFile({what, path});
  std::ifstream stream(path, std::ios::binary);
  if (!stream) throw ToolError("cannot read " + what + " " + path + ": " + std::strerror(errno));
  // Stream buffer iterators skip no whitespace, unlike istream_iterator, so every byte read is
  // kept.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(stream),
                                    std::istreambuf_iterator<char>());
}

void writeBinaryFile(ReplacingFile& target, const std::vector<unsigned char>& bytes) {
  target.write(bytes.data(), bytes.size());
}

}  // namespace tyx::render
