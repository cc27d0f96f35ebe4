#include "editor/Editor.h"

Editor::Editor(AudioEffect* effect) : CPresetSystemEditor(effect) {
  if (!effect) return;
  effect->setEditor(this);
  // Attaching announces an editor to the host, but without a window a host that
  // believed it would try to open one and show an empty frame.
  effect->hasEditor(false);
}

// The base saves the dialog paths.
Editor::~Editor() = default;

bool Editor::open(void*) {
  return false;
}

void Editor::setParameter(VstInt32, float) {}

void Editor::linkOn() {
  linked_ = true;
}

void Editor::linkOff() {
  linked_ = false;
}

void Editor::updateTempoControl(float) {}
