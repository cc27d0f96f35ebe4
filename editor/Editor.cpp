#include "editor/Editor.h"

#include <new>

#include "platform/os/processing_lock.h"

Editor::Editor(AudioEffect* effect, tyx::PresetSystemServices* presets,
               tyx::EffectServices* services)
    : CPresetSystemEditor(effect, presets),
      services_(services),
      sync_(services, static_cast<uint32_t>(tyx::tickCountMs())) {
  if (services_) services_->attachEditor(this);
  if (!effect) return;
  effect->setEditor(this);
  // Attaching announces an editor to the host, but without a window a host that
  // believed it would try to open one and show an empty frame.
  effect->hasEditor(false);
}

// The base saves the dialog paths.
Editor::~Editor() = default;

void Editor::make(AudioEffect& effect, tyx::PresetSystemServices& presets,
                  tyx::EffectServices& services) {
  new (std::nothrow) Editor(&effect, &presets, &services);  // the effect's base deletes it
}

bool Editor::open(void*) {
  return false;
}

void Editor::setParameter(VstInt32 index, float value) {
  sync_.setParameter(index, value);
}

void Editor::linkOn() {
  sync_.linkOn();
}

void Editor::linkOff() {
  sync_.linkOff();
}

void Editor::updateTempoControl(float bpm) {
  sync_.updateTempoControl(bpm);
}
