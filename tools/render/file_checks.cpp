/*
 * Checks the files of a render by role and turns each problem into a ToolError that names the role
 * and the path. Every output is first checked for a usable place, then compared with all inputs
 * and with the outputs before it. Existing files are compared through FileIdentity rather than
 * path text, so two spellings of a path do not by themselves count as two files. Nothing is opened
 * for writing or changed here.
 */
#include "tools/render/file_checks.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "tools/host/tool_error.h"
#include "tools/render/file_identity.h"

namespace tyx::render {

using host::ToolError;

namespace {

namespace fs = std::filesystem;

std::string folderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  // A bare name such as "mix.wav" has no parent path; it lands in the current folder.
  return folder.empty() ? std::string(".") : folder.string();
}

std::string describe(const RoleFile& file) {
  return file.role + " " + file.path;
}

// Where an output will land: the file already there, or else its folder and name.
struct Destination {
  std::optional<FileIdentity> file;
  std::optional<FileIdentity> folder;
  std::string name;
};

Destination destinationOf(const std::string& path) {
  return {identifyFile(path), identifyFile(folderOf(path)), fs::path(path).filename().string()};
}

// Two existing files are compared by identity, and two missing ones by folder identity and name,
// so "mix.wav" and "./mix.wav" match before either exists. If only one exists, they differ.
bool sameDestination(const Destination& a, const Destination& b) {
  if (a.file && b.file) return *a.file == *b.file;
  return !a.file && !b.file && a.folder && b.folder && *a.folder == *b.folder && a.name == b.name;
}

void checkOutputPlace(const RoleFile& output) {
  std::error_code error;
  // With an error code, status() reports failure instead of throwing. A missing output is normal:
  // it passes the next two tests and only its folder is checked.
  const fs::file_status status = fs::status(output.path, error);  // links followed
  if (fs::is_directory(status))
    throw ToolError("cannot write " + describe(output) + ": it is a folder; give a file name");
  if (fs::exists(status) && !fs::is_regular_file(status))
    throw ToolError("refusing to replace " + describe(output) + ": it is " +
                    kindOfNonFile(output.path) + ", not a regular file; give a file name");
  const std::string folder = folderOf(output.path);
  if (!fs::exists(folder, error))
    throw ToolError("cannot write " + describe(output) + ": the folder " + folder +
                    " does not exist");
  if (!fs::is_directory(folder, error))
    throw ToolError("cannot write " + describe(output) + ": " + folder + " is not a folder");
}

}  // namespace

std::string kindOfNonFile(const std::string& path) {
  std::error_code error;
  switch (fs::status(path, error).type()) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a named pipe (FIFO)";
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "something other than a file";
  }
}

void checkReadableFile(const RoleFile& file) {
  std::error_code error;
  const fs::file_status status = fs::status(file.path, error);
  if (!fs::exists(status))
    throw ToolError("cannot read " + describe(file) + ": there is no such file");
  if (fs::is_directory(status))
    throw ToolError("cannot read " + describe(file) + ": it is a folder, not a file");
  // Only regular files are tested for size, so a pipe is not refused as empty. The error is read
  // after file_size() has set it, which the order of the && operands ensures.
  if (fs::is_regular_file(status) && fs::file_size(file.path, error) == 0 && !error)
    throw ToolError("cannot read " + describe(file) + ": the file is empty (0 bytes)");
}

void checkOutputsAreSafe(const std::vector<RoleFile>& inputs,
                         const std::vector<RoleFile>& outputs) {
  std::vector<Destination> seen;
  for (const RoleFile& output : outputs) {
    checkOutputPlace(output);
    const Destination destination = destinationOf(output.path);
    for (const RoleFile& input : inputs) {
      const std::optional<FileIdentity> read = identifyFile(input.path);
      // An input or output that does not exist has no identity and cannot clash here.
      if (read && destination.file && *read == *destination.file)
        throw ToolError("refusing to overwrite " + describe(input) + " with " + describe(output) +
                        ": they are the same file; choose another output name");
    }
    // Entries are added in the order of outputs, so seen[i] belongs to outputs[i], and the message
    // can name the earlier file by its role.
    for (size_t i = 0; i < seen.size(); ++i) {
      if (sameDestination(seen[i], destination))
        throw ToolError(describe(outputs[i]) + " and " + describe(output) +
                        " are the same file; choose two names");
    }
    seen.push_back(destination);
  }
}

}  // namespace tyx::render
