#include <fstream>
#include <iterator>

#include "tools/host/tool_error.h"
#include "tools/render/audio_io.h"
#include "tools/render/replacing_file.h"

// State files: the plug-in's chunk, byte for byte, on every platform.

namespace tyx::render {

using host::ToolError;

std::vector<unsigned char> readBinaryFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) throw ToolError("cannot read " + path);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(stream),
                                    std::istreambuf_iterator<char>());
}

void writeBinaryFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  ReplacingFile target(path);
  target.write(bytes.data(), bytes.size());
  target.commit();
}

}  // namespace tyx::render
