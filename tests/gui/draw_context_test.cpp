// Drawing into RGBA pixels: fills, blits from a source offset, clipping,
// blending and text from the glyph atlas.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_test_support.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/glyph_atlas.h"

namespace {

using gui::Image;
using guitest::packRgba;
using guitest::Pixel;

// Background for most of these tests. inkBox counts a pixel of exactly this colour as undrawn, so
// whatever a test paints has to differ from it.
const Pixel kGround = packRgba(1, 2, 3);

// Pixels of the picture that differ from the ground colour, as a box.
gui::PixelRect inkBox(const Image& image) {
  // Starts inside out, with left and top at the far edges and right and bottom at 0, so the first
  // inked pixel sets all four sides. Without ink it stays that way, which is what the tests see as
  // empty(). Right and bottom are exclusive: one pixel at (3, 1) gives 3, 1, 4, 2.
  gui::PixelRect box{image.width, image.height, 0, 0};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) == kGround) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

TEST(DrawContext, FillStaysInsideRectangleAndClip) {
  Image target(20, 10, kGround);
  CDrawContext context(target);
  context.setClipRect(CRect(5, 0, 20, 10));
  context.setFillColor(CColor{200, 0, 0, 255});
  // Columns 2 to 8 meet a clip that starts at 5, leaving 5 to 8. The clip spans the target's full
  // height, so rows 2 to 6 survive whole.
  context.fillRect(CRect(2, 2, 8, 6));
  const gui::PixelRect box = inkBox(target);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.top, 2);
  EXPECT_EQ(box.right, 8);
  EXPECT_EQ(box.bottom, 6);
  EXPECT_EQ(target.at(6, 3), packRgba(200, 0, 0));
}

TEST(DrawContext, BlitTakesTheFrameAtTheSourceOffset) {
  CBitmap* strip = guitest::makeStrip(4, 3, 5);  // frames 0..4, 3 pixels high each
  Image target(10, 10, kGround);
  CDrawContext context(target);
  strip->draw(&context, CRect(2, 2, 6, 5), CPoint(0, 3 * 3));  // frame 3
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 5;
      EXPECT_EQ(guitest::shownFrame(target, x, y), inside ? 3 : -1) << x << ", " << y;
    }
  }
  strip->forget();
}

TEST(DrawContext, BlitIsClippedAndNeverReadsPastThePicture) {
  CBitmap* strip = guitest::makeStrip(4, 3, 2);
  Image target(10, 10, kGround);
  CDrawContext context(target);
  context.setClipRect(CRect(3, 0, 10, 10));
  // A rectangle bigger than what is left of the picture below the offset.
  strip->draw(&context, CRect(1, 1, 9, 9), CPoint(1, 4));
  // The strip is 4 × 6, so offset (1, 4) leaves 3 × 2 pixels, which would land on columns 1 to 4
  // and rows 1 to 3. The clip from column 3 then leaves a single column.
  const gui::PixelRect box = inkBox(target);
  EXPECT_EQ(box.left, 3);   // clip
  EXPECT_EQ(box.right, 4);  // 4 − 1 source columns from x = 1
  EXPECT_EQ(box.top, 1);
  EXPECT_EQ(box.bottom, 3);  // 6 − 4 source rows
  strip->forget();
}

TEST(DrawContext, NegativeOffsetsAndRectanglesOutsideAreSafe) {
  CBitmap* strip = guitest::makeStrip(4, 3, 2);
  Image target(10, 10, kGround);
  CDrawContext context(target);
  // Target (0, 0) lies 5 pixels inside the rectangle's corner, so it shows source −2 + 5 = 3 on
  // both axes. Source column 4 would be next, and the strip is only 4 wide.
  strip->draw(&context, CRect(-5, -5, 3, 3), CPoint(-2, -2));
  strip->draw(&context, CRect(8, 8, 30, 30), CPoint(0, 0));
  // Pixel (0, 0) shows source pixel (3, 3), row 3 being frame 1; the
  // picture ends one column later.
  EXPECT_EQ(guitest::shownFrame(target, 0, 0), 1);
  EXPECT_EQ(target.at(1, 0), kGround);
  EXPECT_EQ(guitest::shownFrame(target, 8, 8), 0);
  strip->forget();
}

