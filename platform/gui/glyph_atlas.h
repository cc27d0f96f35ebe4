#pragma once

// The embedded text face: 8-bit coverage of the printable ASCII characters
// of DejaVu Sans at a few pixel sizes, written by make_glyph_atlas.py.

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
  int first;    // first and last character held
  int last;
  const Glyph* glyphs;
  const unsigned char* coverage;  // row by row per glyph

  const Glyph* find(unsigned char c) const {
    return c >= first && c <= last ? &glyphs[c - first] : nullptr;
  }
};

const GlyphFace* glyphFaces(std::size_t* count);

// The face nearest in size to the request.
const GlyphFace& nearestGlyphFace(int size);

}  // namespace gui
