/*
 * Keeps a list of titles with the current index as the control's value, and runs the pop-up that
 * lets the user change it. openPopup measures a layout, opens the window and asks the frame for
 * idle calls; from then on onIdle does the work, polling events, passing them to the handlers and
 * redrawing. Handlers change only state and raise popupDirty_, and drawPopup paints when that flag
 * is set. Hit testing and painting share layout_, so what is seen is what is clicked. The layout
 * is in unscaled units, while the window and its image are in device pixels.
 */
#include "platform/gui/coptionmenu.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/gui/cframe.h"
#include "platform/gui/glyph_atlas.h"

namespace {

// The pop-up's look: a light panel, dark text, a blue highlight.
constexpr CColor kPopupBack{238, 238, 234, 255};
constexpr CColor kPopupOutline{110, 110, 106, 255};
constexpr CColor kColumnDivider{208, 208, 204, 255};
constexpr CColor kEntryText{24, 24, 24, 255};
constexpr CColor kHighlightBack{58, 108, 170, 255};
constexpr CColor kHighlightText{255, 255, 255, 255};
constexpr CFontDesc kPopupFont = kNormalFontSmaller;

// Room for the check mark left of the title, and after the title.
constexpr int kCheckColumn = 14;
constexpr int kTitleRightPadding = 8;
constexpr int kRowPadding = 3;
constexpr int kMinColumnWidth = 60;

// The check mark, one column each (two pixels high) from its left end: how
// far below the row's middle. A short stroke down, a long one up.
constexpr int kCheckMarkDrop[] = {0, 1, 2, 1, 0, -1, -2, -3, -4};
// The nine columns of the mark cover offsets 3 to 11, inside the 14 of kCheckColumn, so it never
// touches the title.
constexpr int kCheckMarkLeft = 3;

}  // namespace

// Columns are rounded up: 20 entries at 16 rows give (20 + 15) / 16 = 2 columns. With fewer
// entries than the limit, the rows shrink to the entry count. No entries give zero rows and
// columns.
MenuLayout::MenuLayout(int entries, int rowsPerColumn, int columnWidth, int rowHeight)
    : entries_(std::max(entries, 0)),
      rows_(std::min(entries_, std::max(rowsPerColumn, 1))),
      columns_(rows_ > 0 ? (entries_ + rows_ - 1) / rows_ : 0),
      columnWidth_(columnWidth),
      rowHeight_(rowHeight) {}

// With no entries every index is turned away here, so the divisions below never see rows_ as zero.
// With 16 rows, entry 17 lies in column 1, row 1.
CRect MenuLayout::entryRect(int index) const {
  if (index < 0 || index >= entries_) return CRect();
  const int column = index / rows_;
  const int row = index % rows_;
  return CRect(column * columnWidth_, row * rowHeight_, (column + 1) * columnWidth_,
               (row + 1) * rowHeight_);
}

// Negative coordinates are refused before the casts, which truncate toward zero and would turn
// -0.5 into row 0.
int MenuLayout::entryAt(const CPoint& where) const {
  if (columnWidth_ <= 0 || rowHeight_ <= 0 || where.x < 0 || where.y < 0) return -1;
  const int column = int(where.x) / columnWidth_;
  const int row = int(where.y) / rowHeight_;
  if (column >= columns_ || row >= rows_) return -1;
  const int index = column * rows_ + row;
  // The last column may be partly filled: with 20 entries in 16 rows, column 1, row 5 gives 21,
  // which is no entry.
  return index < entries_ ? index : -1;
}

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, int32_t tag,
                         CBitmap* background, int32_t style)
    : CParamDisplay(size, background, style) {
  setListener(listener);
  setTag(tag);
  min_ = 0;
  max_ = 0;
  value_ = 0;
}

// A copy has the entries but no pop-up of its own.
COptionMenu::COptionMenu(const COptionMenu& other)
    : CParamDisplay(other),
      entries_(other.entries_),
      rowsPerColumn_(other.rowsPerColumn_),
      encoding_(other.encoding_) {}

COptionMenu::~COptionMenu() = default;

bool COptionMenu::addEntry(const char* title) {
  entries_.emplace_back(title ? title : "");
  // The value is an index, so the range ends at the last one: three titles give 2. The list holds
  // at least one entry here, so the subtraction cannot wrap.
  max_ = float(entries_.size() - 1);
  popupDirty_ = true;
  return true;
}

bool COptionMenu::setEntry(int32_t index, const char* title) {
  if (index < 0 || index >= getNbEntries()) return false;
  entries_[std::size_t(index)] = title ? title : "";
  popupDirty_ = true;
  setDirty();
  return true;
}

// The pop-up closes first, since its layout and highlight refer to the entries about to go.
void COptionMenu::removeAllEntry() {
  closePopup();
  entries_.clear();
  max_ = 0;
  value_ = 0;
  setDirty();
}

