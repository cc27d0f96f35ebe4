// The editor base with a window: its rectangle and knob mode, the frame run
// in idle and closed in close, and control edits reaching the host as
// audioMasterBeginEdit and audioMasterEndEdit.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/native_window_headless.h"
#include "platform/vst/aeffguieditor.h"

namespace {

// Tests an editor that owns a frame with one knob, without a real display. KnobEditor builds the
// frame on a headless window, the tests inject mouse events into that window and call idle, and
// the host callback notes the begin and end of edits in a list the tests compare. The list belongs
// to the fixture and is reached through a global pointer, which is set only while a fixture
// exists. The remaining tests go through the editor's life cycle: idle and close without open,
// repeated opening, and destruction while open.
struct HostCall {
  VstInt32 opcode;
  VstInt32 index;
  bool operator==(const HostCall& o) const { return opcode == o.opcode && index == o.index; }
};

// The host callback is a plain function and cannot carry the fixture, so it finds the current
// test's list here. Null means that nothing is recorded.
std::vector<HostCall>* recordedCalls = nullptr;

VstIntPtr VST_CALL recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                                 float) {
  if (recordedCalls && (opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit)) {
    recordedCalls->push_back({opcode, index});
  }
  // Only the version question gets a real answer; other opcodes get 0.
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

class SilentEffect : public AudioEffectX {
 public:
  // One program and eight parameters, so the knob's tag 5 is a valid parameter index.
  SilentEffect() : AudioEffectX(recordingHost, 1, 8) {}
  void processReplacing(float**, float**, VstInt32) override {}
};

// An editor that builds a frame with one knob of tag 5 in a headless window.
class KnobEditor : public AEffGUIEditor {
 public:
  explicit KnobEditor(AudioEffect* effect) : AEffGUIEditor(effect) { setRect(0, 0, 200, 100); }
  bool open(void* ptr) override {
    AEffGUIEditor::open(ptr);
    frame = new CFrame(CRect(0, 0, 200, 100), this, std::make_unique<gui::HeadlessWindow>(), ptr);
    // A strip of 101 knob pictures, each 10 pixels high: 101 * 10 = 1010 rows.
    CBitmap* strip = new CBitmap(gui::Image(10, 1010));
    knob = new CAnimKnob(CRect(0, 0, 10, 10), nullptr, 5, 101, 10, strip);
    // Gives up the reference that came from new; the strip lives on through the knob's own.
    strip->forget();
    knob->setValue(0.5f);
    frame->addView(knob);
    return true;
  }
  void close() override {
    // The base class's close removes the frame and its views, so the pointer is cleared before it
    // could dangle.
    knob = nullptr;
    AEffGUIEditor::close();
  }
  CAnimKnob* knob = nullptr;
};

class GuiEditorTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so host calls made while the effect is constructed are not
  // recorded. The destructor clears the pointer before the list goes away.
  GuiEditorTest() { recordedCalls = &calls; }
  ~GuiEditorTest() override { recordedCalls = nullptr; }
  std::vector<HostCall> calls;
  SilentEffect effect;
};

TEST_F(GuiEditorTest, RectangleAndKnobMode) {
  KnobEditor editor(&effect);
  ERect* rect = nullptr;
  ASSERT_TRUE(editor.getRect(&rect));
  EXPECT_EQ(rect->right, 200);
  EXPECT_EQ(rect->bottom, 100);
  EXPECT_EQ(editor.getKnobMode(), kCircularMode);
  EXPECT_TRUE(editor.setKnobMode(kLinearMode));
  EXPECT_EQ(editor.getKnobMode(), kLinearMode);
}

TEST_F(GuiEditorTest, KnobDragBecomesOneHostEditOfItsTag) {
  KnobEditor editor(&effect);
  // Linear mode makes the value follow the vertical distance and not the angle around the knob's
  // centre.
  editor.setKnobMode(kLinearMode);
  ASSERT_TRUE(editor.open(reinterpret_cast<void*>(0x42)));
  EXPECT_TRUE(editor.isOpen());
  auto& window = static_cast<gui::HeadlessWindow&>(*editor.getFrame()->getNativeWindow());
  EXPECT_EQ(window.parent(), reinterpret_cast<void*>(0x42));
  const auto inject = [&](gui::EventType type, CPoint where) {
    gui::Event event;
    event.type = type;
    event.where = where;
    event.buttons = kLButton;
    window.inject(event);
  };
  inject(gui::EventType::mouseDown, CPoint(5, 5));
  // Moves 50 pixels up, far outside the knob, which must keep following the drag. The value rises
  // from 0.5 to 0.75, so 200 pixels would cover the full range.
  inject(gui::EventType::mouseMoved, CPoint(5, -45));
  inject(gui::EventType::mouseUp, CPoint(5, -45));
  editor.idle();
  EXPECT_FLOAT_EQ(editor.knob->getValue(), 0.75f);
  // Equality of the whole list also rules out a second begin or end for the same drag.
  EXPECT_EQ(calls, (std::vector<HostCall>{{audioMasterBeginEdit, 5}, {audioMasterEndEdit, 5}}));
  editor.close();
  EXPECT_FALSE(editor.isOpen());
  EXPECT_EQ(editor.getFrame(), nullptr);
}

// Idle and close must tolerate an editor without a frame, both before the first open and after the
// last close, and each reopening must build a frame that gets drawn again.
TEST_F(GuiEditorTest, IdleAndCloseWithoutOpenAndReopening) {
  KnobEditor editor(&effect);
  editor.idle();
  editor.close();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(0x42)));
    editor.idle();
    EXPECT_FALSE(editor.knob->isDirty());  // drawn by idle
    editor.close();
  }
  editor.idle();
}

TEST_F(GuiEditorTest, DestroyedWhileOpenClosesTheFrame) {
  // KnobEditor has no destructor of its own, so the clean-up has to come from the base class.
  auto editor = std::make_unique<KnobEditor>(&effect);
  editor->open(reinterpret_cast<void*>(0x42));
  editor.reset();  // ASan reports the frame and its views otherwise
}

}  // namespace
