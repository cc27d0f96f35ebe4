#pragma once

// Drawing into an RGBA picture: filled and framed rectangles, pictures copied
// from a source offset (frame k of a strip), and text from the embedded glyph
// atlas, all clipped to one rectangle.

#include <string>

#include "platform/gui/gui_types.h"
#include "platform/gui/image.h"
#include "platform/gui/utf8.h"

class CDrawContext {
 public:
  explicit CDrawContext(gui::Image& target);

  gui::Image& getTarget() { return target_; }

  // Drawing stays inside the clip rectangle (and the picture).
  void setClipRect(const CRect& clip);
  const CRect& getClipRect() const { return clip_; }
  void resetClipRect();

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
  // picture's own alpha) blends it over what is there.
  void drawImage(const gui::Image& image, const CRect& rect, const CPoint& offset,
                 uint8_t alpha = 255);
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

  // The whole pixels a rectangle covers, cut to the clip rectangle.
  gui::PixelRect clippedPixels(const CRect& rect) const;

 private:
  void blendPixel(int x, int y, const CColor& colour, unsigned coverage);
  void drawPlaceholder(int penX, int baseline, int width, int height);

  gui::Image& target_;
  CRect clip_;
  gui::PixelRect clipPixels_;  // the whole pixels of clip_, kept with it
  CColor fillColour_ = kWhiteCColor;
  CColor frameColour_ = kBlackCColor;
  CColor fontColour_ = kWhiteCColor;
  CFontDesc font_ = kNormalFont;
};

namespace gui {
PixelRect toPixels(const CRect& rect);
}
