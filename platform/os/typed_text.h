#pragma once

// What a typed key brings as text. X11 delivers a key as a Unicode character,
// and Linux keeps text as UTF-8; the Windows window delivers a byte of the
// active code page, the 8-bit text every Windows host shows.

namespace tyx {

#if defined(_WIN32)
inline constexpr bool kTypedTextIsUtf8 = false;
#else
inline constexpr bool kTypedTextIsUtf8 = true;
#endif

}  // namespace tyx
