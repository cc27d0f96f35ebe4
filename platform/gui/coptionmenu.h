#pragma once

// A pop-up menu: a list of titles, the current one being its value (the
// index). A click opens the list in a pop-up window of its own, which may
// reach beyond the editor: entries in columns of a fixed number of rows, the
// one under the pointer highlighted, a check mark on the current one. A click
// on an entry selects it and reports; a click outside or Escape closes it and
// changes nothing. The pop-up never outlives the menu's place in a frame.

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/image.h"
#include "platform/gui/native_window.h"
#include "platform/gui/utf8.h"

enum COptionMenuStyle : int32_t {
  kPopupStyle = 1 << 3,  // opens as a pop-up window at the menu
  kCheckStyle = 1 << 4,  // a check mark on the current entry
};

// Where the entries of a menu lie in its pop-up: entry i in column
// i / rows-per-column and row i % rows-per-column; columns of one width and
// rows of one height that fill the pop-up exactly.
class MenuLayout {
 public:
  MenuLayout() = default;
  MenuLayout(int entries, int rowsPerColumn, int columnWidth, int rowHeight);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int width() const { return columns_ * columnWidth_; }
  int height() const { return rows_ * rowHeight_; }
  // In the pop-up's pixels; empty for an index that is no entry.
  CRect entryRect(int index) const;
  // The entry at a point of the pop-up, -1 for none.
  int entryAt(const CPoint& where) const;

 private:
  int entries_ = 0;
  int rows_ = 0;
  int columns_ = 0;
  int columnWidth_ = 0;
  int rowHeight_ = 0;
};

class COptionMenu : public CParamDisplay {
 public:
  static constexpr int kDefaultRowsPerColumn = 16;

  COptionMenu(const CRect& size, CControlListener* listener, int32_t tag,
              CBitmap* background = nullptr, int32_t style = 0);
  COptionMenu(const COptionMenu& other);
  ~COptionMenu() override;

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "COptionMenu") == 0 || CParamDisplay::isTypeOf(name);
  }
  CView* newCopy() const override { return new COptionMenu(*this); }

  bool addEntry(const char* title);
  // Changes an entry's title; false for an index that is no entry.
  bool setEntry(int32_t index, const char* title);
  void removeAllEntry();
  int32_t getNbEntries() const { return int32_t(entries_.size()); }
  // The title, nullptr for an index that is no entry.
  const char* getEntry(int32_t index) const;

  // The current entry (the value); false for an index that is no entry.
  bool setCurrent(int32_t index);
  int32_t getCurrent() const;
  void setValue(float value) override;

  // How the entries' titles read (bytes by default), as CTextEdit's text does.
  void setTextEncoding(gui::TextEncoding encoding) {
    encoding_ = encoding;
    popupDirty_ = true;
  }
  gui::TextEncoding getTextEncoding() const { return encoding_; }

  void setNbItemsPerColumn(int rows) { rowsPerColumn_ = rows > 0 ? rows : 1; }
  int getNbItemsPerColumn() const { return rowsPerColumn_; }

  // Left button: opens the pop-up (or closes it when open).
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  // Runs the open pop-up: its events, then its pixels.
  void onIdle() override;
  void removed(CFrame* frame) override;

  bool isPopupOpen() const { return popup_ != nullptr; }
  void openPopup();
  // Closes without a change.
  void closePopup();
  // The open pop-up's layout and highlighted entry (-1 for none).
  const MenuLayout& getPopupLayout() const { return layout_; }
  int getHighlighted() const { return highlighted_; }
  // The pop-up's pixels as last drawn.
  const gui::Image& getPopupPixels() const { return popupPixels_; }

 protected:
  std::string displayText() const override;

 private:
  void handlePopupEvent(const gui::Event& event);
  void handlePopupKey(const CKeyCode& key);
  void highlight(int index);
  void select(int index);
  MenuLayout measureLayout() const;
  void drawPopup();

  std::vector<std::string> entries_;
  int rowsPerColumn_ = kDefaultRowsPerColumn;
  std::unique_ptr<gui::NativePopup> popup_;
  std::vector<gui::Event> popupEvents_;
  gui::Image popupPixels_;
  gui::Density popupDensity_ = gui::Density::k100;
  MenuLayout layout_;
  int highlighted_ = -1;
  bool pressedInPopup_ = false;
  bool popupDirty_ = false;
  gui::TextEncoding encoding_ = gui::TextEncoding::bytes;
};
