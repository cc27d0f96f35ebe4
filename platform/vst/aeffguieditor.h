#pragma once

// Editor base for editors with a window of their own toolkit. The window comes
// with the toolkit layer; until then this is the plain editor base.

#include "platform/vst/audioeffect.h"

class AEffGUIEditor : public AEffEditor {
 public:
  explicit AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}
  ~AEffGUIEditor() override = default;
};