// The pointer refers to the stored string, so changing that title, adding entries or clearing the
// list can invalidate it.
const char* COptionMenu::getEntry(int32_t index) const {
  if (index < 0 || index >= getNbEntries()) return nullptr;
  return entries_[std::size_t(index)].c_str();
}

bool COptionMenu::setCurrent(int32_t index) {
  if (index < 0 || index >= getNbEntries()) return false;
  setValue(float(index));
  return true;
}

// Rounds to the nearest index, 1.6 giving 2, then clamps to the list. The empty case leaves early
// because std::clamp needs a low bound no greater than the high one.
int32_t COptionMenu::getCurrent() const {
  if (entries_.empty()) return -1;
  const int32_t index = int32_t(value_ + 0.5f);
  return std::clamp(index, int32_t(0), getNbEntries() - 1);
}

void COptionMenu::setValue(float value) {
  CParamDisplay::setValue(value);
  // The check mark follows the value, so an open pop-up has to be repainted.
  popupDirty_ = true;
}

std::string COptionMenu::displayText() const {
  const char* title = getEntry(getCurrent());
  return title ? title : "";
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  if (isPopupOpen()) {
    closePopup();
  } else {
    openPopup();
  }
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// The context over an empty image serves only to measure text. The widest title is rounded up and
// padded: 50.2 becomes 51 + 14 + 8 = 73, used unless the minimum of 60 or the menu's own width is
// larger.
MenuLayout COptionMenu::measureLayout() const {
  gui::Image none;
  CDrawContext measure(none);
  measure.setFont(kPopupFont);
  int widest = 0;
  for (const std::string& title : entries_) {
    widest = std::max(widest, int(std::ceil(measure.getStringWidth(title.c_str(), encoding_))));
  }
  const int columnWidth =
      std::max({widest + kCheckColumn + kTitleRightPadding, kMinColumnWidth, int(getWidth())});
  const gui::GlyphFace& face = gui::nearestGlyphFace(kPopupFont.size);
  return MenuLayout(getNbEntries(), rowsPerColumn_, columnWidth,
                    face.ascent + face.descent + kRowPadding);
}

void COptionMenu::openPopup() {
  if (popup_ || entries_.empty() || !frame_) return;
  gui::NativeWindow* window = frame_->getNativeWindow();
  if (!window) return;
  layout_ = measureLayout();
  // Below the menu, its left edge at the menu's; laid out in the window's
  // units, drawn in the frame's device pixels.
  const gui::Density density = frame_->getDensity();
  const gui::PixelRect menu = gui::devicePixelsOf(size_, density);
  const gui::PixelRect popupSize =
      gui::devicePixelsOf(CRect(0, 0, layout_.width(), layout_.height()), density);
  const gui::PixelRect area{menu.left, menu.bottom, menu.left + popupSize.width(),
                            menu.bottom + popupSize.height()};
  popup_ = window->openPopup(area);
  if (!popup_) return;
  popupDensity_ = density;
  popupPixels_ = gui::Image(popupSize.width(), popupSize.height());
  highlighted_ = -1;
  pressedInPopup_ = false;
  popupDirty_ = true;
  // Events are polled only from onIdle, so without this request the pop-up would not react.
  frame_->setWantsIdle(this, true);
  drawPopup();
}

void COptionMenu::closePopup() {
  if (!popup_) return;
  popup_.reset();
  highlighted_ = -1;
  // Withdraws the request made in openPopup.
  if (frame_) frame_->setWantsIdle(this, false);
}

void COptionMenu::removed(CFrame* frame) {
  // Done before the base class call, while frame_ can still be used to withdraw the idle request.
  closePopup();
  CParamDisplay::removed(frame);
}

void COptionMenu::onIdle() {
  if (!popup_) return;
  // Gone with the editor's window (the host destroyed it), or by itself.
  const gui::NativeWindow* window = frame_ ? frame_->getNativeWindow() : nullptr;
  if (!popup_->isOpen() || !window || !window->isOpen()) {
    closePopup();
    return;
  }
  popupEvents_.clear();
  popup_->pollEvents(popupEvents_);
  // Events arrive in device pixels; at a scale of 2, a point at 40 becomes 20 in layout units.
  const double toWindow = 1.0 / gui::scaleOf(popupDensity_);
  for (gui::Event event : popupEvents_) {
    event.where = CPoint(event.where.x * toWindow, event.where.y * toWindow);
    handlePopupEvent(event);
    // A selection, Escape or a press outside has closed the pop-up, so the remaining events of
    // this batch are dropped.
    if (!popup_) return;
  }
  drawPopup();
}

void COptionMenu::handlePopupEvent(const gui::Event& event) {
  const CRect inside(0, 0, layout_.width(), layout_.height());
  switch (event.type) {
    case gui::EventType::mouseMoved:
    case gui::EventType::mouseEntered:
      highlight(layout_.entryAt(event.where));
      break;
    case gui::EventType::mouseExited:
      highlight(-1);
      break;
    case gui::EventType::mouseDown:
      if (!inside.pointInside(event.where)) {
        closePopup();
      } else if (event.buttons & kLButton) {
        pressedInPopup_ = true;
        highlight(layout_.entryAt(event.where));
      }
      break;
    case gui::EventType::mouseUp:
      // A release selects only after a press in the pop-up, not the release
      // of the click that opened it.
      if (pressedInPopup_ && (event.buttons & kLButton)) {
        // The entry under the release counts, not the one pressed: press on 2, drag to 5, and 5 is
        // selected.
        const int index = layout_.entryAt(event.where);
        if (index >= 0) select(index);
      }
      break;
    case gui::EventType::keyDown:
      handlePopupKey(event.key);
      break;
    case gui::EventType::expose:
      popupDirty_ = true;
      break;
    case gui::EventType::wheel:
    case gui::EventType::keyUp:
    case gui::EventType::keyboardFocusLost:
    case gui::EventType::scaleChanged:
      break;
  }
}

void COptionMenu::handlePopupKey(const CKeyCode& key) {
  switch (key.virt) {
    case kVirtualKeyEscape:
      closePopup();
      break;
    case kVirtualKeyReturn:
    case kVirtualKeyEnter:
      if (highlighted_ >= 0) select(highlighted_);
      break;
    case kVirtualKeyDown:
      // With nothing highlighted, -1 + 1 leads to the first entry. Both arrows stop at the ends of
      // the list instead of wrapping.
      highlight(std::min(highlighted_ + 1, getNbEntries() - 1));
      break;
    case kVirtualKeyUp:
      highlight(std::max(highlighted_ - 1, 0));
      break;
    default:
      break;
  }
}

// Pointer moves within one entry leave the flag alone and cost no redraw.
void COptionMenu::highlight(int index) {
  if (index == highlighted_) return;
  highlighted_ = index;
  popupDirty_ = true;
}

// The index is taken by value because closePopup resets highlighted_, which the Return key passes
// in. Reporting comes last, when the pop-up is closed and the new value is set.
void COptionMenu::select(int index) {
  closePopup();
  setValue(float(index));
  setDirty();
  reportValue();
}

void COptionMenu::drawPopup() {
  if (!popup_ || !popupDirty_) return;
  popupDirty_ = false;
  CDrawContext context(popupPixels_, popupDensity_);
  const CRect all(0, 0, layout_.width(), layout_.height());
  context.setFillColor(kPopupBack);
  context.fillRect(all);
  context.setFillColor(kColumnDivider);
  for (int column = 1; column < layout_.columns(); ++column) {
    // The first entry of a column gives the divider's place: with 16 rows, entry 16 marks the left
    // edge of column 1.
    const CCoord x = layout_.entryRect(column * layout_.rows()).left;
    context.fillRect(CRect(x, 0, x + 1, all.bottom));
  }
  context.setFont(kPopupFont);
  const int current = getCurrent();
  for (int i = 0; i < getNbEntries(); ++i) {
    const CRect entry = layout_.entryRect(i);
    const bool lit = i == highlighted_;
    if (lit) {
      context.setFillColor(kHighlightBack);
      context.fillRect(entry);
    }
    const CColor ink = lit ? kHighlightText : kEntryText;
    if (i == current && (style_ & kCheckStyle)) {
      context.setFillColor(ink);
      const int left = int(entry.left) + kCheckMarkLeft;
      const int middle = int(entry.top + entry.bottom) / 2;
      for (int dx = 0; dx < int(std::size(kCheckMarkDrop)); ++dx) {
        // Each column is a two-pixel bar around y: with the middle at 7, the lowest point has y =
        // 9 and fills 8 to 10.
        const int y = middle + kCheckMarkDrop[dx];
        context.fillRect(CRect(left + dx, y - 1, left + dx + 1, y + 1));
      }
    }
    context.setFontColor(ink);
    CRect title = entry;
    title.left += kCheckColumn;
    // Only half the padding is taken off here, leaving a measured title some slack on the right.
    title.right -= kTitleRightPadding / 2;
    context.drawString(entries_[std::size_t(i)], title, kLeftText, encoding_);
  }
  // Drawn last, so that the highlight and dividers do not cover the outline.
  context.setFrameColor(kPopupOutline);
  context.drawRect(all);
  popup_->put(popupPixels_, {gui::PixelRect{0, 0, popupPixels_.width, popupPixels_.height}});
}
