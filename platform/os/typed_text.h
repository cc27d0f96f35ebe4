#pragma once

// What a typed key brings as text. Both window backends deliver a key as a
// Unicode character. Linux keeps text as UTF-8; on Windows, where hosts show
// 8-bit text, a name keeps one byte a character: its Latin-1 byte, the
// Western code page's letters ('?' for a character beyond them).

namespace tyx {

#if defined(_WIN32)
inline constexpr bool kTypedTextIsUtf8 = false;
#else
inline constexpr bool kTypedTextIsUtf8 = true;
#endif

}  // namespace tyx
