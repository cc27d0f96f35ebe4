#pragma once

// Our reader of Windows device-independent bitmaps: uncompressed 4-, 8-, 24-
// and 32-bit pictures, bottom-up or top-down, with their palettes. Anything
// else, and any file whose header promises more than the bytes hold, gives
// no picture.

#include <cstddef>
#include <optional>

#include "platform/gui/image.h"

namespace gui {

std::optional<Image> decodeBmp(const unsigned char* data, std::size_t size);
// The same picture stored without the file's 14-byte header, as Windows keeps
// bitmap resources: the info header comes first, then palette and pixels.
std::optional<Image> decodeHeaderlessBmp(const unsigned char* data, std::size_t size);

}  // namespace gui
