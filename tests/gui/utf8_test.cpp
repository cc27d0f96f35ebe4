// UTF-8 as the toolkit reads and writes it: which sequences are valid, the
// bytes of a code point, and the steps a caret takes over a text's characters
// in either reading.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/utf8.h"

namespace {

using gui::TextEncoding;

// One row is one text holding a single sequence. The string is built from a plain literal and so
// would end at a zero byte, which is why U+0000 has no row here.
struct SequenceCase {
  const char* name;
  std::string bytes;
  bool valid;
  char32_t code;  // of the first character, where valid
};

// The valid rows sit on the edges of each length and the invalid ones just past them: ED 9F BF is
// U+D7FF, while ED A0 80 would be U+D800, a surrogate. The euro sign shows the arithmetic: E2 82
// AC carries 2, 02 and 2C, and 0x2000 + 0x80 + 0x2C is 0x20AC. "\xC3" and "A" are separate
// literals because a hex escape would take the A as another digit.
const SequenceCase kSequences[] = {
    {"ASCII", "A", true, U'A'},
    {"e acute", "\xC3\xA9", true, 0xE9},
    {"u diaeresis", "\xC3\xBC", true, 0xFC},
    {"euro sign", "\xE2\x82\xAC", true, 0x20AC},
    {"first of two bytes", "\xC2\x80", true, 0x80},
    {"last of two bytes", "\xDF\xBF", true, 0x7FF},
    {"first of three bytes", "\xE0\xA0\x80", true, 0x800},
    {"last before the surrogates", "\xED\x9F\xBF", true, 0xD7FF},
    {"first after the surrogates", "\xEE\x80\x80", true, 0xE000},
    {"first of four bytes", "\xF0\x90\x80\x80", true, 0x10000},
    {"last code point", "\xF4\x8F\xBF\xBF", true, 0x10FFFF},
    {"Latin-1 e acute", "\xE9", false, 0},
    {"stray continuation", "\xA9", false, 0},
    {"lead without continuation", "\xC3", false, 0},
    {"lead before ASCII",
     "\xC3"
     "A",
     false, 0},
    {"three bytes cut short", "\xE2\x82", false, 0},
    {"overlong slash", "\xC0\xAF", false, 0},
    {"overlong three bytes", "\xE0\x9F\xBF", false, 0},
    {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, 0},
    {"surrogate", "\xED\xA0\x80", false, 0},
    {"beyond the last code point", "\xF4\x90\x80\x80", false, 0},
    {"no lead F8", "\xF8\x88\x80\x80\x80", false, 0},
    {"byte FF", "\xFF", false, 0},
};

TEST(Utf8, SequencesAreValidExactlyAsUnicodeDefinesThem) {
  for (const SequenceCase& c : kSequences) {
    gui::TextCharacter character;
    EXPECT_EQ(gui::decodeUtf8(c.bytes, character), c.valid) << c.name;
    EXPECT_EQ(gui::isValidUtf8(c.bytes), c.valid) << c.name;
    // For an invalid sequence only the refusal counts; the row's code of 0 is not compared.
    if (!c.valid) continue;
    EXPECT_EQ(character.code, c.code) << c.name;
    EXPECT_EQ(character.length, c.bytes.size()) << c.name;
    EXPECT_TRUE(character.isCodePoint) << c.name;
    EXPECT_EQ(gui::encodeUtf8(c.code), c.bytes) << c.name;
  }
}

// The UTF-8 reading is granted only to a text that is valid from end to end. The bytes reading
// stays as asked, even for a text that would pass as UTF-8.
TEST(Utf8, OneBadByteMakesAWholeTextReadAsBytes) {
  EXPECT_TRUE(gui::isValidUtf8(""));
  EXPECT_TRUE(gui::isValidUtf8("Caf\xC3\xA9 \xE2\x82\xAC"));
  EXPECT_FALSE(gui::isValidUtf8("Caf\xC3\xA9 \xE2\x82"));
  EXPECT_EQ(gui::readingOf("Caf\xC3\xA9", TextEncoding::utf8), TextEncoding::utf8);
  EXPECT_EQ(gui::readingOf("Caf\xE9", TextEncoding::utf8), TextEncoding::bytes);
  EXPECT_EQ(gui::readingOf("Caf\xC3\xA9", TextEncoding::bytes), TextEncoding::bytes);
}

TEST(Utf8, NoBytesForSurrogatesOrBeyondTheLastCodePoint) {
  EXPECT_EQ(gui::encodeUtf8(0xD800), "");
  EXPECT_EQ(gui::encodeUtf8(0xDFFF), "");
  EXPECT_EQ(gui::encodeUtf8(0x110000), "");
  EXPECT_EQ(gui::encodeUtf8(0xE9), "\xC3\xA9");
  // Every code point's bytes read back as that one code point.
  for (char32_t code = 0; code <= gui::kLargestCodePoint; code += 0x3F) {
    // The step of 0x3F is one short of 64, so the low six bits differ from one round to the next:
    // 0, 63, 126 (64 + 62), 189 (128 + 61).
    const std::string bytes = gui::encodeUtf8(code);
    // Surrogates encode to an empty string, which leaves nothing to read back.
    if (code >= gui::kFirstSurrogate && code <= gui::kLastSurrogate) continue;
    gui::TextCharacter character;
    ASSERT_TRUE(gui::decodeUtf8(bytes, character)) << code;
    EXPECT_EQ(character.code, code);
    EXPECT_EQ(character.length, bytes.size());
  }
}

// The lengths add up to the size of the text in either reading, since the walk goes on until
// next() finds no more.
std::vector<std::size_t> lengthsOf(const std::string& text, TextEncoding encoding) {
  std::vector<std::size_t> lengths;
  gui::TextCharacters characters(text, encoding);
  for (gui::TextCharacter c; characters.next(c);) lengths.push_back(c.length);
  return lengths;
}

TEST(Utf8, ATextWalksByCodePointOnlyWhenItReadsAsUtf8) {
  const std::string name =
      "a\xC3\xA9\xE2\x82\xAC"
      "b";
  using Lengths = std::vector<std::size_t>;
  EXPECT_EQ(lengthsOf(name, TextEncoding::utf8), (Lengths{1, 2, 3, 1}));
  EXPECT_EQ(lengthsOf(name, TextEncoding::bytes), (Lengths{1, 1, 1, 1, 1, 1, 1}));
  // One stray byte at the end changes the steps from the first character on: eight bytes, eight
  // steps.
  EXPECT_EQ(lengthsOf(name + "\xE9", TextEncoding::utf8), (Lengths{1, 1, 1, 1, 1, 1, 1, 1}));

  gui::TextCharacters characters(name, TextEncoding::utf8);
  gui::TextCharacter c;
  ASSERT_TRUE(characters.next(c));
  ASSERT_TRUE(characters.next(c));
  EXPECT_EQ(c.code, char32_t(0xE9));
  EXPECT_TRUE(c.isCodePoint);
  gui::TextCharacters bytes("\xE9", TextEncoding::utf8);
  ASSERT_TRUE(bytes.next(c));
  // The code is 0xE9 in both readings, so isCodePoint alone tells the character from the byte.
  EXPECT_EQ(c.code, char32_t(0xE9));
  EXPECT_FALSE(c.isCodePoint);  // the byte, for the byte lookup
}

TEST(Utf8, TheCaretStepsOverWholeCharacters) {
  // a | é | € | b: characters start at 0, 1, 3 and 6; the text ends at 7.
  const std::string name =
      "a\xC3\xA9\xE2\x82\xAC"
      "b";
  struct Step {
    std::size_t offset, previous, next, start;
  };
  // The first five offsets lie on boundaries, the last three inside a character. From 4, within
  // the euro sign, a step back goes to its own start at 3 and a step forward to its end at 6. At 0
  // and 7 the caret stays where it is.
  for (const Step& s : {Step{0, 0, 1, 0}, Step{1, 0, 3, 1}, Step{3, 1, 6, 3}, Step{6, 3, 7, 6},
                        Step{7, 6, 7, 7}, Step{2, 1, 3, 1}, Step{4, 3, 6, 3}, Step{5, 3, 6, 3}}) {
    EXPECT_EQ(gui::previousCharacterStart(name, s.offset, TextEncoding::utf8), s.previous)
        << s.offset;
    EXPECT_EQ(gui::nextCharacterEnd(name, s.offset, TextEncoding::utf8), s.next) << s.offset;
    EXPECT_EQ(gui::characterStartAt(name, s.offset, TextEncoding::utf8), s.start) << s.offset;
  }
  // Read as bytes, each offset is a boundary, so a step is one byte, held within 0 and 7.
  for (std::size_t offset = 0; offset <= name.size(); ++offset) {
    EXPECT_EQ(gui::previousCharacterStart(name, offset, TextEncoding::bytes),
              offset == 0 ? 0 : offset - 1);
    EXPECT_EQ(gui::nextCharacterEnd(name, offset, TextEncoding::bytes),
              std::min(offset + 1, name.size()));
  }
  EXPECT_EQ(gui::previousCharacterStart("", 0, TextEncoding::utf8), 0u);
  EXPECT_EQ(gui::nextCharacterEnd("", 0, TextEncoding::utf8), 0u);
}

}  // namespace