TEST(DrawContext, AlphaBlendsOverWhatIsThere) {
  Image source(1, 1, packRgba(255, 255, 255, 255));
  Image target(1, 1, packRgba(0, 0, 0));
  CDrawContext context(target);
  // The last argument fades the whole picture: 255 × 128 / 255 over black is 128, with one step
  // allowed for rounding.
  context.drawImage(source, CRect(0, 0, 1, 1), CPoint(), 128);
  EXPECT_NEAR(gui::redOf(target.at(0, 0)), 128, 1);
  Image halfTransparent(1, 1, packRgba(255, 0, 0, 0));
  // Drawn over the grey left by the first blit. The source's red is 255, so the value would jump
  // if the pixel's own alpha of 0 were ignored.
  context.drawImage(halfTransparent, CRect(0, 0, 1, 1), CPoint());
  EXPECT_NEAR(gui::redOf(target.at(0, 0)), 128, 1);  // fully transparent: unchanged
}

TEST(DrawContext, FractionalRectanglesCoverTruncatedPixels) {
  Image target(10, 10, kGround);
  CDrawContext context(target);
  context.setFillColor(CColor{9, 9, 9, 255});
  // Both edges lose their fraction, 1.5 to 1 and 3.5 to 3, so rows 1 and 2 are filled. Rounding to
  // nearest would fill rows 2 and 3 instead.
  context.fillRect(CRect(2, 1.5, 4, 3.5));
  const gui::PixelRect box = inkBox(target);
  EXPECT_EQ(box.top, 1);
  EXPECT_EQ(box.bottom, 3);
}

struct TextCase {
  CHoriTxtAlign align;
  int size;
};

class TextDrawing : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextDrawing, InkStaysInsideItsRectangleWhereTheAlignmentPutsIt) {
  Image target(120, 30, kGround);
  CDrawContext context(target);
  context.setFont(CFontDesc{"Arial", GetParam().size});
  context.setFontColor(kWhiteCColor);
  const CRect rect(10, 5, 110, 25);
  context.drawString("v.1.6.0", rect, GetParam().align);
  const gui::PixelRect box = inkBox(target);
  // Stops here without ink, since the edges of an empty box say nothing about placement.
  ASSERT_FALSE(box.empty());
  EXPECT_GE(box.left, 10);
  EXPECT_LE(box.right, 110);
  EXPECT_GE(box.top, 5);
  EXPECT_LE(box.bottom, 25);
  // The rectangle is 100 wide and the text under 50, so left, centred and right placements are far
  // enough apart for the checks below to tell them from one another.
  const int width = int(context.getStringWidth("v.1.6.0"));
  EXPECT_GT(width, 20);
  EXPECT_LT(width, 50);
  const int centre = (box.left + box.right) / 2;
  switch (GetParam().align) {
    case kLeftText:
      EXPECT_LE(box.left, 12);
      break;
    case kCenterText:
      EXPECT_NEAR(centre, 60, 3);
      break;
    case kRightText:
      EXPECT_GE(box.right, 106);
      break;
  }
  // Vertically centred: as much room above as below, within a few pixels.
  EXPECT_NEAR(box.top - 5, 25 - box.bottom, 4);
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextDrawing,
                         ::testing::Values(TextCase{kLeftText, 11}, TextCase{kCenterText, 9},
                                           TextCase{kRightText, 12}, TextCase{kCenterText, 10}));

TEST(DrawContext, TextIsAntiAliasedInTheFontColour) {
  Image target(60, 20, packRgba(0, 0, 0));
  CDrawContext context(target);
  context.setFont(kNormalFontSmall);
  context.setFontColor(CColor{255, 0, 0, 255});
  context.drawString("Hello", CRect(0, 0, 60, 20), kLeftText);
  bool full = false, partial = false;
  // Pure red over black can only change the red channel, whatever the coverage. Red of 255
  // therefore means a fully covered pixel, and a value in between means a softened edge.
  for (Pixel p : target.pixels) {
    EXPECT_EQ(gui::greenOf(p), 0);
    EXPECT_EQ(gui::blueOf(p), 0);
    if (gui::redOf(p) == 255) full = true;
    if (gui::redOf(p) > 0 && gui::redOf(p) < 255) partial = true;
  }
  EXPECT_TRUE(full);
  EXPECT_TRUE(partial);
}

