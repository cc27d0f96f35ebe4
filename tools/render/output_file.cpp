/*
 * Passes the work to a ReplacementFile and turns each false result into a ToolError that joins the
 * target's path with the file's own failure text, so callers need no return codes.
 */
#include "tools/render/output_file.h"

#include "tools/host/tool_error.h"

namespace tyx::render {

using host::ToolError;

OutputFile::OutputFile(const std::string& targetPath) : targetPath_(targetPath) {
  if (!file_.open(targetPath))
    throw ToolError("cannot write " + targetPath + ": " + file_.failure());
}

void OutputFile::write(const void* data, size_t size) {
  if (!file_.write(data, size))
    throw ToolError("cannot write " + targetPath_ + ": " + file_.failure());
}

void OutputFile::commit() {
  if (!file_.commit()) throw ToolError("cannot write " + targetPath_ + ": " + file_.failure());
}

}  // namespace tyx::render
