#pragma once

// A one-line text field. A click starts an edit with the caret at the end, a
// double click selects the whole text so that typing replaces it; keys (routed
// by the frame while the field is its focus view) insert at the caret and move
// it; Return or a press elsewhere commits and reports to the listener, Escape
// restores the text as it was. The text is bytes (a code page's) or UTF-8, as
// the field is told; characters the glyph atlas lacks, and bytes that are no
// valid UTF-8, are kept as they are and drawn as the atlas's placeholder.

#include <cstddef>
#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/utf8.h"

class CTextEdit : public CParamDisplay {
 public:
  // Longer text is cut here; whoever listens may cut it further.
  static constexpr std::size_t kMaxLength = 255;

  CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = "",
            CBitmap* background = nullptr, int32_t style = 0);
  CTextEdit(const CTextEdit& other);

  bool isTypeOf(const char* name) const override {
    return std::strcmp(name, "CTextEdit") == 0 || CParamDisplay::isTypeOf(name);
  }
  CView* newCopy() const override { return new CTextEdit(*this); }

  // Replaces the text (and ends no edit: the caret moves to the end).
  void setText(const char* text);
  void setText(const std::string& text) { setText(text.c_str()); }
  const std::string& getText() const { return text_; }

  // How typed characters are stored and the text is read (bytes by default: a
  // typed character is its byte, '?' when it has none). With UTF-8 a typed
  // character goes in whole, and only while the text stays within utf8Limit
  // bytes; the caret steps over whole characters.
  void setTextEncoding(gui::TextEncoding encoding, std::size_t utf8Limit = kMaxLength);
  gui::TextEncoding getTextEncoding() const { return encoding_; }

  bool isEditingText() const { return editingText_; }
  // Caret position in bytes from the start; meaningful while editing.
  std::size_t getCaret() const { return caret_; }
  // The whole text is selected (after a double click): typing replaces it.
  bool isAllSelected() const { return allSelected_; }

  void startEditing();
  // Ends the edit and reports the text.
  void commitEditing();
  // Ends the edit and restores the text it started with; no report.
  void cancelEditing();

  // Left button: starts an edit, or while editing puts the caret at the click;
  // a double click selects the whole text.
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  // While editing every key is used; otherwise none.
  bool onKeyDown(const CKeyCode& key) override;
  bool onKeyUp(const CKeyCode& key) override;
  void focusLost() override;
  void removed(CFrame* frame) override;

  // Background, outline, the text and, while editing, the caret or the
  // selection (the text in the back colour on the font colour).
  void draw(CDrawContext* context) override;

 protected:
  std::string displayText() const override { return text_; }

 private:
  void insert(const std::string& character);
  std::size_t typedLimit() const;
  void eraseSelection();
  void stopEditing();
  // How the text reads now: as UTF-8 only when it is valid UTF-8.
  gui::TextEncoding reading() const { return gui::readingOf(text_, encoding_); }
  CCoord widthOf(const CDrawContext& context, std::size_t bytes) const;
  // The pen's first column of the text, kept so the caret stays inside the field.
  int textLeft(const CDrawContext& context) const;
  std::size_t caretNearest(const CDrawContext& context, CCoord x) const;
  void drawSelection(CDrawContext* context, const CRect& line);

  std::string text_;
  std::string textBeforeEdit_;
  std::size_t caret_ = 0;
  bool editingText_ = false;
  bool allSelected_ = false;
  gui::TextEncoding encoding_ = gui::TextEncoding::bytes;
  std::size_t utf8Limit_ = kMaxLength;
};