TEST(DrawContext, TextIsCutAtItsRectangle) {
  Image target(100, 20, kGround);
  CDrawContext context(target);
  context.drawString("A long line of text", CRect(10, 0, 30, 20), kLeftText);
  const gui::PixelRect box = inkBox(target);
  EXPECT_GE(box.left, 10);
  EXPECT_LE(box.right, 30);
}

TEST(DrawContext, UnprintableBytesDrawAPlaceholderBox) {
  // All four lie outside 0x20 to 0x7E, the only bytes with a glyph in the byte lookup. The atlas
  // does hold U+00E9, but by code point, so the byte E9 still gives a box.
  const char* texts[] = {"\x01", "\x7f", "\xe9", "\xff"};
  for (const char* text : texts) {
    Image target(30, 20, kGround);
    CDrawContext context(target);
    context.drawString(text, CRect(0, 0, 30, 20), kLeftText);
    const gui::PixelRect box = inkBox(target);
    // The cast makes a failure print 233 for E9 rather than a negative number where char is
    // signed.
    ASSERT_FALSE(box.empty()) << int(static_cast<unsigned char>(text[0]));
    // An outline: its corners inked, its middle not.
    EXPECT_NE(target.at(box.left, box.top), kGround);
    EXPECT_NE(target.at(box.right - 1, box.bottom - 1), kGround);
    EXPECT_EQ(target.at((box.left + box.right) / 2, (box.top + box.bottom) / 2), kGround);
    EXPECT_GT(context.getStringWidth(text), 2);
  }
}

TEST(DrawContext, SpaceAdvancesWithoutInk) {
  Image target(40, 20, kGround);
  CDrawContext context(target);
  context.drawString("  ", CRect(0, 0, 40, 20), kLeftText);
  EXPECT_TRUE(inkBox(target).empty());
  EXPECT_GT(context.getStringWidth("  "), context.getStringWidth(" "));
}

// Text given as UTF-8 -----------------------------------------------------------

const CRect kLine(2, 2, 118, 22);
// Shared by drawn, pictured and advanceOf, which must use the same face for their pixels and
// widths to be comparable.
constexpr int kSize = 12;

Image drawn(const std::string& text, gui::TextEncoding encoding) {
  Image target(120, 24, packRgba(0, 0, 0));
  CDrawContext context(target);
  context.setFont(CFontDesc{"Arial", kSize});
  context.setFontColor(kWhiteCColor);
  context.drawString(text, kLine, kLeftText, encoding);
  return target;
}

// White over black, as the atlas's pictures of the characters say, one after
// the other from the line's left edge on its baseline.
Image pictured(const std::vector<char32_t>& codes) {
  Image target(120, 24, packRgba(0, 0, 0));
  const gui::GlyphFace& face = gui::nearestGlyphFace(kSize);
  const gui::PixelRect line = gui::toPixels(kLine);
  // Centres ascent plus descent in the line, then steps down to the baseline. With an ascent of 11
  // and a descent of 3, the 20-pixel line gives 2 + 3 + 11 = 16.
  const int baseline = line.top + (line.height() - face.ascent - face.descent) / 2 + face.ascent;
  // The pen counts 64ths of a pixel and is cut to whole pixels only when a glyph is placed, so
  // fractions carry over. From 128, two advances of 416 (6.5 pixels) place glyphs at columns 2, 8
  // and 15.
  int pen = line.left * 64;
  for (char32_t code : codes) {
    const gui::Glyph* glyph = face.find(code);
    if (!glyph) {
      ADD_FAILURE() << "no glyph for U+" << std::hex << uint32_t(code);
      continue;
    }
    for (int gy = 0; gy < glyph->height; ++gy) {
      for (int gx = 0; gx < glyph->width; ++gx) {
        // Glyph top is relative to the baseline and negative above it. Nothing is clipped here, so
        // the codes must fit the 120 × 24 picture.
        Pixel& p = target.at(pen / 64 + glyph->left + gx, baseline + glyph->top + gy);
        // One coverage array serves the whole face; offset is the glyph's first entry, and its
        // rows follow without padding.
        const unsigned a = face.coverage[glyph->offset + gy * glyph->width + gx];
        const auto over = [a](unsigned below) {
          // Adding 127 rounds the division to nearest: coverage 128 over black gives 32767 / 255 =
          // 128. Coverage 0 keeps what is below, so overlapping glyphs blend.
          return uint8_t((255 * a + below * (255 - a) + 127) / 255);
        };
        p = packRgba(over(gui::redOf(p)), over(gui::greenOf(p)), over(gui::blueOf(p)));
      }
    }
    pen += glyph->advance;
  }
  return target;
}

