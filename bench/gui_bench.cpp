// The toolkit's drawing costs on a window of the editor's size (875 × 171)
// with a background and 64 strip controls: a full redraw, one knob's redraw,
// and an idle with nothing changed (every open editor idles ~30 times a second).

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/gui/cframe.h"
#include "platform/gui/controls.h"
#include "platform/gui/native_window_headless.h"

namespace {

constexpr int kWidth = 875;
constexpr int kHeight = 171;
constexpr int kControls = 64;

class NoEditor : public CFrameEditor {
 public:
  void beginEdit(int32_t) override {}
  void endEdit(int32_t) override {}
  int32_t getKnobMode() const override { return kLinearMode; }
};

// Stacks the frames downwards in one tall bitmap and spreads the pixel index over the three
// colours, so pixel 256 gets 0, 1, 0 and neighbours differ. The result carries one reference,
// which the caller must give up with forget().
CBitmap* stripOf(int width, int frameHeight, int frames) {
  gui::Image image(width, frameHeight * frames);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = gui::packRgba(uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16));
  }
  return new CBitmap(std::move(image));
}

struct Window {
  Window() {
    frame = new CFrame(CRect(0, 0, kWidth, kHeight), &editor,
                       std::make_unique<gui::HeadlessWindow>(), nullptr);
    CBitmap* background = stripOf(kWidth, kHeight, 1);
    frame->setBackground(background);
    background->forget();
    CBitmap* strip = stripOf(37, 36, 101);
    for (int i = 0; i < kControls; ++i) {
      // Twenty knobs fill a row: knob 19 ends at x 845, knob 20 starts the second row at 10, 50,
      // and knob 63 ends at y 166, still inside the window.
      const CCoord left = 10 + (i % 20) * 42;
      const CCoord top = 10 + (i / 20) * 40;
      auto* knob = new CAnimKnob(CRect(left, top, left + 37, top + 36), nullptr, i, 101, 36, strip);
      knob->setValue(float(i) / kControls);
      frame->addView(knob);
      if (i == 0) first = knob;
    }
    strip->forget();
    auto* text = new CParamDisplay(CRect(692, 157, 782, 169), nullptr, kNoFrame);
    text->setValueToString([](float) { return std::string("Modulation Wheel"); });
    frame->addView(text);
    // Draws the first picture before the timing starts, so the loops measure only their own
    // changes.
    frame->idle();
  }
  // The frame holds a pointer to the editor member, so it is closed here, before the members go.
  ~Window() { frame->close(); }

  NoEditor editor;
  CFrame* frame;
  CAnimKnob* first = nullptr;
};

void BM_FullRedraw(benchmark::State& state) {
  Window window;
  for (auto _ : state) {
    window.frame->setDirty();
    window.frame->idle();
  }
}
BENCHMARK(BM_FullRedraw);

void BM_OneKnobRedraw(benchmark::State& state) {
  Window window;
  float value = 0;
  for (auto _ : state) {
    // Climbs by 0.01 and drops to 0 once past 0.9, so each pass sets a value that differs from the
    // last and the knob has something to draw.
    value = value > 0.9f ? 0.0f : value + 0.01f;
    window.first->setValue(value);
    window.frame->idle();
  }
}
BENCHMARK(BM_OneKnobRedraw);

void BM_IdleNothingChanged(benchmark::State& state) {
  Window window;
  for (auto _ : state) window.frame->idle();
}
BENCHMARK(BM_IdleNothingChanged);

}  // namespace

BENCHMARK_MAIN();
