#pragma once

// The embedded text face: 8-bit coverage of DejaVu Sans at the pixel sizes the
// window uses at each density, written by make_glyph_atlas.py. Each face holds
// the printable ASCII characters in order, then Latin-1's printable half
// (U+00A0–U+00FF) and the euro sign (U+20AC).

#include <cstddef>
#include <cstdint>

namespace gui {

struct Glyph {
  int16_t width;  // of the coverage box
  int16_t height;
  int16_t left;     // from the pen position to the box's left edge
  int16_t top;      // from the baseline to the box's top edge (negative: above)
  int32_t advance;  // pen movement in 1/64 pixel
  int32_t offset;   // of the box's coverage in the face's coverage array
};

struct GlyphFace {
  int size;     // pixels
  int ascent;   // baseline below the top of the line
  int descent;  // line bottom below the baseline
  int first;    // first and last ASCII character held, in order
  int last;
  const Glyph* glyphs;            // first to last, then one per extra code
  const unsigned char* coverage;  // row by row per glyph
  const char32_t* extraCodes;     // the characters beyond ASCII, ascending
  int extraCount;

  // A byte as text is drawn today: ASCII only, every other byte has no glyph.
  const Glyph* find(unsigned char c) const {
    return c >= first && c <= last ? &glyphs[c - first] : nullptr;
  }

  // A character by its code point: ASCII, Latin-1 and the euro sign.
  const Glyph* find(char32_t c) const {
    if (c >= char32_t(first) && c <= char32_t(last)) return &glyphs[c - char32_t(first)];
    int low = 0, high = extraCount;
    while (low < high) {
      const int middle = (low + high) / 2;
      if (extraCodes[middle] < c) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low == extraCount || extraCodes[low] != c) return nullptr;
    return &glyphs[(last - first + 1) + low];
  }
};

const GlyphFace* glyphFaces(std::size_t* count);

// The face nearest in size to the request.
const GlyphFace& nearestGlyphFace(int size);

}  // namespace gui