int advanceOf(const std::vector<char32_t>& codes) {
  int pen = 0;
  // Takes only codes the face holds, as find gives null for others. The sum stays in 64ths, and
  // the caller divides once.
  for (char32_t code : codes) pen += gui::nearestGlyphFace(kSize).find(code)->advance;
  return pen;
}

TEST(DrawContextUtf8, ValidUtf8DrawsTheAtlasPictureOfEachCharacter) {
  struct Case {
    std::string text;
    std::vector<char32_t> codes;
  };
  // Covers two-byte and three-byte sequences, mixed with ASCII and alone: C3 A9 decodes to U+00E9
  // and E2 82 AC to U+20AC.
  for (const Case& c : {Case{"Caf\xC3\xA9", {U'C', U'a', U'f', 0xE9}},
                        Case{"\xC3\xBC \xE2\x82\xAC 5", {0xFC, U' ', 0x20AC, U' ', U'5'}},
                        Case{"\xC3\x9F\xC3\x85\xC2\xB0\xC3\xBF", {0xDF, 0xC5, 0xB0, 0xFF}}}) {
    const Image shown = drawn(c.text, gui::TextEncoding::utf8);
    EXPECT_TRUE(shown.pixels == pictured(c.codes).pixels) << c.text;
    // Each text has a character beyond ASCII, so reading it as bytes must give a different
    // picture; otherwise the encoding argument would have no effect.
    EXPECT_FALSE(shown.pixels == drawn(c.text, gui::TextEncoding::bytes).pixels) << c.text;
    // Measuring needs only the font, so an empty picture will do.
    Image none;
    CDrawContext context(none);
    context.setFont(CFontDesc{"Arial", kSize});
    EXPECT_DOUBLE_EQ(context.getStringWidth(c.text.c_str(), gui::TextEncoding::utf8),
                     advanceOf(c.codes) / 64.0)
        << c.text;
  }
}

TEST(DrawContextUtf8, AsciiDrawsTheSameInEitherEncoding) {
  const std::string text = "1 4 Feedback->C ~{}";
  EXPECT_TRUE(drawn(text, gui::TextEncoding::utf8).pixels ==
              drawn(text, gui::TextEncoding::bytes).pixels);
  Image none;
  CDrawContext context(none);
  EXPECT_EQ(context.getStringWidth(text.c_str(), gui::TextEncoding::utf8),
            context.getStringWidth(text.c_str()));
}

// A Latin-1 name from a file or a host, or UTF-8 broken anywhere in the text.
TEST(DrawContextUtf8, TextThatIsNoValidUtf8DrawsAsItsBytes) {
  // In order: a lead byte with nothing after it, a valid é spoilt by a later stray E9, a cut-off
  // three-byte sequence, an overlong slash, an encoded surrogate (U+D800) and a lone continuation
  // byte. One bad sequence turns the whole text to bytes, including its valid part.
  for (const std::string text :
       {"Caf\xE9", "\xC3\xA9 ok \xE9", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "x\xA9x"}) {
    const Image shown = drawn(text, gui::TextEncoding::utf8);
    EXPECT_TRUE(shown.pixels == drawn(text, gui::TextEncoding::bytes).pixels) << text;
    Image none;
    CDrawContext context(none);
    EXPECT_EQ(context.getStringWidth(text.c_str(), gui::TextEncoding::utf8),
              context.getStringWidth(text.c_str()))
        << text;
  }
  // Read as bytes, the two bytes of an é are two boxes.
  Image none;
  CDrawContext context(none);
  EXPECT_EQ(context.getStringWidth("\xC3\xA9"), 2 * context.getStringWidth("\xE9"));
}

}  // namespace
