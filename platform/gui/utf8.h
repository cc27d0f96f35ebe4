#pragma once

// Text as the views read it: byte by byte (an 8-bit code page, or whatever a
// file or a host brought), or as UTF-8. A text given as UTF-8 that is not valid
// UTF-8 (a Latin-1 name from a file) reads byte by byte, as it always did, so
// its bytes are kept and shown as they are.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gui {

enum class TextEncoding {
  bytes,  // each byte one character
  utf8,   // characters as UTF-8 where the whole text is valid UTF-8
};

constexpr char32_t kLargestCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr std::size_t kLongestUtf8Sequence = 4;

// One character of a text: its code and how many bytes it takes. Read byte by
// byte, the code is the byte itself and no code point.
struct TextCharacter {
  char32_t code = 0;
  std::size_t length = 0;
  bool isCodePoint = false;
};

namespace utf8_detail {

constexpr bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The bits a sequence's first byte carries and the sequence's length; 0 for a
// byte no sequence starts with.
struct LeadByte {
  unsigned char mask;  // the bits that mark the length
  unsigned char mark;
  std::size_t length;
};
constexpr LeadByte kLeadBytes[] = {
    {0x80, 0x00, 1}, {0xE0, 0xC0, 2}, {0xF0, 0xE0, 3}, {0xF8, 0xF0, 4}};

constexpr std::size_t sequenceLength(unsigned char lead, char32_t& bits) {
  for (const LeadByte& kind : kLeadBytes) {
    if ((lead & kind.mask) == kind.mark) {
      bits = lead & char32_t(~kind.mask & 0xFF);
      return kind.length;
    }
  }
  return 0;
}

// The smallest code point a sequence of each length may carry: anything less
// is an overlong form.
constexpr char32_t kSmallestOfLength[kLongestUtf8Sequence + 1] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace utf8_detail

// The character the UTF-8 sequence at the start of text encodes; false when no
// valid sequence starts there (a stray or missing continuation byte, an
// overlong form, a surrogate, beyond U+10FFFF).
inline bool decodeUtf8(std::string_view text, TextCharacter& character) {
  if (text.empty()) return false;
  char32_t code = 0;
  const std::size_t length = utf8_detail::sequenceLength(static_cast<unsigned char>(text[0]), code);
  if (length == 0 || length > text.size()) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (!utf8_detail::isContinuation(byte)) return false;
    code = (code << 6) | (byte & 0x3F);
  }
  if (code < utf8_detail::kSmallestOfLength[length] || code > kLargestCodePoint) return false;
  if (code >= kFirstSurrogate && code <= kLastSurrogate) return false;
  character = TextCharacter{code, length, true};
  return true;
}

inline bool isValidUtf8(std::string_view text) {
  TextCharacter character;
  while (!text.empty()) {
    if (!decodeUtf8(text, character)) return false;
    text.remove_prefix(character.length);
  }
  return true;
}

// The UTF-8 bytes of a code point; empty for a surrogate or beyond U+10FFFF.
inline std::string encodeUtf8(char32_t code) {
  if (code > kLargestCodePoint || (code >= kFirstSurrogate && code <= kLastSurrogate)) return {};
  std::string bytes;
  if (code < utf8_detail::kSmallestOfLength[2]) {
    bytes += char(code);
  } else if (code < utf8_detail::kSmallestOfLength[3]) {
    bytes += char(0xC0 | (code >> 6));
    bytes += char(0x80 | (code & 0x3F));
  } else if (code < utf8_detail::kSmallestOfLength[4]) {
    bytes += char(0xE0 | (code >> 12));
    bytes += char(0x80 | ((code >> 6) & 0x3F));
    bytes += char(0x80 | (code & 0x3F));
  } else {
    bytes += char(0xF0 | (code >> 18));
    bytes += char(0x80 | ((code >> 12) & 0x3F));
    bytes += char(0x80 | ((code >> 6) & 0x3F));
    bytes += char(0x80 | (code & 0x3F));
  }
  return bytes;
}

// How a text given in an encoding reads: as UTF-8 only when it is valid UTF-8.
inline TextEncoding readingOf(std::string_view text, TextEncoding encoding) {
  return encoding == TextEncoding::utf8 && isValidUtf8(text) ? TextEncoding::utf8
                                                             : TextEncoding::bytes;
}

// A text's characters one at a time, in the reading its encoding gives it.
class TextCharacters {
 public:
  TextCharacters(std::string_view text, TextEncoding encoding)
      : rest_(text), reading_(readingOf(text, encoding)) {}

  TextEncoding reading() const { return reading_; }

  // The next character; false at the end of the text.
  bool next(TextCharacter& character) {
    if (rest_.empty()) return false;
    if (reading_ == TextEncoding::bytes || !decodeUtf8(rest_, character)) {
      character = TextCharacter{static_cast<unsigned char>(rest_[0]), 1, false};
    }
    rest_.remove_prefix(character.length);
    return true;
  }

 private:
  std::string_view rest_;
  TextEncoding reading_;
};

// Where the character before offset starts, and where the one at offset ends:
// the caret's steps. An offset inside a character steps to that character's
// own start or end.
inline std::size_t previousCharacterStart(std::string_view text, std::size_t offset,
                                          TextEncoding encoding) {
  TextCharacters characters(text, encoding);
  std::size_t start = 0;
  for (TextCharacter c; characters.next(c) && start + c.length < offset;) start += c.length;
  return offset == 0 ? 0 : start;
}

inline std::size_t nextCharacterEnd(std::string_view text, std::size_t offset,
                                    TextEncoding encoding) {
  TextCharacters characters(text, encoding);
  std::size_t end = 0;
  for (TextCharacter c; end <= offset && characters.next(c);) end += c.length;
  return std::max(end, std::min(offset, text.size()));
}

// The start of the character an offset falls in: the offset itself where a
// character starts, and at the end of the text.
inline std::size_t characterStartAt(std::string_view text, std::size_t offset,
                                    TextEncoding encoding) {
  if (offset >= text.size()) return text.size();
  return previousCharacterStart(text, nextCharacterEnd(text, offset, encoding), encoding);
}

}  // namespace gui
