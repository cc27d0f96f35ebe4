#include "platform/gui/ctextedit.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/cframe.h"

namespace {

// Room between the field's sides and the caret when the text scrolls.
constexpr int kScrollMargin = 2;
constexpr int kCaretBeforePen = 1;
// How far the selection's ground reaches beyond the text on either side.
constexpr int kSelectionMargin = 1;
// What a character key stores when its code does not fit in a byte.
constexpr char kUnstorableCharacter = '?';
constexpr int32_t kLargestByte = 255;

enum class EditKey {
  none,
  backspace,
  deleteForward,
  left,
  right,
  home,
  end,
  vertical,  // Up and Down: one line, so the caret stays
  commit,
  cancel
};

struct EditKeyMapping {
  uint8_t virt;
  EditKey action;
};
constexpr EditKeyMapping kEditKeys[] = {
    {kVirtualKeyBack, EditKey::backspace}, {kVirtualKeyDelete, EditKey::deleteForward},
    {kVirtualKeyLeft, EditKey::left},      {kVirtualKeyRight, EditKey::right},
    {kVirtualKeyHome, EditKey::home},      {kVirtualKeyEnd, EditKey::end},
    {kVirtualKeyUp, EditKey::vertical},    {kVirtualKeyDown, EditKey::vertical},
    {kVirtualKeyReturn, EditKey::commit},  {kVirtualKeyEnter, EditKey::commit},
    {kVirtualKeyEscape, EditKey::cancel},
};

// A key missing from the table gives none, which onKeyDown then tries as a typed character.
EditKey editKeyOf(uint8_t virt) {
  for (const EditKeyMapping& mapping : kEditKeys) {
    if (mapping.virt == virt) return mapping.action;
  }
  return EditKey::none;
}

// The bytes of the character a key types, none for none. Shortcuts (with Ctrl
// or Command) type nothing.
std::string typedCharacter(const CKeyCode& key, gui::TextEncoding encoding) {
  if (key.modifier & (kKeyModifierControl | kKeyModifierCommand)) return {};
  if (key.virt == kVirtualKeySpace) return " ";
  if (key.virt != kVirtualKeyNone || key.character <= 0) return {};
  if (encoding == gui::TextEncoding::utf8) return gui::encodeUtf8(char32_t(key.character));
  if (key.character > kLargestByte) return std::string(1, kUnstorableCharacter);
  return std::string(1, static_cast<char>(static_cast<unsigned char>(key.character)));
}

// Null becomes empty text. Together with the check in insert this keeps text_ within kMaxLength
// bytes.
std::string cut(const char* text) {
  std::string s = text ? text : "";
  if (s.size() > CTextEdit::kMaxLength) s.resize(CTextEdit::kMaxLength);
  return s;
}

}  // namespace

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text,
                     CBitmap* background, int32_t style)
    : CParamDisplay(size, background, style), text_(cut(text)), caret_(text_.size()) {
  setListener(listener);
  setTag(tag);
}

// A copy starts without an edit of its own.
CTextEdit::CTextEdit(const CTextEdit& other)
    : CParamDisplay(other),
      text_(other.text_),
      caret_(other.text_.size()),
      encoding_(other.encoding_),
      utf8Limit_(other.utf8Limit_) {}

void CTextEdit::setText(const char* text) {
  text_ = cut(text);
  caret_ = text_.size();
  allSelected_ = false;
  setDirty();
}

void CTextEdit::setTextEncoding(gui::TextEncoding encoding, std::size_t utf8Limit) {
  encoding_ = encoding;
  utf8Limit_ = utf8Limit;
  setDirty();
}

std::size_t CTextEdit::typedLimit() const {
  return encoding_ == gui::TextEncoding::utf8 ? std::min(utf8Limit_, kMaxLength) : kMaxLength;
}

void CTextEdit::startEditing() {
  // A second call must not replace the saved text with a half-edited one.
  if (editingText_) return;
  editingText_ = true;
  textBeforeEdit_ = text_;
  caret_ = text_.size();
  if (frame_) {
    // Focus is taken before the keyboard is requested: should the change make another field end
    // its edit, that field's stopEditing releases the keyboard, which would undo a request made
    // earlier.
    frame_->setFocusView(this);
    if (gui::NativeWindow* window = frame_->getNativeWindow()) window->setKeyboardFocus(true);
  }
  setDirty();
}

void CTextEdit::stopEditing() {
  if (!editingText_) return;
  editingText_ = false;
  allSelected_ = false;
  if (frame_) {
    if (frame_->getFocusView() == this) frame_->setFocusView(nullptr);
    if (gui::NativeWindow* window = frame_->getNativeWindow()) window->setKeyboardFocus(false);
  }
  setDirty();
}

// The typed text is already in text_, so all that remains is to end the edit and then report.
void CTextEdit::commitEditing() {
  if (!editingText_) return;
  stopEditing();
  reportValue();
}

void CTextEdit::cancelEditing() {
  if (!editingText_) return;
  text_ = textBeforeEdit_;
  caret_ = text_.size();
  stopEditing();
}

// Leaving the field keeps what was typed, just as Return does.
void CTextEdit::focusLost() {
  commitEditing();
}

