#pragma once

// Plain value types of the toolkit: coordinates, rectangles, colours, mouse
// and modifier flags, key codes and text settings.

#include <algorithm>
#include <cmath>
#include <cstdint>

using CCoord = double;

struct CPoint {
  CCoord x = 0;
  CCoord y = 0;

  CPoint() = default;
  CPoint(CCoord x, CCoord y) : x(x), y(y) {}
  bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
  bool operator!=(const CPoint& other) const { return !(*this == other); }
  CPoint& offset(CCoord dx, CCoord dy) {
    x += dx;
    y += dy;
    return *this;
  }
};

struct CRect {
  CCoord left = 0;
  CCoord top = 0;
  CCoord right = 0;
  CCoord bottom = 0;

  CRect() = default;
  CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
      : left(left), top(top), right(right), bottom(bottom) {}
  CRect(const CPoint& origin, CCoord width, CCoord height)
      : left(origin.x), top(origin.y), right(origin.x + width), bottom(origin.y + height) {}

  CCoord getWidth() const { return right - left; }
  CCoord getHeight() const { return bottom - top; }
  CCoord width() const { return getWidth(); }
  CCoord height() const { return getHeight(); }
  CPoint getTopLeft() const { return {left, top}; }
  CPoint getCenter() const { return {(left + right) / 2, (top + bottom) / 2}; }
  bool isEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const CRect& o) const { return !(*this == o); }

  // Left and top edges inside, right and bottom outside.
  bool pointInside(const CPoint& p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  bool rectOverlap(const CRect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  CRect& offset(CCoord dx, CCoord dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
  }
  // Intersection; an empty rectangle when they do not overlap.
  CRect& bound(const CRect& o) {
    left = std::max(left, o.left);
    top = std::max(top, o.top);
    right = std::max(left, std::min(right, o.right));
    bottom = std::max(top, std::min(bottom, o.bottom));
    return *this;
  }
  CRect& unite(const CRect& o) {
    if (o.isEmpty()) return *this;
    if (isEmpty()) return *this = o;
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
    return *this;
  }
};

struct CColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;
  bool operator==(const CColor& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
  }
};

constexpr CColor kBlackCColor{0, 0, 0, 255};
constexpr CColor kWhiteCColor{255, 255, 255, 255};
constexpr CColor kTransparentCColor{0, 0, 0, 0};

// Mouse buttons and modifiers as one flag word.
enum CButton : int32_t {
  kLButton = 1 << 1,
  kMButton = 1 << 2,
  kRButton = 1 << 3,
  kShift = 1 << 4,
  kControl = 1 << 5,
  kAlt = 1 << 6,
  kDoubleClick = 1 << 10,
};
constexpr int32_t kModifierFlags = kShift | kControl | kAlt;

enum CMouseEventResult {
  kMouseEventNotHandled = 0,
  kMouseEventHandled,
  // The view wants no moves or release of this press.
  kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

// Knob modes an editor can report.
enum CKnobMode : int32_t {
  kCircularMode = 0,
  kRelativCircularMode = 1,
  kLinearMode = 2,
};

// A key: the character it types as a Unicode code point (0 for none) and a
// virtual key for the others, numbered as VST hosts number them.
enum CVirtualKey : uint8_t {
  kVirtualKeyNone = 0,
  kVirtualKeyBack = 1,
  kVirtualKeyTab = 2,
  kVirtualKeyReturn = 4,
  kVirtualKeyEscape = 6,
  kVirtualKeySpace = 7,
  kVirtualKeyEnd = 9,
  kVirtualKeyHome = 10,
  kVirtualKeyLeft = 11,
  kVirtualKeyUp = 12,
  kVirtualKeyRight = 13,
  kVirtualKeyDown = 14,
  kVirtualKeyEnter = 19,
  kVirtualKeyDelete = 22,
};
enum CKeyModifier : uint8_t {
  kKeyModifierShift = 1 << 0,
  kKeyModifierAlternate = 1 << 1,
  kKeyModifierCommand = 1 << 2,
  kKeyModifierControl = 1 << 3,
};
struct CKeyCode {
  int32_t character = 0;
  uint8_t virt = kVirtualKeyNone;
  uint8_t modifier = 0;
};

enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

// A font request: the family name is a wish; text is drawn from the embedded
// atlas at the nearest pixel size it holds.
struct CFontDesc {
  const char* name = "Arial";
  int size = 12;
};
constexpr CFontDesc kNormalFontVeryBig{"Arial", 18};
constexpr CFontDesc kNormalFontBig{"Arial", 14};
constexpr CFontDesc kNormalFont{"Arial", 12};
constexpr CFontDesc kNormalFontSmall{"Arial", 11};
constexpr CFontDesc kNormalFontSmaller{"Arial", 10};
constexpr CFontDesc kNormalFontVerySmall{"Arial", 9};
