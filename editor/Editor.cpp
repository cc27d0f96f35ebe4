#include "editor/Editor.h"

#include <cmath>
#include <new>

#include "editor/about.h"
#include "editor/tyx_controls.h"
#include "platform/gui/coptionmenu.h"
#include "platform/gui/native_window_headless.h"
#include "engine/parameter_ids.h"
#include "platform/os/ticks.h"

using tyx::ControlKind;
using tyx::ControlRow;

namespace {

const CPoint kNoOffset(0, 0);

CFrameStrip frameStripOf(const ControlRow& row) {
  return CFrameStrip{row.strip.frames, static_cast<CCoord>(row.strip.frameHeight)};
}

// Engine parameters take the tags from 0 up to their count, so a parameter's tag is also its
// index; the tags above belong to the editor alone.
bool isParameterTag(int tag) {
  return tag >= 0 && tag < tyx::kNumEngineParams;
}

constexpr char kMakerKey[] = "Vantrel";
constexpr char kProductKey[] = "Tyx27";
// The zoom menu's tag: below the panel's, as the editor's own controls are,
// and no parameter's.
constexpr int32_t kZoomMenuTag = tyx::kControllerParamBase;

gui::PixelRect windowPixelsAt(gui::Density density) {
  return gui::devicePixelsOf(tyx::kWindowRect.toCRect(), density);
}

}  // namespace

// The window's controls by tag, as the synchronisation reaches them.
class Editor::WindowControls final : public tyx::ControlSurface {
 public:
  explicit WindowControls(CFrame* frame) : frame_(frame) {}

  void add(int tag, CControl* control) {
    if (tag >= 0 && tag < tyx::kNumEditorTags) byTag_[tag] = control;
  }
  // The step buttons, by type, so their step is read without a cast.
  void addStepButton(int tag, TyxKickButton* button) {
    add(tag, button);
    if (tag >= 0 && tag < tyx::kNumEditorTags) stepButtons_[tag] = button;
  }
  CControl* of(int tag) const {
    return tag >= 0 && tag < tyx::kNumEditorTags ? byTag_[tag] : nullptr;
  }
  CFrame* frame() const { return frame_; }

  bool hasControl(int tag) override { return of(tag) != nullptr; }
  float controlValue(int tag) override { return of(tag) ? of(tag)->getValue() : 0.0f; }
  void showValue(int tag, float value) override {
    CControl* control = of(tag);
    if (!control) return;
    // A control whose value differs from the one it last drew draws again.
    control->setValue(value);
    control->bounceValue();
  }
  float stepOf(int tag) override {
    const TyxKickButton* button =
        tag >= 0 && tag < tyx::kNumEditorTags ? stepButtons_[tag] : nullptr;
    return button ? button->getStep() : TyxKickButton::kPlainStep;
  }
  int tagOfViewAt(int x, int y) override {
    const auto* control = dynamic_cast<const CControl*>(
        frame_->getViewAt(CPoint(static_cast<CCoord>(x), static_cast<CCoord>(y))));
    return control ? control->getTag() : -1;
  }

 private:
  CFrame* frame_;
  CControl* byTag_[tyx::kNumEditorTags] = {};
  TyxKickButton* stepButtons_[tyx::kNumEditorTags] = {};
};

Editor::Editor(AudioEffect* effect, tyx::PresetSystemServices* presets,
               tyx::EffectServices* services)
    : CPresetSystemEditor(effect, presets),
      services_(services),
      sync_(services, static_cast<uint32_t>(tyx::tickCountMs())),
      store_(kMakerKey, kProductKey),
      zoom_(tyx::zoomChoiceOf(store_.readText(tyx::kZoomValueName))) {
  setRect(0, 0, tyx::kWindowWidth, tyx::kWindowHeight);
  setKnobMode(kLinearMode);
  if (services_) services_->attachEditor(this);
  if (effect) effect->setEditor(this);
}

