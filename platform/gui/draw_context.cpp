/*
 * Draws in software into an RGBA image, turning window coordinates into device pixels and blending
 * source over destination. Fills and image copies cut their area to the clip once and then loop,
 * while outlines and text go through blendPixel, which tests each pixel. Both depend on
 * clipPixels_ lying inside the target, which the clip setters ensure. Text takes its glyphs from
 * the face nearest the device font size and keeps its pen in 1/64 pixel.
 */
#include "platform/gui/draw_context.h"

#include <cmath>
#include <cstring>

#include "platform/gui/glyph_atlas.h"

namespace gui {

PixelRect toPixels(const CRect& rect) {
  return {int(std::floor(rect.left)), int(std::floor(rect.top)), int(std::floor(rect.right)),
          int(std::floor(rect.bottom))};
}

PixelRect devicePixelsOf(const CRect& rect, Density density) {
  if (density == Density::k100) return toPixels(rect);
  // The right edge is the rounded origin plus the rounded width, not the rounded right coordinate.
  // At 150 %, left 1 and right 4 give origin 1 and width 4, so the edge is 5, although position 4
  // alone maps to 6.
  const DeviceRect r = deviceRect(rect.left, rect.top, rect.right, rect.bottom, density);
  return {r.left, r.top, r.right(), r.bottom()};
}

// Outward by a pixel more than the rectangle reaches: a view's rounded
// rectangle, its frame's lines and its text all lie inside.
PixelRect deviceCover(const CRect& rect, Density density) {
  if (density == Density::k100) return toPixels(rect);
  const double s = scaleOf(density);
  return {int(std::floor(s * rect.left)) - 1, int(std::floor(s * rect.top)) - 1,
          int(std::ceil(s * rect.right)) + 1, int(std::ceil(s * rect.bottom)) + 1};
}

const GlyphFace& nearestGlyphFace(int size) {
  std::size_t count = 0;
  const GlyphFace* faces = glyphFaces(&count);
  const GlyphFace* best = &faces[0];
  for (std::size_t i = 1; i < count; ++i) {
    // The strict comparison keeps the earlier face when two are equally near. At least one face
    // must exist, since the first is taken unconditionally.
    if (std::abs(faces[i].size - size) < std::abs(best->size - size)) best = &faces[i];
  }
  return *best;
}

}  // namespace gui

namespace {

constexpr int kSubPixels = 64;  // glyph advances are in 1/64 pixel

unsigned blendChannel(unsigned src, unsigned dst, unsigned alpha) {
  // Adding 127 before dividing rounds to nearest: 255 over 0 at alpha 128 gives 32767 / 255 = 128.
  return (src * alpha + dst * (255 - alpha) + 127) / 255;
}

gui::Pixel blend(gui::Pixel dst, uint8_t r, uint8_t g, uint8_t b, unsigned alpha) {
  if (alpha >= 255) return gui::packRgba(r, g, b, 255);
  // An opaque destination stays opaque: alpha 100 over 255 gives 100 + 155 = 255.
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
// Two pixels more than the box, one blank on either side because the box is drawn from one pixel
// past the pen. A size 12 face gives (6 + 2) * 64 = 512.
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
    // The argument's type selects the overload: a char32_t also searches the extra characters, an
    // unsigned char finds ASCII only.
    visit(c.isCodePoint ? face.find(c.code) : face.find(static_cast<unsigned char>(c.code)));
  }
}

// Summed in 1/64 pixel without rounding per glyph, so measuring and drawing advance the pen by the
// same amounts.
int textAdvance(const gui::GlyphFace& face, const char* text, gui::TextEncoding encoding) {
  int pen = 0;
  forEachGlyph(face, text, encoding,
               [&](const gui::Glyph* glyph) { pen += advanceOf(face, glyph); });
  return pen;
}

}  // namespace

namespace {

gui::PixelRect intersection(gui::PixelRect a, const gui::PixelRect& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  // Compared with the already updated left, so rectangles that do not meet give width zero instead
  // of a negative one.
  a.right = std::max(a.left, std::min(a.right, b.right));
  a.bottom = std::max(a.top, std::min(a.bottom, b.bottom));
  return a;
}

}  // namespace

CDrawContext::CDrawContext(gui::Image& target, gui::Density density)
    : target_(target), density_(density) {
  resetClipRect();
}

int CDrawContext::toDevice(double v) const {
  return density_ == gui::Density::k100 ? int(std::floor(v)) : gui::devicePosition(v, density_);
}

gui::PixelRect CDrawContext::devicePixels(const CRect& rect) const {
  return gui::devicePixelsOf(rect, density_);
}

void CDrawContext::setClipRect(const CRect& clip) {
  clip_ = clip;
  const gui::PixelRect all{0, 0, target_.width, target_.height};
  // Only at 100 % are the target's pixel sizes also window coordinates, so only there can clip_
  // itself be cut to them. At other densities clip_ stays as given and clipPixels_ alone is
  // limited to the picture.
  if (density_ == gui::Density::k100) clip_.bound(CRect(0, 0, target_.width, target_.height));
  clipPixels_ = intersection(devicePixels(clip_), all);
}

