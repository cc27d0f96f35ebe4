#pragma once

// Tyx 27's state as --load-state reads it and --save-state writes it: the
// plug-in's chunk, byte for byte. Its form: 13400 bytes whose second 32-bit
// word is the plug-in's unique ID, TX27, in the byte order of the machine that
// wrote it.

#include <cstddef>
#include <string>
#include <vector>

namespace tyx::render {

constexpr size_t kStateBytes = 13400;
// Where the chunk keeps the index of the preset it applies (native int32).
constexpr size_t kCurrentPresetOffset = 12;

// True when bytes have the form of a Tyx 27 state, in either byte order.
bool isTyxState(const std::vector<unsigned char>& bytes);

// The bytes of a state file. Throws host::ToolError, without reading it, when
// the file is missing, no regular file, or of another size than a state.
std::vector<unsigned char> readStateFile(const std::string& path);

// Throws host::ToolError when path holds a file that is no Tyx 27 state and
// force is off: --save-state replaces only what it wrote itself.
void checkStateTarget(const std::string& path, bool force);

}  // namespace tyx::render
