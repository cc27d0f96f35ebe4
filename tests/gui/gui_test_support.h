#pragma once

// Helpers of the toolkit tests: pictures made in memory, BMP files written
// byte by byte, a listener and an editor that record what they are told, and
// a frame in a headless window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/cframe.h"
#include "platform/gui/controls.h"
#include "platform/gui/native_window_headless.h"

namespace guitest {

using gui::Image;
using gui::packRgba;
using gui::Pixel;

// A strip of frames, each filled with its own colour (red = frame index).
inline Pixel stripColour(int frame) {
  return packRgba(uint8_t(frame), 100, 200);
}
inline CBitmap* makeStrip(int width, int frameHeight, int frames) {
  Image image(width, frameHeight * frames);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < width; ++x) image.at(x, y) = stripColour(y / frameHeight);
  }
  return new CBitmap(std::move(image));
}
// The frame of a strip shown at a point of the frame's pixels, -1 for none.
inline int shownFrame(const Image& pixels, int x, int y) {
  const Pixel p = pixels.at(x, y);
  if (gui::greenOf(p) != 100 || gui::blueOf(p) != 200) return -1;
  return gui::redOf(p);
}

struct Event {
  enum Kind { changed, begin, end } kind;
  int32_t tag;
  float value;
  bool operator==(const Event& o) const {
    return kind == o.kind && tag == o.tag && value == o.value;
  }
};

class RecordingListener : public CControlListener {
 public:
  void valueChanged(CControl* control) override {
    events.push_back({Event::changed, control->getTag(), control->getValue()});
  }
  void controlBeginEdit(CControl* control) override {
    events.push_back({Event::begin, control->getTag(), control->getValue()});
  }
  void controlEndEdit(CControl* control) override {
    events.push_back({Event::end, control->getTag(), control->getValue()});
  }
  std::vector<float> values() const {
    std::vector<float> out;
    for (const Event& e : events) {
      if (e.kind == Event::changed) out.push_back(e.value);
    }
    return out;
  }
  int count(Event::Kind kind) const {
    int n = 0;
    for (const Event& e : events) n += e.kind == kind;
    return n;
  }
  std::vector<Event> events;
};

class RecordingEditor : public CFrameEditor {
 public:
  void beginEdit(int32_t index) override { edits.push_back("begin " + std::to_string(index)); }
  void endEdit(int32_t index) override { edits.push_back("end " + std::to_string(index)); }
  int32_t getKnobMode() const override { return knobMode; }
  int32_t knobMode = kLinearMode;
  std::vector<std::string> edits;
};

// A frame of the given size in a headless window; closed at the end. Declare
// listeners before it: closing ends a drag in progress, which still reports.
class HeadlessFrame {
 public:
  explicit HeadlessFrame(CRect size = CRect(0, 0, 200, 100)) {
    auto window = std::make_unique<gui::HeadlessWindow>();
    window_ = window.get();
    frame_ = new CFrame(size, &editor, std::move(window), reinterpret_cast<void*>(0x1234));
  }
  ~HeadlessFrame() {
    if (frame_) frame_->close();
  }
  HeadlessFrame(const HeadlessFrame&) = delete;
  HeadlessFrame& operator=(const HeadlessFrame&) = delete;

  CFrame* operator->() const { return frame_; }
  CFrame* get() const { return frame_; }
  gui::HeadlessWindow& window() { return *window_; }
  void close() {
    frame_->close();
    frame_ = nullptr;
  }

  // Synthetic input, straight to the frame.
  void press(CPoint where, int32_t buttons = kLButton) { frame_->onMouseDown(where, buttons); }
  void move(CPoint where, int32_t buttons = kLButton) { frame_->onMouseMoved(where, buttons); }
  void release(CPoint where, int32_t buttons = kLButton) { frame_->onMouseUp(where, buttons); }
  void click(CPoint where, int32_t buttons = kLButton) {
    press(where, buttons);
    release(where, buttons);
  }
  void wheel(CPoint where, float distance, int32_t buttons = 0) {
    frame_->onWheel(where, distance, buttons);
  }

  RecordingEditor editor;

 private:
  gui::HeadlessWindow* window_ = nullptr;
  CFrame* frame_ = nullptr;
};

// A view that counts what it gets.
class ProbeView : public CView {
 public:
  explicit ProbeView(const CRect& size, CMouseEventResult answer = kMouseEventHandled)
      : CView(size), answer_(answer) {}
  CMouseEventResult onMouseDown(CPoint& where, int32_t buttons) override {
    ++downs;
    lastWhere = where;
    lastButtons = buttons;
    return answer_;
  }
  CMouseEventResult onMouseUp(CPoint&, int32_t) override {
    ++ups;
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseMoved(CPoint&, int32_t) override {
    ++moves;
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseEntered(CPoint&, int32_t) override {
    ++entered;
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseExited(CPoint&, int32_t) override {
    ++exited;
    return kMouseEventHandled;
  }
  bool onWheel(const CPoint&, float distance, int32_t) override {
    wheelTotal += distance;
    return true;
  }
  void draw(CDrawContext* context) override {
    ++draws;
    context->setFillColor(colour);
    context->fillRect(size_);
    setDirty(false);
  }

  int downs = 0, ups = 0, moves = 0, entered = 0, exited = 0, draws = 0;
  float wheelTotal = 0;
  CPoint lastWhere;
  int32_t lastButtons = 0;
  CColor colour{10, 20, 30, 255};

 private:
  CMouseEventResult answer_;
};

// A view that notes its own destruction.
class MortalView : public CView {
 public:
  MortalView(const CRect& size, int* deaths) : CView(size), deaths_(deaths) {}

 protected:
  ~MortalView() override { ++*deaths_; }

 private:
  int* deaths_;
};

}  // namespace guitest
