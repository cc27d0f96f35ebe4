#include "platform/gui/draw_context.h"

#include <cmath>
#include <cstring>

#include "platform/gui/glyph_atlas.h"

namespace gui {

PixelRect toPixels(const CRect& rect) {
  return {int(std::floor(rect.left)), int(std::floor(rect.top)), int(std::floor(rect.right)),
          int(std::floor(rect.bottom))};
}

const GlyphFace& nearestGlyphFace(int size) {
  std::size_t count = 0;
  const GlyphFace* faces = glyphFaces(&count);
  const GlyphFace* best = &faces[0];
  for (std::size_t i = 1; i < count; ++i) {
    if (std::abs(faces[i].size - size) < std::abs(best->size - size)) best = &faces[i];
  }
  return *best;
}

}  // namespace gui

namespace {

constexpr int kSubPixels = 64;  // glyph advances are in 1/64 pixel

unsigned blendChannel(unsigned src, unsigned dst, unsigned alpha) {
  return (src * alpha + dst * (255 - alpha) + 127) / 255;
}

gui::Pixel blend(gui::Pixel dst, uint8_t r, uint8_t g, uint8_t b, unsigned alpha) {
  if (alpha >= 255) return gui::packRgba(r, g, b, 255);
  const unsigned outAlpha = alpha + (gui::alphaOf(dst) * (255 - alpha) + 127) / 255;
  return gui::packRgba(uint8_t(blendChannel(r, gui::redOf(dst), alpha)),
                       uint8_t(blendChannel(g, gui::greenOf(dst), alpha)),
                       uint8_t(blendChannel(b, gui::blueOf(dst), alpha)), uint8_t(outAlpha));
}

// Width and height of the box drawn for a byte the atlas lacks.
int placeholderWidth(const gui::GlyphFace& face) {
  return std::max(3, face.size / 2);
}
int placeholderHeight(const gui::GlyphFace& face) {
  return std::max(3, face.ascent * 3 / 4);
}
int placeholderAdvance(const gui::GlyphFace& face) {
  return (placeholderWidth(face) + 2) * kSubPixels;
}

int advanceOf(const gui::GlyphFace& face, const gui::Glyph* glyph) {
  return glyph ? glyph->advance : placeholderAdvance(face);
}

// The glyph of each character of the text in turn (nullptr where the face has
// none): a code point read as UTF-8 by its code, a byte as text always was.
template <typename Visit>
void forEachGlyph(const gui::GlyphFace& face, const char* text, gui::TextEncoding encoding,
                  Visit&& visit) {
  gui::TextCharacters characters(text, encoding);
  for (gui::TextCharacter c; characters.next(c);) {
    visit(c.isCodePoint ? face.find(c.code) : face.find(static_cast<unsigned char>(c.code)));
  }
}

int textAdvance(const gui::GlyphFace& face, const char* text, gui::TextEncoding encoding) {
  int pen = 0;
  forEachGlyph(face, text, encoding,
               [&](const gui::Glyph* glyph) { pen += advanceOf(face, glyph); });
  return pen;
}

}  // namespace

CDrawContext::CDrawContext(gui::Image& target) : target_(target) {
  resetClipRect();
}

void CDrawContext::setClipRect(const CRect& clip) {
  clip_ = clip;
  clip_.bound(CRect(0, 0, target_.width, target_.height));
  clipPixels_ = gui::toPixels(clip_);
}

void CDrawContext::resetClipRect() {
  setClipRect(CRect(0, 0, target_.width, target_.height));
}

gui::PixelRect CDrawContext::clippedPixels(const CRect& rect) const {
  gui::PixelRect area = gui::toPixels(rect);
  const gui::PixelRect& clip = clipPixels_;
  area.left = std::max(area.left, clip.left);
  area.top = std::max(area.top, clip.top);
  area.right = std::min(area.right, clip.right);
  area.bottom = std::min(area.bottom, clip.bottom);
  return area;
}

void CDrawContext::blendPixel(int x, int y, const CColor& colour, unsigned coverage) {
  const gui::PixelRect& clip = clipPixels_;
  if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
  const unsigned alpha = (coverage * colour.alpha + 127) / 255;
  if (alpha == 0) return;
  gui::Pixel& dst = target_.at(x, y);
  dst = blend(dst, colour.red, colour.green, colour.blue, alpha);
}

