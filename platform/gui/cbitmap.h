#pragma once

// A picture shared by reference count: whoever keeps a pointer calls
// remember, whoever drops it calls forget; the last forget deletes it.

#include <cstdint>

#include "platform/gui/device_scale.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/gui_types.h"
#include "platform/gui/image.h"

class CBitmap {
 public:
  // The embedded bitmap of that id; 0 × 0 when there is none or it does not decode.
  explicit CBitmap(int32_t resourceId);
  // The same, drawn for a density: its pixels are that density's device
  // pixels; its size is the 100 % bitmap's, in the window's own units.
  CBitmap(int32_t resourceId, gui::Density density);
  // From encoded bytes; 0 × 0 when they do not decode.
  CBitmap(const unsigned char* bmpBytes, std::size_t size);
  explicit CBitmap(gui::Image image);
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  void remember() { ++references_; }
  void forget() {
    if (--references_ == 0) delete this;
  }
  int32_t getNbReference() const { return references_; }

  // In the window's units (the 100 % bitmap's pixels), whatever the density.
  CCoord getWidth() const { return width_; }
  CCoord getHeight() const { return height_; }
  bool isLoaded() const { return !image_.empty(); }
  int32_t getResourceId() const { return resourceId_; }
  gui::Density getDensity() const { return density_; }
  const gui::Image& getImage() const { return image_; }

  // The bitmap's pixels from offset, into rect.
  void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint()) const {
    drawAlphaBlend(context, rect, offset, 255);
  }
  void drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset,
                      uint8_t alpha) const {
    if (context) context->drawImage(image_, rect, offset, alpha, density_);
  }
  // Frame k of the frames stacked in the bitmap, each frameHeight high.
  void drawFrame(CDrawContext* context, const CRect& rect, const CPoint& offset, CCoord frameHeight,
                 int frame) const {
    if (context) context->drawImageFrame(image_, rect, offset, frameHeight, frame, 255, density_);
  }

 private:
  ~CBitmap() = default;
  static gui::Image decodeOrEmpty(const unsigned char* data, std::size_t size);

  gui::Image image_;
  CCoord width_ = 0;
  CCoord height_ = 0;
  int32_t resourceId_ = -1;
  gui::Density density_ = gui::Density::k100;
  int32_t references_ = 1;
};
