#pragma once

// Checks on the files a render reads and writes, made before the plug-in runs,
// so a mistake costs no render and destroys nothing.

#include <string>
#include <vector>

namespace tyx::render {

// A file of the command line and what it is to the user ("input", "state file").
struct RoleFile {
  std::string role;
  std::string path;
};

// What a path that is no regular file is, in words: "a folder", "a named pipe
// (FIFO)", "a character device" and the like (links followed).
std::string kindOfNonFile(const std::string& path);

// Throws host::ToolError naming the file and what is wrong with it: missing,
// a folder, or empty.
void checkReadableFile(const RoleFile& file);

// Throws host::ToolError when an output is a folder or anything else that is no
// regular file (a pipe, device or socket), lies in a folder that does not exist,
// is the same file as an input (links followed), or is the same file as another
// output.
void checkOutputsAreSafe(const std::vector<RoleFile>& inputs, const std::vector<RoleFile>& outputs);

}  // namespace tyx::render
