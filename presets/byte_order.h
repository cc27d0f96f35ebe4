#pragma once

#include <cstdint>

namespace tyx {

// The four bytes of a word in the other order: data written by a machine of
// the other byte order reads right after this.
constexpr std::uint32_t reverseBytes(std::uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0x0000FF00u) | ((word << 8) & 0x00FF0000u) | (word << 24);
}

}  // namespace tyx
