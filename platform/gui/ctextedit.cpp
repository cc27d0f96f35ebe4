#include "platform/gui/ctextedit.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/cframe.h"

namespace {

// Room between the field's sides and the caret when the text scrolls.
constexpr int kScrollMargin = 2;
constexpr int kCaretBeforePen = 1;
// What a character key stores when its code does not fit in a byte.
constexpr char kUnstorableCharacter = '?';
constexpr int32_t kLargestByte = 255;

enum class EditKey { none, backspace, deleteForward, left, right, home, end, commit, cancel };

struct EditKeyMapping {
  uint8_t virt;
  EditKey action;
};
constexpr EditKeyMapping kEditKeys[] = {
    {kVirtualKeyBack, EditKey::backspace}, {kVirtualKeyDelete, EditKey::deleteForward},
    {kVirtualKeyLeft, EditKey::left},      {kVirtualKeyRight, EditKey::right},
    {kVirtualKeyHome, EditKey::home},      {kVirtualKeyEnd, EditKey::end},
    {kVirtualKeyReturn, EditKey::commit},  {kVirtualKeyEnter, EditKey::commit},
    {kVirtualKeyEscape, EditKey::cancel},
};

EditKey editKeyOf(uint8_t virt) {
  for (const EditKeyMapping& mapping : kEditKeys) {
    if (mapping.virt == virt) return mapping.action;
  }
  return EditKey::none;
}

// The byte a key types, 0 for none. Shortcuts (with Ctrl or Command) type nothing.
char typedByte(const CKeyCode& key) {
  if (key.modifier & (kKeyModifierControl | kKeyModifierCommand)) return 0;
  if (key.virt == kVirtualKeySpace) return ' ';
  if (key.virt != kVirtualKeyNone || key.character <= 0) return 0;
  if (key.character > kLargestByte) return kUnstorableCharacter;
  return static_cast<char>(static_cast<unsigned char>(key.character));
}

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
    : CParamDisplay(other), text_(other.text_), caret_(other.text_.size()) {}

void CTextEdit::setText(const char* text) {
  text_ = cut(text);
  caret_ = text_.size();
  setDirty();
}

void CTextEdit::startEditing() {
  if (editingText_) return;
  editingText_ = true;
  textBeforeEdit_ = text_;
  caret_ = text_.size();
  if (frame_) {
    frame_->setFocusView(this);
    if (gui::NativeWindow* window = frame_->getNativeWindow()) window->setKeyboardFocus(true);
  }
  setDirty();
}

void CTextEdit::stopEditing() {
  if (!editingText_) return;
  editingText_ = false;
  if (frame_) {
    if (frame_->getFocusView() == this) frame_->setFocusView(nullptr);
    if (gui::NativeWindow* window = frame_->getNativeWindow()) window->setKeyboardFocus(false);
  }
  setDirty();
}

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
  if (!editingText_) {
    startEditing();
  } else {
    gui::Image none;
    CDrawContext measure(none);
    measure.setFont(font_);
    caret_ = caretNearest(measure, where.x);
    setDirty();
  }
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::insert(char byte) {
  if (text_.size() >= kMaxLength) return;
  text_.insert(caret_, 1, byte);
  ++caret_;
}

bool CTextEdit::onKeyDown(const CKeyCode& key) {
  if (!editingText_) return false;
  switch (editKeyOf(key.virt)) {
    case EditKey::backspace:
      if (caret_ > 0) text_.erase(--caret_, 1);
      break;
    case EditKey::deleteForward:
      if (caret_ < text_.size()) text_.erase(caret_, 1);
      break;
    case EditKey::left:
      if (caret_ > 0) --caret_;
      break;
    case EditKey::right:
      if (caret_ < text_.size()) ++caret_;
      break;
    case EditKey::home:
      caret_ = 0;
      break;
    case EditKey::end:
      caret_ = text_.size();
      break;
    case EditKey::commit:
      commitEditing();
      return true;
    case EditKey::cancel:
      cancelEditing();
      return true;
    case EditKey::none:
      if (const char byte = typedByte(key)) insert(byte);
      break;
  }
  setDirty();
  return true;
}

bool CTextEdit::onKeyUp(const CKeyCode&) {
  return editingText_;
}

int CTextEdit::textLeft(const CDrawContext& context) const {
  const gui::PixelRect box = gui::toPixels(size_);
  const int width = int(std::ceil(context.getStringWidth(text_.c_str())));
  int left = box.left;
  if (align_ == kCenterText) left = box.left + (box.width() - width) / 2;
  if (align_ == kRightText) left = box.right - width;
  if (!editingText_ || width <= box.width() - 2 * kScrollMargin) return left;
  // Too long to show whole: scroll so that the caret stays in view.
  const int caretOffset = int(context.getStringWidth(text_.substr(0, caret_).c_str()));
  left = std::min(box.left + kScrollMargin, box.right - kScrollMargin - caretOffset);
  return std::max(left, box.right - kScrollMargin - width);
}

std::size_t CTextEdit::caretNearest(const CDrawContext& context, CCoord x) const {
  const int left = textLeft(context);
  std::size_t best = 0;
  CCoord bestDistance = std::abs(x - left);
  for (std::size_t i = 1; i <= text_.size(); ++i) {
    const CCoord at = left + context.getStringWidth(text_.substr(0, i).c_str());
    if (std::abs(x - at) < bestDistance) {
      bestDistance = std::abs(x - at);
      best = i;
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
  const CRect line(left, size_.top, left + std::ceil(context->getStringWidth(text_.c_str())) + 1,
                   size_.bottom);
  context->drawString(text_, line, kLeftText);
  if (editingText_) {
    // One column before the next glyph's pen position: in the gap between glyphs.
    const int caretX =
        left + int(context->getStringWidth(text_.substr(0, caret_).c_str())) - kCaretBeforePen;
    const gui::PixelRect box = gui::toPixels(size_);
    context->setFillColor(fontColour_);
    context->fillRect(CRect(caretX, box.top + 2, caretX + 1, box.bottom - 2));
  }
  context->setClipRect(savedClip);
}