void CDrawContext::fillRect(const CRect& rect) {
  const gui::PixelRect area = clippedPixels(rect);
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      gui::Pixel& dst = target_.at(x, y);
      dst = blend(dst, fillColour_.red, fillColour_.green, fillColour_.blue, fillColour_.alpha);
    }
  }
}

void CDrawContext::drawRect(const CRect& rect) {
  const gui::PixelRect r = gui::toPixels(rect);
  if (r.empty()) return;
  for (int x = r.left; x < r.right; ++x) {
    blendPixel(x, r.top, frameColour_, 255);
    if (r.bottom - 1 != r.top) blendPixel(x, r.bottom - 1, frameColour_, 255);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    blendPixel(r.left, y, frameColour_, 255);
    if (r.right - 1 != r.left) blendPixel(r.right - 1, y, frameColour_, 255);
  }
}

void CDrawContext::drawImage(const gui::Image& image, const CRect& rect, const CPoint& offset,
                             uint8_t alpha) {
  const gui::PixelRect dest = gui::toPixels(rect);
  const gui::PixelRect area = clippedPixels(rect);
  const int sourceX = int(std::floor(offset.x)) - dest.left;
  const int sourceY = int(std::floor(offset.y)) - dest.top;
  // Only where both the destination and the picture have pixels.
  const int left = std::max(area.left, -sourceX);
  const int top = std::max(area.top, -sourceY);
  const int right = std::min(area.right, image.width - sourceX);
  const int bottom = std::min(area.bottom, image.height - sourceY);
  for (int y = top; y < bottom; ++y) {
    const gui::Pixel* src = &image.pixels[std::size_t(y + sourceY) * std::size_t(image.width)];
    gui::Pixel* dst = &target_.pixels[std::size_t(y) * std::size_t(target_.width)];
    for (int x = left; x < right; ++x) {
      const gui::Pixel s = src[x + sourceX];
      const unsigned a = (unsigned(gui::alphaOf(s)) * alpha + 127) / 255;
      if (a >= 255) {
        dst[x] = s;
      } else if (a > 0) {
        dst[x] = blend(dst[x], gui::redOf(s), gui::greenOf(s), gui::blueOf(s), a);
      }
    }
  }
}

CCoord CDrawContext::getStringWidth(const char* text, gui::TextEncoding encoding) const {
  if (!text) return 0;
  return CCoord(textAdvance(gui::nearestGlyphFace(font_.size), text, encoding)) / kSubPixels;
}

void CDrawContext::drawPlaceholder(int penX, int baseline, int width, int height) {
  const int left = penX + 1;
  const int top = baseline - height;
  for (int x = left; x < left + width; ++x) {
    blendPixel(x, top, fontColour_, 255);
    blendPixel(x, baseline - 1, fontColour_, 255);
  }
  for (int y = top; y < baseline; ++y) {
    blendPixel(left, y, fontColour_, 255);
    blendPixel(left + width - 1, y, fontColour_, 255);
  }
}

void CDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align,
                              gui::TextEncoding encoding) {
  if (!text) return;
  const gui::GlyphFace& face = gui::nearestGlyphFace(font_.size);
  const gui::PixelRect box = gui::toPixels(rect);
  const int width = (textAdvance(face, text, encoding) + kSubPixels - 1) / kSubPixels;
  int left = box.left;
  if (align == kCenterText) left = box.left + (box.width() - width) / 2;
  if (align == kRightText) left = box.right - width;
  const int lineHeight = face.ascent + face.descent;
  const int baseline = box.top + (box.height() - lineHeight) / 2 + face.ascent;

  // Text never leaves its own rectangle.
  const CRect savedClip = clip_;
  CRect textClip = rect;
  setClipRect(textClip.bound(savedClip));
  int pen = left * kSubPixels;
  forEachGlyph(face, text, encoding, [&](const gui::Glyph* glyph) {
    const int penX = pen / kSubPixels;
    if (!glyph) {
      drawPlaceholder(penX, baseline, placeholderWidth(face), placeholderHeight(face));
      pen += placeholderAdvance(face);
      return;
    }
    const unsigned char* coverage = face.coverage + glyph->offset;
    for (int gy = 0; gy < glyph->height; ++gy) {
      for (int gx = 0; gx < glyph->width; ++gx) {
        blendPixel(penX + glyph->left + gx, baseline + glyph->top + gy, fontColour_,
                   coverage[gy * glyph->width + gx]);
      }
    }
    pen += glyph->advance;
  });
  setClipRect(savedClip);
}