// Kept as window coordinates too, which map back to the same pixels.
void CDrawContext::setDeviceClip(const gui::PixelRect& clip) {
  clipPixels_ = intersection(clip, gui::PixelRect{0, 0, target_.width, target_.height});
  const double s = gui::scaleOf(density_);
  // Device pixel 5 at 150 % becomes 3.33, which scales back to about 5 and rounds to 5, so the
  // inexact division does no harm.
  clip_ = CRect(clipPixels_.left / s, clipPixels_.top / s, clipPixels_.right / s,
                clipPixels_.bottom / s);
}

void CDrawContext::resetClipRect() {
  setDeviceClip(gui::PixelRect{0, 0, target_.width, target_.height});
}

// Unlike intersection, this can return right below left or bottom below top when nothing overlaps;
// a loop from left to right then runs zero times.
gui::PixelRect CDrawContext::clippedPixels(const CRect& rect) const {
  gui::PixelRect area = devicePixels(rect);
  const gui::PixelRect& clip = clipPixels_;
  area.left = std::max(area.left, clip.left);
  area.top = std::max(area.top, clip.top);
  area.right = std::min(area.right, clip.right);
  area.bottom = std::min(area.bottom, clip.bottom);
  return area;
}

void CDrawContext::blendPixel(int x, int y, const CColor& colour, unsigned coverage) {
  const gui::PixelRect& clip = clipPixels_;
  // This test also keeps the write inside the image, as the clip never reaches beyond the target.
  if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
  // Coverage scales the colour's own alpha: full coverage leaves it unchanged, and 128 of each
  // gives 64.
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

// The line is one pixel of the window, as many device pixels as that makes.
void CDrawContext::drawRect(const CRect& rect) {
  const gui::PixelRect r = devicePixels(rect);
  if (r.empty()) return;
  // One window pixel is 1 device pixel at 150 %, since 1.5 rounds down, and 2 at 200 %.
  const int line = std::max(1, gui::deviceLength(1, density_));
  // Each pass draws one ring, a pixel further in than the last, and stops once opposite sides have
  // crossed.
  for (int i = 0; i < line; ++i) {
    const int top = r.top + i;
    const int bottom = r.bottom - 1 - i;
    const int left = r.left + i;
    const int right = r.right - 1 - i;
    if (top > bottom || left > right) break;
    for (int x = left; x <= right; ++x) {
      blendPixel(x, top, frameColour_, 255);
      // When the ring is a single row, drawing the bottom as well would blend a translucent colour
      // twice. The column loop skips the corner rows for the same reason.
      if (bottom != top) blendPixel(x, bottom, frameColour_, 255);
    }
    for (int y = top + 1; y < bottom; ++y) {
      blendPixel(left, y, frameColour_, 255);
      if (right != left) blendPixel(right, y, frameColour_, 255);
    }
  }
}

void CDrawContext::drawImage(const gui::Image& image, const CRect& rect, const CPoint& offset,
                             uint8_t alpha, gui::Density imageDensity) {
  const gui::PixelRect dest = devicePixels(rect);
  if (imageDensity != density_) {
    sampleImage(image, imageDensity, dest, offset, alpha);
    return;
  }
  copyImage(image, dest, toDevice(offset.x), toDevice(offset.y), alpha);
}

void CDrawContext::drawImageFrame(const gui::Image& image, const CRect& rect, const CPoint& offset,
                                  CCoord frameHeight, int frame, uint8_t alpha,
                                  gui::Density imageDensity) {
  // Sampling works in window coordinates, and at 100 % they are the device pixels, so a plain
  // offset down the strip is enough in both cases.
  if (imageDensity != density_ || density_ == gui::Density::k100) {
    drawImage(image, rect, CPoint(offset.x, offset.y + frame * frameHeight), alpha, imageDensity);
    return;
  }
  // The frame height is rounded before it is multiplied. At 150 % a height of 25 makes 37 device
  // pixels, so frame 4 starts at 148; scaling the whole distance of 100 would give 150 and drift
  // into the next frame.
  const int frameTop = toDevice(offset.y) + frame * gui::deviceLength(frameHeight, density_);
  copyImage(image, devicePixels(rect), toDevice(offset.x), frameTop, alpha);
}

// The picture's pixel (sourceX, sourceY) goes to dest's top-left corner.
void CDrawContext::copyImage(const gui::Image& image, const gui::PixelRect& dest, int sourceLeft,
                             int sourceTop, uint8_t alpha) {
  const gui::PixelRect area = intersection(dest, clipPixels_);
  // The shift from a target column to a picture column. With dest.left 10 and sourceLeft 4 it is
  // -6, so target column 10 reads picture column 4, and no column below 6 has a picture pixel.
  const int sourceX = sourceLeft - dest.left;
  const int sourceY = sourceTop - dest.top;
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
      // The picture's alpha times the caller's; only a full 255 allows the plain copy, and zero
      // leaves the target untouched.
      const unsigned a = (unsigned(gui::alphaOf(s)) * alpha + 127) / 255;
      if (a >= 255) {
        dst[x] = s;
      } else if (a > 0) {
        dst[x] = blend(dst[x], gui::redOf(s), gui::greenOf(s), gui::blueOf(s), a);
      }
    }
  }
}

