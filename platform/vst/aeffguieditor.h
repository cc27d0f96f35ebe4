#pragma once

// Editor base for editors with a window of our toolkit: holds the frame, the
// editor rectangle and the knob mode, runs the frame in idle, and turns the
// frame's begin and end of an edit into the host's.

#include "platform/gui/cframe.h"
#include "platform/vst/audioeffect.h"

class AEffGUIEditor : public AEffEditor, public CFrameEditor {
 public:
  explicit AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}
  ~AEffGUIEditor() override { closeFrame(); }

  bool getRect(ERect** rect) override {
    if (!rect) return false;
    *rect = &rect_;
    return true;
  }
  // Records the host's parent window; the derived editor builds the frame.
  bool open(void* ptr) override {
    AEffEditor::open(ptr);
    return true;
  }
  void close() override {
    closeFrame();
    AEffEditor::close();
  }
  void idle() override {
    if (frame) frame->idle();
  }
  // The whole editor's idle, as the host's effEditIdle runs it.
  void idleFromWindow(CFrame&) override { idle(); }
  bool onKeyDown(VstKeyCode& key) override { return frame && frame->onKeyDown(toKeyCode(key)); }
  bool onKeyUp(VstKeyCode& key) override { return frame && frame->onKeyUp(toKeyCode(key)); }
  bool setKnobMode(VstInt32 mode) override {
    knobMode_ = mode;
    return true;
  }
  int32_t getKnobMode() const override { return knobMode_; }

  // A control's edit of the parameter with this index starts or ends.
  void beginEdit(int32_t index) override {
    if (AudioEffectX* fx = effectX()) fx->beginEdit(index);
  }
  void endEdit(int32_t index) override {
    if (AudioEffectX* fx = effectX()) fx->endEdit(index);
  }

  CFrame* getFrame() const { return frame; }

 protected:
  // A host that can size the editor's window, asked to give it this size;
  // true when it did.
  bool hostSizesWindow(int width, int height) {
    AudioEffectX* fx = effectX();
    char canDo[] = "sizeWindow";
    return fx && fx->canHostDo(canDo) && fx->sizeWindow(width, height);
  }
  void setRect(VstInt16 left, VstInt16 top, VstInt16 right, VstInt16 bottom) {
    rect_.left = left;
    rect_.top = top;
    rect_.right = right;
    rect_.bottom = bottom;
  }
  void closeFrame() {
    if (!frame) return;
    CFrame* closing = frame;
    frame = nullptr;
    closing->close();
  }

  CFrame* frame = nullptr;

 private:
  AudioEffectX* effectX() const { return dynamic_cast<AudioEffectX*>(effect); }
  // The VST key codes use the toolkit's numbering.
  static CKeyCode toKeyCode(const VstKeyCode& key) {
    CKeyCode code;
    code.character = key.character;
    code.virt = key.virt;
    code.modifier = key.modifier;
    return code;
  }

  ERect rect_{0, 0, 0, 0};
  VstInt32 knobMode_ = kCircularMode;
};
