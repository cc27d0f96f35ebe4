#pragma once

// A one-line text field. A click starts an edit with the caret at the end;
// keys (routed by the frame while the field is its focus view) insert at the
// caret and move it; Return or a press elsewhere commits and reports to the
// listener, Escape restores the text as it was. Bytes the glyph atlas lacks
// (control characters, bytes above 127) are kept as they are and drawn as
// the atlas's placeholder.

#include <cstddef>
#include <string>

#include "platform/gui/controls.h"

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

  bool isEditingText() const { return editingText_; }
  // Caret position in bytes from the start; meaningful while editing.
  std::size_t getCaret() const { return caret_; }

  void startEditing();
  // Ends the edit and reports the text.
  void commitEditing();
  // Ends the edit and restores the text it started with; no report.
  void cancelEditing();

  // Left button: starts an edit, or while editing puts the caret at the click.
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override;
  // While editing every key is used; otherwise none.
  bool onKeyDown(const CKeyCode& key) override;
  bool onKeyUp(const CKeyCode& key) override;
  void focusLost() override;
  void removed(CFrame* frame) override;

  // Background, outline, the text and, while editing, the caret.
  void draw(CDrawContext* context) override;

 protected:
  std::string displayText() const override { return text_; }

 private:
  void insert(char byte);
  void stopEditing();
  // The pen's first column of the text, kept so the caret stays inside the field.
  int textLeft(const CDrawContext& context) const;
  std::size_t caretNearest(const CDrawContext& context, CCoord x) const;

  std::string text_;
  std::string textBeforeEdit_;
  std::size_t caret_ = 0;
  bool editingText_ = false;
};