// A picture of another density: each device pixel takes the picture's pixel
// under the same point of the window.
void CDrawContext::sampleImage(const gui::Image& image, gui::Density imageDensity,
                               const gui::PixelRect& dest, const CPoint& offset, uint8_t alpha) {
  const gui::PixelRect area = intersection(dest, clipPixels_);
  const double toWindow = 1.0 / gui::scaleOf(density_);
  const double toImage = gui::scaleOf(imageDensity);
  for (int y = area.top; y < area.bottom; ++y) {
    // Half a pixel is added to sample at the pixel's centre. For a 100 % picture on a 200 %
    // target, rows 0 and 1 give 0.25 and 0.75, both picture row 0, and row 2 gives 1.25, row 1.
    // Nothing is averaged, and rows outside the picture are skipped.
    const int sy = int(std::floor(((y - dest.top + 0.5) * toWindow + offset.y) * toImage));
    if (sy < 0 || sy >= image.height) continue;
    for (int x = area.left; x < area.right; ++x) {
      const int sx = int(std::floor(((x - dest.left + 0.5) * toWindow + offset.x) * toImage));
      if (sx < 0 || sx >= image.width) continue;
      const gui::Pixel s = image.at(sx, sy);
      const unsigned a = (unsigned(gui::alphaOf(s)) * alpha + 127) / 255;
      gui::Pixel& d = target_.at(x, y);
      if (a >= 255) {
        d = s;
      } else if (a > 0) {
        d = blend(d, gui::redOf(s), gui::greenOf(s), gui::blueOf(s), a);
      }
    }
  }
}

const gui::GlyphFace& CDrawContext::face() const {
  // Chosen by device size, so size 12 at 150 % asks for an 18 pixel face instead of enlarging a 12
  // pixel one.
  return gui::nearestGlyphFace(gui::deviceLength(font_.size, density_));
}

CCoord CDrawContext::getStringWidth(const char* text, gui::TextEncoding encoding) const {
  if (!text) return 0;
  // Divided by the scale to return window units, with fractions kept: 20 device pixels at 200 %
  // are 10.
  return CCoord(textAdvance(face(), text, encoding)) / kSubPixels / gui::scaleOf(density_);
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
  const gui::GlyphFace& face = this->face();
  const gui::PixelRect box = devicePixels(rect);
  // Rounded up to whole pixels, so an advance of 65/64 counts as 2.
  const int width = (textAdvance(face, text, encoding) + kSubPixels - 1) / kSubPixels;
  int left = box.left;
  // Text wider than the box gets a negative margin: width 30 in a box of 20 starts 5 pixels to the
  // left, and the clip trims both ends.
  if (align == kCenterText) left = box.left + (box.width() - width) / 2;
  if (align == kRightText) left = box.right - width;
  const int lineHeight = face.ascent + face.descent;
  // Centres ascent plus descent, not the glyphs' actual ink, so the baseline does not depend on
  // which letters the text has.
  const int baseline = box.top + (box.height() - lineHeight) / 2 + face.ascent;

  // Text never leaves its own rectangle.
  const CRect savedClip = clip_;
  const gui::PixelRect savedPixels = clipPixels_;
  // Narrowing the pixel clip alone is enough, because blendPixel reads no other. It must be put
  // back after the loop, or later drawing would stay confined to this box.
  clipPixels_ = intersection(box, clipPixels_);
  int pen = left * kSubPixels;
  forEachGlyph(face, text, encoding, [&](const gui::Glyph* glyph) {
    // Glyphs start on whole pixels while the pen keeps its fraction: advances of 544 (8.5 pixels)
    // from 0 place glyphs at 0, 8 and 17.
    const int penX = pen / kSubPixels;
    if (!glyph) {
      drawPlaceholder(penX, baseline, placeholderWidth(face), placeholderHeight(face));
      pen += placeholderAdvance(face);
      return;
    }
    const unsigned char* coverage = face.coverage + glyph->offset;
    for (int gy = 0; gy < glyph->height; ++gy) {
      for (int gx = 0; gx < glyph->width; ++gx) {
        // The atlas coverage acts as opacity, which gives the smooth edges, and any part of a
        // glyph outside the box is dropped there.
        blendPixel(penX + glyph->left + gx, baseline + glyph->top + gy, fontColour_,
                   coverage[gy * glyph->width + gx]);
      }
    }
    pen += glyph->advance;
  });
  clip_ = savedClip;
  clipPixels_ = savedPixels;
}
