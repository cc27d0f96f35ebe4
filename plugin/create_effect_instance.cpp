// The plug-in as a host gets it: the effect with its editor.

#include <new>

#include "editor/Editor.h"
#include "effect/tyx.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
    return nullptr;
  return new (std::nothrow) Tyx(audioMaster, &Editor::make);
}