void CTextEdit::removed(CFrame* frame) {
  // The window is going: the keyboard goes back, nobody is told.
  stopEditing();
  CParamDisplay::removed(frame);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, int32_t buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  const bool doubleClick = buttons & kDoubleClick;
  if (!editingText_) {
    startEditing();
  } else if (!doubleClick) {
    gui::Image none;
    CDrawContext measure(none);
    measure.setFont(font_);
    allSelected_ = false;
    caret_ = caretNearest(measure, where.x);
  }
  if (doubleClick) {
    allSelected_ = !text_.empty();
    caret_ = text_.size();
  }
  setDirty();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// A typed character replaces the selection; it goes in whole or not at all.
void CTextEdit::insert(const std::string& character) {
  if (character.empty()) return;
  if (allSelected_) eraseSelection();
  if (text_.size() + character.size() > typedLimit()) return;
  text_.insert(caret_, character);
  caret_ += character.size();
}

void CTextEdit::eraseSelection() {
  text_.clear();
  caret_ = 0;
  allSelected_ = false;
}

bool CTextEdit::onKeyDown(const CKeyCode& key) {
  if (!editingText_) return false;
  const EditKey action = editKeyOf(key.virt);
  const bool erases = action == EditKey::backspace || action == EditKey::deleteForward;
  if (allSelected_ && erases) {
    eraseSelection();
    setDirty();
    return true;
  }
  // A key that moves the caret ends the selection, from the caret at its end.
  if (action != EditKey::none) allSelected_ = false;
  const std::size_t before = gui::previousCharacterStart(text_, caret_, encoding_);
  const std::size_t after = gui::nextCharacterEnd(text_, caret_, encoding_);
  switch (action) {
    case EditKey::backspace:
      text_.erase(before, caret_ - before);
      caret_ = before;
      break;
    case EditKey::deleteForward:
      text_.erase(caret_, after - caret_);
      break;
    case EditKey::left:
      caret_ = before;
      break;
    case EditKey::right:
      caret_ = after;
      break;
    case EditKey::home:
      caret_ = 0;
      break;
    case EditKey::end:
      caret_ = text_.size();
      break;
    case EditKey::vertical:
      break;
    case EditKey::commit:
      commitEditing();
      return true;
    case EditKey::cancel:
      cancelEditing();
      return true;
    case EditKey::none:
      insert(typedCharacter(key, encoding_));
      break;
  }
  // Bytes erased from a text that was no UTF-8 may leave one that is: the
  // caret then goes to the start of the character it fell into.
  if (erases) caret_ = gui::characterStartAt(text_, caret_, encoding_);
  setDirty();
  return true;
}

// The release of the key that ended the edit is not claimed, as editing is over by then.
bool CTextEdit::onKeyUp(const CKeyCode&) {
  return editingText_;
}

CCoord CTextEdit::widthOf(const CDrawContext& context, std::size_t bytes) const {
  return context.getStringWidth(text_.substr(0, bytes).c_str(), reading());
}

int CTextEdit::textLeft(const CDrawContext& context) const {
  const gui::PixelRect box = gui::toPixels(size_);
  const int width = int(std::ceil(widthOf(context, text_.size())));
  int left = box.left;
  if (align_ == kCenterText) left = box.left + (box.width() - width) / 2;
  if (align_ == kRightText) left = box.right - width;
  if (!editingText_ || width <= box.width() - 2 * kScrollMargin) return left;
  // Too long to show whole: scroll so that the caret stays in view.
  const int caretOffset = int(widthOf(context, caret_));
  left = std::min(box.left + kScrollMargin, box.right - kScrollMargin - caretOffset);
  return std::max(left, box.right - kScrollMargin - width);
}

// Between characters: the end of each character is a place for the caret.
std::size_t CTextEdit::caretNearest(const CDrawContext& context, CCoord x) const {
  const int left = textLeft(context);
  std::size_t best = 0;
  CCoord bestDistance = std::abs(x - left);
  gui::TextCharacters characters(text_, encoding_);
  std::size_t end = 0;
  for (gui::TextCharacter c; characters.next(c);) {
    end += c.length;
    const CCoord at = left + widthOf(context, end);
    if (std::abs(x - at) < bestDistance) {
      bestDistance = std::abs(x - at);
      best = end;
    }
  }
  return best;
}

void CTextEdit::draw(CDrawContext* context) {
  if (!drawBox(context)) return;
  const CRect savedClip = context->getClipRect();
  CRect clip = size_;
  context->setClipRect(clip.bound(savedClip));
  const int left = textLeft(*context);
  // Drawn left-aligned from the computed column, which also places the caret.
  const CRect line(left, size_.top, left + std::ceil(widthOf(*context, text_.size())) + 1,
                   size_.bottom);
  if (allSelected_) {
    drawSelection(context, line);
  } else {
    context->drawString(text_, line, kLeftText, reading());
  }
  if (editingText_ && !allSelected_) {
    // One column before the next glyph's pen position: in the gap between glyphs.
    const int caretX = left + int(widthOf(*context, caret_)) - kCaretBeforePen;
    const gui::PixelRect box = gui::toPixels(size_);
    context->setFillColor(fontColour_);
    context->fillRect(CRect(caretX, box.top + 2, caretX + 1, box.bottom - 2));
  }
  context->setClipRect(savedClip);
}

// The colours swapped under the text: the field's ink as the ground.
void CTextEdit::drawSelection(CDrawContext* context, const CRect& line) {
  const gui::PixelRect box = gui::toPixels(size_);
  context->setFillColor(fontColour_);
  context->fillRect(CRect(line.left - kSelectionMargin, box.top + 1,
                          line.right - 1 + kSelectionMargin, box.bottom - 1));
  context->setFontColor(backColour_);
  context->drawString(text_, line, kLeftText, reading());
  context->setFontColor(fontColour_);
}
