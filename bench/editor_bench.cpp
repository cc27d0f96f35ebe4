// Cost of the editor window as a host drives it: the whole window drawn again,
// one knob drawn again after the host moved its parameter, and an idle with
// nothing changed (every open instance idles about 30 times a second, so this
// one must cost next to nothing). At 100 % and at 200 %, where the window has
// four times the pixels. Headless: pixels, no display.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "editor/Editor.h"
#include "editor/zoom.h"
#include "effect/tyx.h"
#include "engine/parameter_ids.h"
#include "platform/gui/native_window_headless.h"

namespace {

VstIntPtr VST_CALL versionOnlyHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The zoom the bench picks goes to a store of its own, not the user's.
void useOwnSettingsStore() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tyx27-editor-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
}

tyx::ZoomChoice zoomOf(const benchmark::State& state) {
  return state.range(0) == 200 ? tyx::ZoomChoice::k200 : tyx::ZoomChoice::k100;
}

struct OpenEditor {
  explicit OpenEditor(tyx::ZoomChoice zoom) : effect(versionOnlyHost, &Editor::make) {
    editor = dynamic_cast<Editor*>(effect.getEditor());
    editor->setZoomChoice(zoom);
    editor->openHeadless(std::make_unique<gui::HeadlessWindow>());
    editor->idle();
    editor->idle();
  }
  ~OpenEditor() { editor->close(); }
  Tyx effect;
  Editor* editor = nullptr;
};

void BM_WholeWindowRedrawn(benchmark::State& state) {
  OpenEditor open(zoomOf(state));
  for (auto _ : state) {
    open.editor->getFrame()->setDirty();
    open.editor->idle();
  }
}
BENCHMARK(BM_WholeWindowRedrawn)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// The mix knob between two positions, as host automation moves it.
void BM_OneKnobRedrawn(benchmark::State& state) {
  OpenEditor open(zoomOf(state));
  bool up = false;
  for (auto _ : state) {
    up = !up;
    open.editor->setParameter(tyx::kMainMix, up ? 0.75f : 0.25f);
    open.editor->idle();
  }
}
BENCHMARK(BM_OneKnobRedrawn)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_IdleWithNothingChanged(benchmark::State& state) {
  OpenEditor open(zoomOf(state));
  for (auto _ : state) open.editor->idle();
}
BENCHMARK(BM_IdleWithNothingChanged)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_WindowOpenedAndClosed(benchmark::State& state) {
  Tyx effect(versionOnlyHost, &Editor::make);
  auto* editor = dynamic_cast<Editor*>(effect.getEditor());
  editor->setZoomChoice(zoomOf(state));
  for (auto _ : state) {
    editor->openHeadless(std::make_unique<gui::HeadlessWindow>());
    editor->close();
  }
}
BENCHMARK(BM_WindowOpenedAndClosed)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  useOwnSettingsStore();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