// The base saves the dialog paths.
Editor::~Editor() {
  // The views report to this editor, so an open window must go before the members that handle
  // those reports.
  close();
}

void Editor::make(AudioEffect& effect, tyx::PresetSystemServices& presets,
                  tyx::EffectServices& services) {
  // The constructor hands the object to the effect, so the pointer is not kept here. If memory
  // runs out, the constructor does not run and the effect is given no editor.
  new (std::nothrow) Editor(&effect, &presets, &services);  // the effect's base deletes it
}

// Window ------------------------------------------------------------------------

bool Editor::open(void* ptr) {
  if (!ptr) return false;
  if (frame) close();  // a host that opens twice gets one window, built afresh
  AEffGUIEditor::open(ptr);
  systemScale_ = gui::systemScaleFactor();
  density_ = wantedDensity();
  buildWindow(new MyFrame(tyx::kWindowRect.toCRect(), ptr, this, density_));
  // A parent the window system does not know gets no window, and the host hears so.
  const gui::NativeWindow* window = frame ? frame->getNativeWindow() : nullptr;
  if (window && window->isOpen()) return true;
  close();
  return false;
}

bool Editor::openHeadless(std::unique_ptr<gui::NativeWindow> window) {
  if (frame) close();
  // The editor itself stands for the host window that is not there.
  AEffGUIEditor::open(this);
  systemScale_ = window ? window->scaleFactor() : 1.0;
  density_ = wantedDensity();
  buildWindow(new MyFrame(tyx::kWindowRect.toCRect(), this, std::move(window), this, density_));
  return true;
}

bool Editor::getRect(ERect** rect) {
  const gui::PixelRect size = windowPixelsAt(frame ? density_ : wantedDensity());
  setRect(0, 0, static_cast<VstInt16>(size.width()), static_cast<VstInt16>(size.height()));
  return AEffGUIEditor::getRect(rect);
}

void Editor::buildWindow(CFrame* newFrame) {
  frame = newFrame;
  buildViews();
}

// Every view from the tables, its bitmaps at the frame's density.
void Editor::buildViews() {
  const gui::Density density = frame->getDensity();
  CBitmap* bitmaps[tyx::kNumWindowBitmaps];
  for (int i = 0; i < tyx::kNumWindowBitmaps; ++i)
    bitmaps[i] = new CBitmap(tyx::kWindowBitmapLoadOrder[i], density);
  const auto bitmapOf = [&bitmaps](int id) -> CBitmap* {
    for (int i = 0; i < tyx::kNumWindowBitmaps; ++i)
      if (tyx::kWindowBitmapLoadOrder[i] == id) return bitmaps[i];
    return nullptr;
  };

  controls_ = std::make_unique<WindowControls>(frame);
  sync_.windowOpened(controls_.get());
  frame->setBackground(bitmapOf(tyx::kBackgroundBitmap));
  for (const ControlRow& row : tyx::kControlTable) {
    CControl* control = makeControl(row, bitmapOf(row.strip.bitmap));
    frame->addView(control);
    control->setValue(sync_.initialValue(row.tag));
  }
  // The controls hold the bitmaps now.
  for (CBitmap* bitmap : bitmaps) bitmap->forget();
  openPanel();
  addZoomMenu();
}

// Views go, the frame and its window stay (the window takes a new density).
void Editor::forgetViews() {
  closePanel();
  sync_.windowClosed();
  controls_.reset();
  zoomMenu_ = nullptr;
  frame->setBackground(nullptr);
  frame->removeAll();
}

// Never drawn and never under the pointer: only its list opens, at the press.
void Editor::addZoomMenu() {
  zoomMenu_ = new COptionMenu(CRect(0, 0, 1, 1), this, kZoomMenuTag, nullptr,
                              kPopupStyle | kCheckStyle | kNoTextStyle | kNoDrawStyle);
  for (const tyx::ZoomMenuEntry& entry : tyx::kZoomMenu) zoomMenu_->addEntry(entry.title);
  zoomMenu_->setVisible(false);
  frame->addView(zoomMenu_);
}

