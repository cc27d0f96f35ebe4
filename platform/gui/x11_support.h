#pragma once

// What the X11 window and its pop-ups share: the error handler kept to our own
// calls, the buttons and modifiers of an X state, the visual's channels, and
// the characters that keysyms type.

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

#include "platform/gui/gui_types.h"

namespace gui::x11 {

// Xlib's error handler belongs to the whole process (the host's). Ours is
// installed only around our own calls on our own connection, which Xlib reads
// only inside those calls, and it ignores the errors: a failed call is found
// out from its result.
inline int ignoreXError(Display*, XErrorEvent*) {
  return 0;
}

class ErrorHandlerScope {
 public:
  ErrorHandlerScope() : previous_(XSetErrorHandler(ignoreXError)) {}
  ~ErrorHandlerScope() { XSetErrorHandler(previous_); }
  ErrorHandlerScope(const ErrorHandlerScope&) = delete;
  ErrorHandlerScope& operator=(const ErrorHandlerScope&) = delete;

 private:
  XErrorHandler previous_;
};

inline int32_t modifiersOf(unsigned state) {
  int32_t flags = 0;
  if (state & ShiftMask) flags |= kShift;
  if (state & ControlMask) flags |= kControl;
  if (state & Mod1Mask) flags |= kAlt;
  return flags;
}

inline int32_t heldButtonsOf(unsigned state) {
  int32_t flags = 0;
  if (state & Button1Mask) flags |= kLButton;
  if (state & Button2Mask) flags |= kMButton;
  if (state & Button3Mask) flags |= kRButton;
  return flags;
}

inline int32_t buttonFlagOf(unsigned button) {
  switch (button) {
    case Button1:
      return kLButton;
    case Button2:
      return kMButton;
    case Button3:
      return kRButton;
    default:
      return 0;
  }
}

// Where one 8-bit channel goes in a pixel of the visual.
struct Channel {
  int shift = 0;  // of the mask's lowest bit
  int bits = 0;   // in the mask
  unsigned long place(uint8_t value) const {
    const unsigned long scaled =
        bits >= 8 ? (unsigned long)value << (bits - 8) : (unsigned long)value >> (8 - bits);
    return scaled << shift;
  }
};

inline Channel channelOf(unsigned long mask) {
  Channel c;
  if (mask == 0) return c;
  while (!(mask & 1)) {
    mask >>= 1;
    ++c.shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++c.bits;
  }
  return c;
}

// A legacy keysym and the character it types (x11_keysym_table.cpp, sorted
// by keysym, written by make_keysym_table.py).
struct KeysymCharacter {
  uint16_t keysym;
  uint16_t codePoint;
};
extern const KeysymCharacter kLegacyKeysymCharacters[];
extern const std::size_t kLegacyKeysymCharacterCount;

// The character a keysym types, as a Unicode code point; 0 for keys that type
// none (function and cursor keys, modifiers, dead keys) and for control
// characters. No input method is involved: one key, one character.
uint32_t codePointOfKeysym(KeySym symbol);

}  // namespace gui::x11
