// Cost of the editor window as a host drives it: the whole window drawn again,
// and an idle with nothing changed (every open instance idles about 30 times a
// second, so this one must cost next to nothing). Headless: pixels, no display.

#include <benchmark/benchmark.h>

#include <memory>

#include "editor/Editor.h"
#include "effect/tyx.h"
#include "platform/gui/native_window_headless.h"

namespace {

VstIntPtr VST_CALL versionOnlyHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

struct OpenEditor {
  OpenEditor() : effect(versionOnlyHost, &Editor::make) {
    editor = dynamic_cast<Editor*>(effect.getEditor());
    editor->openHeadless(std::make_unique<gui::HeadlessWindow>());
    editor->idle();
    editor->idle();
  }
  ~OpenEditor() { editor->close(); }
  Tyx effect;
  Editor* editor = nullptr;
};

void BM_WholeWindowRedrawn(benchmark::State& state) {
  OpenEditor open;
  for (auto _ : state) {
    open.editor->getFrame()->setDirty();
    open.editor->idle();
  }
}
BENCHMARK(BM_WholeWindowRedrawn)->Unit(benchmark::kMicrosecond);

void BM_IdleWithNothingChanged(benchmark::State& state) {
  OpenEditor open;
  for (auto _ : state) open.editor->idle();
}
BENCHMARK(BM_IdleWithNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_WindowOpenedAndClosed(benchmark::State& state) {
  Tyx effect(versionOnlyHost, &Editor::make);
  auto* editor = dynamic_cast<Editor*>(effect.getEditor());
  for (auto _ : state) {
    editor->openHeadless(std::make_unique<gui::HeadlessWindow>());
    editor->close();
  }
}
BENCHMARK(BM_WindowOpenedAndClosed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