CControl* Editor::makeControl(const ControlRow& row, CBitmap* bitmap) {
  const CRect rect = row.rect.toCRect();
  const CFrameStrip strip = frameStripOf(row);
  CControl* control = nullptr;
  switch (row.kind) {
    case ControlKind::kKnob: {
      auto* knob = new CAnimKnob(rect, this, row.tag, strip.frames, strip.frameHeight, bitmap);
      knob->setZoomFactor(tyx::kKnobZoomFactor);
      knob->setWheelInc(tyx::kKnobWheelIncrement);
      knob->setDefaultValue(row.defaultValue);
      control = knob;
      break;
    }
    case ControlKind::kOnOffButton:
      control = new TyxOnOffButton(rect, this, row.tag, bitmap);
      break;
    case ControlKind::kSwitch: {
      auto* sw = new TyxSwitch(rect, this, row.tag, strip, bitmap, kNoOffset);
      sw->setDefaultValue(row.defaultValue);
      control = sw;
      break;
    }
    case ControlKind::kSwitchVert:
      control = new TyxSwitchVert(rect, this, row.tag, strip, bitmap, kNoOffset);
      break;
    case ControlKind::kKickButton: {
      auto* button = new TyxKickButton(rect, this, row.tag, strip.frameHeight, bitmap, kNoOffset);
      controls_->addStepButton(row.tag, button);
      return button;
    }
    case ControlKind::kDragArea:
      control = new CInvisibleSlider(rect, this, row.tag);
      break;
    case ControlKind::kIndicator:
      control = new CMovieBitmap(rect, this, row.tag, strip.frames, strip.frameHeight, bitmap);
      break;
    case ControlKind::kAbout:
      control = new CAbout(rect, this, row.tag, bitmap, tyx::kWindowRect.toCRect(), kNoOffset,
                           tyx::kVersionTextPosition.toCPoint());
      break;
  }
  controls_->add(row.tag, control);
  return control;
}

bool Editor::windowSizeAt(int density, int32_t& width, int32_t& height) {
  const gui::PixelRect size = windowPixelsAt(gui::densityOfPercent(density));
  width = size.width();
  height = size.height();
  return true;
}

// A window opened for the picture alone goes again; two idles show the posted
// values and then the value display computed from them.
bool Editor::drawWithoutDisplay(unsigned char* rgba, int width, int height, int density) {
  const gui::Density asked = gui::densityOfPercent(density);
  const gui::PixelRect size = windowPixelsAt(asked);
  if (!rgba || width != size.width() || height != size.height()) return false;
  if (frame && density_ != asked) return false;
  const bool openedHere = !frame;
  if (openedHere) {
    // At the density asked for, whatever the zoom would choose.
    AEffGUIEditor::open(this);
    density_ = asked;
    pictureOnly_ = true;
    buildWindow(new MyFrame(tyx::kWindowRect.toCRect(), this,
                            std::make_unique<gui::HeadlessWindow>(), this, asked));
  }
  idle();
  idle();
  frame->drawAll();
  const gui::Image& pixels = frame->getPixels();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const gui::Pixel p = pixels.at(x, y);
      unsigned char* out = rgba + (static_cast<size_t>(y) * width + x) * 4;
      out[0] = gui::redOf(p);
      out[1] = gui::greenOf(p);
      out[2] = gui::blueOf(p);
      out[3] = gui::alphaOf(p);
    }
  }
  if (openedHere) {
    close();
    pictureOnly_ = false;
  }
  return true;
}

void Editor::close() {
  CPresetSystemEditor::close();  // forgets the panel's controls
  sync_.windowClosed();
  controls_.reset();
  zoomMenu_ = nullptr;
  AEffGUIEditor::close();  // closes the frame with every view
}

