#pragma once

// Drawing into an RGBA picture: filled and framed rectangles, pictures copied
// from a source offset (frame k of a strip), and text from the embedded glyph
// atlas, all clipped to one rectangle. Coordinates are the window's own (its
// 100 % units); the picture is in device pixels of a density, to which every
// coordinate maps by the rule of device_scale.h.

#include <string>

#include "platform/gui/device_scale.h"
#include "platform/gui/gui_types.h"
#include "platform/gui/image.h"
#include "platform/gui/utf8.h"

namespace gui {
struct GlyphFace;
}

class CDrawContext {
 public:
  explicit CDrawContext(gui::Image& target, gui::Density density = gui::Density::k100);

  gui::Image& getTarget() { return target_; }
  gui::Density getDensity() const { return density_; }

  // Drawing stays inside the clip rectangle (and the picture).
  void setClipRect(const CRect& clip);
  const CRect& getClipRect() const { return clip_; }
  void resetClipRect();
  // The same in device pixels (the frame's regions to redraw).
  void setDeviceClip(const gui::PixelRect& clip);
  const gui::PixelRect& getDeviceClip() const { return clipPixels_; }

  void setFillColor(const CColor& colour) { fillColour_ = colour; }
  const CColor& getFillColor() const { return fillColour_; }
  void setFrameColor(const CColor& colour) { frameColour_ = colour; }
  const CColor& getFrameColor() const { return frameColour_; }
  void setFontColor(const CColor& colour) { fontColour_ = colour; }
  const CColor& getFontColor() const { return fontColour_; }
  void setFont(const CFontDesc& font) { font_ = font; }
  const CFontDesc& getFont() const { return font_; }

  void fillRect(const CRect& rect);
  // A one-pixel outline just inside the rectangle.
  void drawRect(const CRect& rect);
  // Copies the picture's pixels from offset into rect; alpha (and the
  // picture's own alpha) blends it over what is there. The picture is in the
  // device pixels of its density: of this context's it is copied as it is, of
  // another it is sampled to fit.
  void drawImage(const gui::Image& image, const CRect& rect, const CPoint& offset,
                 uint8_t alpha = 255, gui::Density imageDensity = gui::Density::k100);
  // Frame k of a strip of frames each frameHeight high, from offset: its
  // device frames are whole device pixels high, so frame k starts k of them down.
  void drawImageFrame(const gui::Image& image, const CRect& rect, const CPoint& offset,
                      CCoord frameHeight, int frame, uint8_t alpha = 255,
                      gui::Density imageDensity = gui::Density::k100);
  // One line of text, centred vertically in rect. Characters the atlas lacks
  // (control characters, and read as bytes every byte above 127) show as a
  // small box. Text given as UTF-8 that is no valid UTF-8 reads as bytes.
  void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText,
                  gui::TextEncoding encoding = gui::TextEncoding::bytes);
  void drawString(const std::string& text, const CRect& rect, CHoriTxtAlign align = kCenterText,
                  gui::TextEncoding encoding = gui::TextEncoding::bytes) {
    drawString(text.c_str(), rect, align, encoding);
  }
  CCoord getStringWidth(const char* text,
                        gui::TextEncoding encoding = gui::TextEncoding::bytes) const;

  // The device pixels a rectangle of the window covers, by the rule.
  gui::PixelRect devicePixels(const CRect& rect) const;
  // The same, cut to the clip rectangle.
  gui::PixelRect clippedPixels(const CRect& rect) const;

 private:
  void blendPixel(int x, int y, const CColor& colour, unsigned coverage);
  void drawPlaceholder(int penX, int baseline, int width, int height);
  int toDevice(double v) const;
  const gui::GlyphFace& face() const;
  void copyImage(const gui::Image& image, const gui::PixelRect& dest, int sourceLeft, int sourceTop,
                 uint8_t alpha);
  void sampleImage(const gui::Image& image, gui::Density imageDensity, const gui::PixelRect& dest,
                   const CPoint& offset, uint8_t alpha);

  gui::Image& target_;
  gui::Density density_;
  CRect clip_;
  gui::PixelRect clipPixels_;  // the device pixels of clip_, kept with it
  CColor fillColour_ = kWhiteCColor;
  CColor frameColour_ = kBlackCColor;
  CColor fontColour_ = kWhiteCColor;
  CFontDesc font_ = kNormalFont;
};

namespace gui {
PixelRect toPixels(const CRect& rect);
// The device pixels of a window rectangle at a density: at 100 % its whole
// pixels as toPixels gives them, elsewhere the rounding rule's rectangle.
PixelRect devicePixelsOf(const CRect& rect, Density density);
// Whole device pixels that hold every pixel a view of this rectangle may draw
// at the density (the frame's regions to redraw).
PixelRect deviceCover(const CRect& rect, Density density);
}  // namespace gui
