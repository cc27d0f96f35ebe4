// Keys the host hands to the editor (effEditKeyDown, effEditKeyUp): a text
// field being edited takes them; otherwise they go back to the host.

#include <gtest/gtest.h>

#include <memory>

#include "editor/Editor.h"
#include "effect/tyx.h"
#include "platform/gui/ctextedit.h"
#include "platform/gui/native_window_headless.h"
#include "support/temporary_folder.h"
#include "support/test_host.h"

namespace tyx::test {
namespace {

// VST 2.4 virtual key numbers, as a host sends them.
constexpr VstIntPtr kHostReturn = 4;
constexpr VstIntPtr kHostBackspace = 1;

const CRect kFieldRect(600, 20, 700, 33);

// The constructor makes the effect but no window, so a test can send keys to a closed editor first
// and call open() when it needs the field.
class EditorKeysTest : public ::testing::Test {
 protected:
  EditorKeysTest() {
    resetHost();
    fx = makeTyx();
  }
  // Runs before the members are destroyed, so the editor closes while the effect that owns it
  // still exists.
  ~EditorKeysTest() override { editor().close(); }

  Editor& editor() { return *dynamic_cast<Editor*>(fx->getEditor()); }
  void open() {
    auto owned = std::make_unique<gui::HeadlessWindow>();
    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
    window = owned.get();
    ASSERT_TRUE(editor().openHeadless(std::move(owned)));
    field = new CTextEdit(kFieldRect, nullptr, 71, "ab");
    editor().getFrame()->addView(field);
  }
  // The character travels as the index and the virtual key as the value of the opcode.
  VstIntPtr keyDown(VstInt32 character, VstIntPtr virt = 0) {
    return dispatch(fx->getAeffect(), effEditKeyDown, character, virt);
  }
  VstIntPtr keyUp(VstInt32 character, VstIntPtr virt = 0) {
    return dispatch(fx->getAeffect(), effEditKeyUp, character, virt);
  }
  void clickField() {
    gui::Event event;
    event.where = kFieldRect.getCenter();
    event.buttons = kLButton;
    event.type = gui::EventType::mouseDown;
    window->inject(event);
    event.type = gui::EventType::mouseUp;
    window->inject(event);
    editor().idle();
  }

  // Declared first, so it is in place before the effect is made and is removed after the effect is
  // gone.
  ScopedConfigHome config;
  std::unique_ptr<Tyx> fx;
  // Not owned; null until open() has handed the window to the editor.
  gui::HeadlessWindow* window = nullptr;
  CTextEdit* field = nullptr;
};

TEST_F(EditorKeysTest, WithoutAWindowTheHostKeepsItsKeys) {
  EXPECT_EQ(keyDown('a'), 0);
  EXPECT_EQ(keyUp('a'), 0);
}

TEST_F(EditorKeysTest, KeysGoBackToTheHostUnlessAFieldIsBeingEdited) {
  open();
  EXPECT_EQ(keyDown('x'), 0);
  EXPECT_EQ(keyUp('x'), 0);
  EXPECT_EQ(keyDown(0, kHostReturn), 0);

  clickField();
  ASSERT_TRUE(field->isEditingText());
  // The text goes from "ab" to "abc", back to "ab" with Backspace, then to "abd"; Return ends the
  // editing and is itself still taken by the field.
  EXPECT_EQ(keyDown('c'), 1);
  EXPECT_EQ(keyUp('c'), 1);
  EXPECT_EQ(keyDown(0, kHostBackspace), 1);
  EXPECT_EQ(keyDown('d'), 1);
  EXPECT_EQ(keyDown(0, kHostReturn), 1);
  EXPECT_EQ(field->getText(), "abd");
  EXPECT_FALSE(field->isEditingText());

  // With editing over, the key is refused again and the text must not change.
  EXPECT_EQ(keyDown('e'), 0);
  EXPECT_EQ(field->getText(), "abd");
}

}  // namespace
}  // namespace tyx::test