CControl* Editor::controlOfTag(int tag) const {
  return controls_ ? controls_->of(tag) : nullptr;
}

// The frame draws what changed since the last idle; then the value display,
// meters and lamp take their new values, which the next idle draws.
void Editor::idle() {
  if (!frame || !controls_) return;
  sync_.showPostedValues();
  AEffGUIEditor::idle();
  if (!frame) return;
  CPoint pointer;
  frame->getCurrentMouseLocation(pointer);
  sync_.idle(frame->getTicks(), static_cast<int>(std::floor(pointer.x)),
             static_cast<int>(std::floor(pointer.y)));
  CPresetSystemEditor::idle();
  followZoom();
}

// Zoom -------------------------------------------------------------------------

double Editor::systemScale() {
  if (frame && frame->getNativeWindow()) return frame->getNativeWindow()->scaleFactor();
  if (systemScale_ <= 0.0) systemScale_ = gui::systemScaleFactor();
  return systemScale_;
}

gui::Density Editor::wantedDensity() {
  return tyx::chooseDensity(zoom_, hostScale_, systemScale());
}

void Editor::setZoomChoice(tyx::ZoomChoice choice) {
  zoom_ = choice;
  hostRefused_ = false;
  store_.writeText(tyx::kZoomValueName, tyx::storedTextOf(choice));
}

void Editor::setHostScaleFactor(float factor) {
  hostScale_ = factor > 0.0f ? factor : 0.0f;
  hostRefused_ = false;
}

void Editor::windowScaleChanged(CFrame&, double) {
  hostRefused_ = false;  // the window asks for its scale itself, at the next idle
}

// A right click on the background: over no control (the logo takes its own
// press, and the rear view every press), the zoom menu.
void Editor::backgroundPressed(CFrame&, const CPoint& where, int32_t buttons) {
  if (!(buttons & kRButton) || !zoomMenu_ || zoomMenu_->isPopupOpen()) return;
  zoomMenu_->setViewSize(CRect(where.x, where.y, where.x + 1, where.y));
  zoomMenu_->setCurrent(tyx::zoomMenuIndexOf(zoom_));
  zoomMenu_->openPopup();
}

void Editor::followZoom() {
  if (!frame || pictureOnly_) return;
  const gui::Density wanted = wantedDensity();
  if (wanted == density_ || (hostRefused_ && wanted == refusedDensity_)) return;
  const gui::PixelRect size = windowPixelsAt(wanted);
  if (!hostSizesWindow(size.width(), size.height())) {
    hostRefused_ = true;
    refusedDensity_ = wanted;
    return;
  }
  forgetViews();
  if (frame->changeDensity(wanted)) density_ = wanted;
  buildViews();
}

// Control reports -------------------------------------------------------------------

void Editor::valueChanged(CControl* control) {
  if (!control) return;
  if (control == zoomMenu_) {
    const int index = zoomMenu_->getCurrent();
    if (index >= 0 && index < tyx::kZoomMenuEntries) setZoomChoice(tyx::kZoomMenu[index].choice);
    return;  // applied at the end of this idle
  }
  CPresetSystemEditor::valueChanged(control);
  sync_.valueChanged(control->getTag(), control->getValue());
}

void Editor::controlBeginEdit(CControl* control) {
  if (control) sync_.controlBeginEdit(control->getTag());
}

void Editor::controlEndEdit(CControl* control) {
  if (control) sync_.controlEndEdit(control->getTag());
}

void Editor::beginEdit(int32_t index) {
  // The link button, the arrow buttons and the like also arrive here with their tags; the range
  // test drops them before the host hears of an edit.
  if (services_ && isParameterTag(index)) services_->beginEdit(index);
}

void Editor::endEdit(int32_t index) {
  if (services_ && isParameterTag(index)) services_->endEdit(index);
}

// Effect notifications ----------------------------------------------------------------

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
