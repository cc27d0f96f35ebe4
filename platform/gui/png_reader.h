#pragma once

// Our reader of PNG pictures as the larger artwork sets are stored: 8-bit RGB
// or RGBA, not interlaced, any of the five row filters. Every chunk's length
// and checksum is checked before its bytes are used; anything else, and any
// file that promises more than it holds, gives no picture.

#include <cstddef>
#include <optional>

#include "platform/gui/image.h"

namespace gui {

std::optional<Image> decodePng(const unsigned char* data, std::size_t size);

}  // namespace gui
