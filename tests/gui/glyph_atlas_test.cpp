// The embedded text faces: one for each size the window draws at each density,
// every character of ASCII, Latin-1 and the euro sign found by its code point
// with a glyph that looks the part, and the byte lookup of today's text
// drawing still ASCII alone.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/gui/device_scale.h"
#include "platform/gui/glyph_atlas.h"

namespace {

constexpr int kWindowTextSizes[] = {9, 10, 11, 12};  // at 100 %
constexpr char32_t kSoftHyphen = 0xAD;

std::set<int> faceSizes() {
  std::size_t count = 0;
  const gui::GlyphFace* faces = gui::glyphFaces(&count);
  std::set<int> sizes;
  for (std::size_t i = 0; i < count; ++i) sizes.insert(faces[i].size);
  return sizes;
}

TEST(GlyphAtlas, EveryWindowSizeHasItsOwnFaceAtEveryDensity) {
  const std::set<int> sizes = faceSizes();
  for (gui::Density density : gui::kDensities) {
    for (int size : kWindowTextSizes) {
      const int scaled = gui::deviceLength(size, density);
      EXPECT_EQ(sizes.count(scaled), 1u) << size << " at " << gui::percentOf(density);
      EXPECT_EQ(gui::nearestGlyphFace(scaled).size, scaled);
    }
  }
  EXPECT_EQ(sizes, (std::set<int>{9, 10, 11, 12, 13, 15, 16, 18, 20, 22, 24}));
}

std::vector<char32_t> heldCodes() {
  std::vector<char32_t> codes;
  for (char32_t c = 0x20; c <= 0x7E; ++c) codes.push_back(c);
  for (char32_t c = 0xA0; c <= 0xFF; ++c) codes.push_back(c);
  codes.push_back(0x20AC);
  return codes;
}

TEST(GlyphAtlas, EveryFaceFindsAsciiLatin1AndTheEuroByCodePoint) {
  std::size_t count = 0;
  const gui::GlyphFace* faces = gui::glyphFaces(&count);
  for (std::size_t f = 0; f < count; ++f) {
    const gui::GlyphFace& face = faces[f];
    for (char32_t c : heldCodes()) {
      const gui::Glyph* glyph = face.find(c);
      ASSERT_NE(glyph, nullptr) << face.size << " U+" << std::hex << uint32_t(c);
      if (c == kSoftHyphen) continue;  // shown only where a line breaks: no ink, no advance
      EXPECT_GT(glyph->advance, 0) << face.size << " U+" << std::hex << uint32_t(c);
      if (c != 0x20 && c != 0xA0) {  // the spaces have no ink
        EXPECT_GT(glyph->width * glyph->height, 0) << face.size << " U+" << std::hex << uint32_t(c);
      }
    }
    for (char32_t c : {char32_t(0x1F), char32_t(0x7F), char32_t(0x9F), char32_t(0x100),
                       char32_t(0x20AB), char32_t(0x20AD), char32_t(0x1F600)}) {
      EXPECT_EQ(face.find(c), nullptr) << face.size << " U+" << std::hex << uint32_t(c);
    }
  }
}

TEST(GlyphAtlas, TheByteLookupStaysAsciiAlone) {
  const gui::GlyphFace& face = gui::nearestGlyphFace(9);
  for (int b = 0; b < 256; ++b) {
    const gui::Glyph* byByte = face.find(static_cast<unsigned char>(b));
    if (b >= 0x20 && b <= 0x7E) {
      EXPECT_EQ(byByte, face.find(char32_t(b))) << b;
    } else {
      EXPECT_EQ(byByte, nullptr) << b;
    }
  }
}

TEST(GlyphAtlas, AccentedLettersCarryTheirAccentAboveTheBaseLetter) {
  std::size_t count = 0;
  const gui::GlyphFace* faces = gui::glyphFaces(&count);
  for (std::size_t f = 0; f < count; ++f) {
    const gui::GlyphFace& face = faces[f];
    const gui::Glyph* e = face.find(char32_t('e'));
    const gui::Glyph* eAcute = face.find(char32_t(0xE9));
    const gui::Glyph* aRing = face.find(char32_t(0xC5));
    const gui::Glyph* a = face.find(char32_t('A'));
    EXPECT_LT(eAcute->top, e->top) << face.size;
    EXPECT_EQ(eAcute->advance, e->advance) << face.size;
    EXPECT_LT(aRing->top, a->top) << face.size;
    // The ring stays inside the face's line, where the text field draws it.
    EXPECT_GE(aRing->top, -face.ascent - 1) << face.size;
  }
}

TEST(GlyphAtlas, LargerFacesAreTheSameLettersScaled) {
  const gui::GlyphFace& small = gui::nearestGlyphFace(9);
  const gui::GlyphFace& large = gui::nearestGlyphFace(18);
  for (char32_t c : {char32_t('M'), char32_t('a'), char32_t(0x20AC), char32_t(0xDF)}) {
    const double ratio = double(large.find(c)->advance) / double(small.find(c)->advance);
    EXPECT_NEAR(ratio, 2.0, 0.25) << std::hex << uint32_t(c);
  }
}

}  // namespace
