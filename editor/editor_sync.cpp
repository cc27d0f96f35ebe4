/*
 * Translates between what controls show and what the effect stores, in both directions. Control
 * reports enter at valueChanged, are converted where a drag area shows the square root of its
 * parameter, go to the effect, and for delay settings are repeated on the other side while linked_
 * is set. Effect notifications go the other way: they post into one mailbox per tag, and
 * showPostedValues hands the values to the surface. idle works apart from the mailboxes,
 * recomputing display, meters and lamp from the effect's current state. windowOpened has to come
 * first, because post drops values while the window is closed and show needs a surface.
 */
#include "editor/editor_sync.h"

#include <algorithm>
#include <cmath>

#include "editor/value_display.h"
#include "engine/mappings.h"
#include "engine/parameter_ids.h"

namespace tyx {
namespace {

constexpr float kDelayTimeResolution = 1000.0f;  // drag areas write steps of 0.001
// The rate buttons step in hertz, not in parameter units, so lfoStep converts through the rate
// curve and back.
constexpr float kLfoRateStepHz = 0.001f;

// The two delays' parameters; index 0 left, 1 right.
struct DelayParameters {
  int mode, numerator, denominator, range, time;
};
// Code that handles one delay indexes this table with delayOf(tag) and reaches the other delay as
// 1 - delay.
constexpr DelayParameters kDelay[2] = {
    {kDlyLMode, kDlyLNum, kDlyLDen, kDlyLRange, kDlyLTime},
    {kDlyRMode, kDlyRNum, kDlyRDen, kDlyRRange, kDlyRTime},
};

// Left-delay parameters and their right twins differ by one.
bool isLeftDelayParameter(int index) {
  switch (index) {
    case kDlyLFb:
    case kDlyLFbPan:
    case kDlyLFbInv:
    case kDlyLDlyInv:
    case kDlyLMode:
    case kDlyLNum:
    case kDlyLDen:
    case kDlyLRange:
    case kDlyLTime:
      return true;
    default:
      return false;
  }
}
// Valid only for the delay parameters: any index that is not a left one is taken for a right one
// and gets index - 1.
int partnerOf(int index) {
  return isLeftDelayParameter(index) ? index + 1 : index - 1;
}
int delayOf(int index) {
  return isLeftDelayParameter(index) ? 0 : 1;
}

float clamp01(float v) {
  return std::min(std::max(v, 0.0f), 1.0f);
}

// Inverse of the v * v applied to drag reports: a parameter of 0.25 shows at 0.5, and dragging to
// 0.5 writes 0.25. Negative input is raised to 0 before the root.
float dragAreaValue(float parameterValue) {
  return std::sqrt(std::max(parameterValue, 0.0f));
}

// A tag without a table row counts as no knob, which covers the -1 that tagOfViewAt gives for the
// background.
bool isKnobTag(int tag) {
  const ControlRow* row = controlRowOfTag(tag);
  return row && row->kind == ControlKind::kKnob;
}

// Spreads the frames over 0 to 1 with both ends reached: of 11 frames, frame 0 gives 0, frame 5
// gives 0.5 and frame 10 gives 1. Needs at least two frames.
float indicatorValue(int frame, int frames) {
  return static_cast<float>(frame) / static_cast<float>(frames - 1);
}

}  // namespace

EditorSync::EditorSync(EffectServices* effect, uint32_t now)
    : effect_(effect), lastIdleTime_(now), lastBlinkTime_(now) {}

// Parameters ------------------------------------------------------------------

float EditorSync::get(int index) {
  return effect_ ? effect_->getParameter(index) : 0.0f;
}

// Sends the value without a begin/end pair; setAsEdit is the variant that supplies one.
void EditorSync::set(int index, float value) {
  if (effect_) effect_->setParameterAutomated(index, value);
}

// For changes that no control is reporting as its own edit, such as the linked twin of a dragged
// control or a button step. The begin and end calls enclose exactly one write.
void EditorSync::setAsEdit(int index, float value) {
  if (!effect_) return;
  effect_->beginEdit(index);
  effect_->setParameterAutomated(index, value);
  effect_->endEdit(index);
}

void EditorSync::show(int tag, float value) {
  if (surface_ && surface_->hasControl(tag)) surface_->showValue(tag, value);
}

// Callable from any thread because it never touches the surface. The range test guards the array
// index, and a value sent while the window is closed is dropped, since initialValue reads the
// current state at the next opening.
void EditorSync::post(int tag, float value) {
  if (windowOpen_ && tag >= 0 && tag < kNumEditorTags) posted_[tag].post(value);
}

// take fills value only when something was waiting, so controls without news are left alone.
void EditorSync::showPostedValues() {
  for (int tag = 0; tag < kNumEditorTags; ++tag) {
    float value = 0.0f;
    if (posted_[tag].take(value)) show(tag, value);
  }
}

// Window ----------------------------------------------------------------------

void EditorSync::windowOpened(ControlSurface* surface) {
  // The mailboxes are emptied before windowOpen_ is set. In the other order a value posted right
  // after opening could be wiped, and without the clearing a leftover from the previous window
  // could overwrite an initial value.
  for (Mailbox<float>& mailbox : posted_) mailbox.clear();
  surface_ = surface;
  displayVisible_ = true;
  linked_ = effect_ && effect_->leftRightEqual();
  windowOpen_ = true;
}

float EditorSync::initialValue(int tag) {
  switch (tag) {
    case kTagLink:
      return linked_ ? 1.0f : 0.0f;
    case kTagLamp:
      return 1.0f - get(kMainBypass);
    case kTagTempo:
      return dragAreaValue(effect_ ? effect_->getTempoValue() : 0.0f);
    case kModLfoRate:
    case kDlyLTime:
    case kDlyRTime:
      return dragAreaValue(get(tag));
    default:
      return tag >= 0 && tag < kNumEngineParams ? get(tag) : 0.0f;
  }
}

void EditorSync::windowClosed() {
  // The flag falls before the surface is dropped, so notifications stop posting first; after that
  // show does nothing because surface_ is null.
  windowOpen_ = false;
  surface_ = nullptr;
}

// Control reports -------------------------------------------------------------

void EditorSync::controlBeginEdit(int tag) {
  editingTag_ = tag;
}

void EditorSync::controlEndEdit(int tag) {
  // Only the control that owns the current edit can end it; an end report from another tag leaves
  // editingTag_ as it is.
  if (tag == editingTag_) editingTag_ = -1;
}

void EditorSync::valueChanged(int tag, float v) {
  // Tags cover engine parameters and further editor-only controls. Those without a case of their
  // own reach the default branch, which writes only tags that are parameter indices.
  if (tag < 0 || tag > kLastEditorTag) return;
  switch (tag) {
    case kDlyLFb:
    case kDlyRFb:
    case kDlyLFbInv:
    case kDlyRFbInv:
    case kDlyLDlyInv:
    case kDlyRDlyInv:
      setWithPartner(tag, v, v);
      break;
    case kDlyLFbPan:
    case kDlyRFbPan:
      setWithPartner(tag, v, 1.0f - v);  // pans mirror
      break;
    case kModLfoRate:
      lfoRateDragged(v);
      break;
    case kDlyLMode:
    case kDlyRMode:
      modeChanged(tag, v);
      break;
    case kDlyLRange:
    case kDlyRRange:
      rangeChanged(tag, v);
      break;
    case kDlyLTime:
    case kDlyRTime:
      delayTimeDragged(tag, v);
      break;
    case kMainBypass:
      bypassChanged(v);
      break;
    case kTagTempo:
      // The square undoes dragAreaValue, which initialValue and updateTempoControl apply to the
      // tempo.
      if (effect_) effect_->setTempoValue(v * v);
      break;
    case kTagLink:
      linkButtonChanged(v);
      break;
    case kTagLeftDelayDown:
    case kTagLeftDelayUp:
    case kTagRightDelayDown:
    case kTagRightDelayUp:
      // The reported value is ignored for step buttons: the tag gives the direction and stepOf
      // gives the size.
      delayStep(tag);
      break;
    case kTagLfoDown:
    case kTagLfoUp:
      lfoStep(tag);
      break;
    default:
      if (tag < kNumEngineParams) set(tag, v);
      break;
  }
}

void EditorSync::setWithPartner(int tag, float value, float partnerValue) {
  set(tag, value);
  if (linked_) setAsEdit(partnerOf(tag), partnerValue);
}

void EditorSync::showTimeOf(int delay) {
  show(kDelay[delay].time, dragAreaValue(get(kDelay[delay].time)));
}

void EditorSync::modeChanged(int tag, float v) {
  const int delay = delayOf(tag);
  set(tag, v);
  // Range and time are read back after the mode has been written, so both controls show what the
  // effect holds under the new mode.
  show(kDelay[delay].range, get(kDelay[delay].range));
  showTimeOf(delay);
  if (!linked_) return;
  setAsEdit(partnerOf(tag), v);
  showTimeOf(1 - delay);
}

void EditorSync::rangeChanged(int tag, float v) {
  const int delay = delayOf(tag);
  if (stepIndex(get(kDelay[delay].mode), kModeSteps) == kNoteMode) {
    // The control has already moved to the user's choice; showing the stored value puts it back,
    // and nothing is written to either delay.
    show(tag, get(tag));  // a note time has no range
    return;
  }
  set(tag, v);
  show(tag, v);
  showTimeOf(delay);
  if (!linked_) return;
  setAsEdit(partnerOf(tag), v);
  showTimeOf(1 - delay);
}

void EditorSync::delayTimeDragged(int tag, float v) {
  const int delay = delayOf(tag);
  if (stepIndex(get(kDelay[delay].mode), kModeSteps) == kNoteMode) {
    show(tag, dragAreaValue(get(tag)));
    return;
  }
  // Squares the position, then rounds down to the 0.001 grid: v = 0.777 gives 0.603729, which is
  // stored as 0.603.
  const float t = std::floor(v * v * kDelayTimeResolution) / kDelayTimeResolution;
  set(tag, t);
  if (!linked_) return;
  setAsEdit(partnerOf(tag), t);
  // The twin shows the raw position v, not the root of the rounded time, so both drag areas stand
  // at the same place.
  show(partnerOf(tag), v);
}

void EditorSync::lfoRateDragged(float v) {
  // In note mode the rate is not adjustable by dragging, so the area returns to the stored rate.
  if (stepIndex(get(kModLfoMode), kModeSteps) == kNoteMode) {
    show(kModLfoRate, dragAreaValue(get(kModLfoRate)));
    return;
  }
  set(kModLfoRate, v * v);
}

void EditorSync::bypassChanged(float v) {
  set(kMainBypass, v);
  show(kTagLamp, 1.0f - v);
}

void EditorSync::linkButtonChanged(float v) {
  if (stepIndex(v, kModeSteps) == 1) {
    linked_ = true;
    // Switching the link on overwrites the right delay with the left one; switching it off changes
    // no parameter.
    copyLeftDelayToRight();
  } else {
    linked_ = false;
  }
}

// Every left-delay setting to its right twin, the pan mirrored, in this order.
void EditorSync::copyLeftDelayToRight() {
  // The sources are read from the effect, not from the controls, so numerator and denominator,
  // which have no control, are copied as well.
  setAsEdit(kDlyRFb, get(kDlyLFb));
  setAsEdit(kDlyRFbPan, 1.0f - get(kDlyLFbPan));
  setAsEdit(kDlyRFbInv, get(kDlyLFbInv));
  setAsEdit(kDlyRDlyInv, get(kDlyLDlyInv));
  setAsEdit(kDlyRMode, get(kDlyLMode));
  setAsEdit(kDlyRRange, get(kDlyLRange));
  setAsEdit(kDlyRNum, get(kDlyLNum));
  setAsEdit(kDlyRDen, get(kDlyLDen));
  setAsEdit(kDlyRTime, get(kDlyLTime));
}

// A plain click moves a note choice forward, Shift or Ctrl back; both wrap.
void EditorSync::noteStep(int parameter, int choices, float step, int partner) {
  int k = stepIndex(get(parameter), choices);
  k = step > 1.0f ? k - 1 : k + 1;
  if (k >= choices) k = 0;
  if (k < 0) k = choices - 1;
  const float w = stepCentre(k, choices);
  setAsEdit(parameter, w);
  if (partner >= 0 && linked_) setAsEdit(partner, w);
}

void EditorSync::delayStep(int tag) {
  const int delay = tag == kTagLeftDelayDown || tag == kTagLeftDelayUp ? 0 : 1;
  const bool down = tag == kTagLeftDelayDown || tag == kTagRightDelayDown;
  const float step = surface_ ? surface_->stepOf(tag) : 1.0f;
  const DelayParameters& p = kDelay[delay];
  // In note mode the two buttons are not down and up: the down button steps the numerator and the
  // up button the denominator, each in the direction noteStep takes from the modifier.
  if (stepIndex(get(p.mode), kModeSteps) == kNoteMode) {
    if (down)
      noteStep(p.numerator, kNumNumerators, step, partnerOf(p.numerator));
    else
      noteStep(p.denominator, kNumDenominators, step, partnerOf(p.denominator));
    return;
  }
  // Steps of 1, 10 and 100 become changes of 0.001, 0.01 and 0.1. The result is held to 0 to 1, so
  // 0.95 plus 0.1 stops at 1.
  const float change = step / kDelayTimeResolution;
  const float t = clamp01(down ? get(p.time) - change : get(p.time) + change);
  setAsEdit(p.time, t);
  if (linked_) setAsEdit(partnerOf(p.time), t);
}

void EditorSync::lfoStep(int tag) {
  const bool down = tag == kTagLfoDown;
  if (stepIndex(get(kModLfoMode), kModeSteps) == kNoteMode) {
    const float step = surface_ ? surface_->stepOf(tag) : 1.0f;
    if (down)
      noteStep(kModLfoNum, kNumNumerators, step, -1);
    else
      noteStep(kModLfoDen, kNumDenominators, step, -1);
    return;
  }
  // The parameter is turned into hertz, moved by 0.001 Hz, limited and turned back. The click's
  // modifiers matter only in the note branch above.
  float rate = lfoRateCurveOf(get(kModLfoRate));
  rate = down ? std::max(rate - kLfoRateStepHz, kMinLfoRateHz)
              : std::min(rate + kLfoRateStepHz, kMaxLfoRateHz);
  setAsEdit(kModLfoRate, lfoRateValueOf(rate));
}

// Effect notifications ----------------------------------------------------------

void EditorSync::setParameter(int index, float value) {
  if (!windowOpen_) return;
  switch (index) {
    case kDlyLFb:
    case kDlyRFb:
    case kDlyLFbPan:
    case kDlyRFbPan:
    case kFltMod:
    case kFltCutoff:
    case kFltRes:
      post(index, get(index));  // what the effect kept, not what was sent
      break;
    case kModLfoRate:
    case kDlyLTime:
    case kDlyRTime:
      post(index, dragAreaValue(value));
      break;
    case kMainBypass:
      post(kMainBypass, value);
      post(kTagLamp, 1.0f - value);
      break;
    case kDlyLNum:
    case kDlyRNum:
    case kDlyLDen:
    case kDlyRDen:
    case kModLfoNum:
    case kModLfoDen:
      break;  // no control
    default:
      if (index >= 0 && index < kNumEngineParams) post(index, value);
      break;
  }
}

void EditorSync::linkOn() {
  linked_ = true;
  post(kTagLink, 1.0f);
}

void EditorSync::linkOff() {
  linked_ = false;
  post(kTagLink, 0.0f);
}

// Tempi below kMinBpm end at 0 through dragAreaValue, those beyond the span at 1 through clamp01.
void EditorSync::updateTempoControl(float bpm) {
  post(kTagTempo, clamp01(dragAreaValue((bpm - kMinBpm) / kBpmSpan)));
}

// Idle ------------------------------------------------------------------------

void EditorSync::idle(uint32_t now, int pointerX, int pointerY) {
  if (!windowOpen_ || !surface_) return;
  // Reset before the source is chosen, so a note fraction from the previous pass does not remain
  // when kKeep leaves the cells uncomputed.
  cells_.numerator = 0;
  int numberTag = kTagTempo;
  const DisplaySource source = displaySource(pointerX, pointerY, numberTag);
  fillCells(source, numberTag, now);
  drawDisplay();
  updateMeters(now);
  updateLamp();
  // Stored last because updateMeters derives its elapsed time from the previous call.
  lastIdleTime_ = now;
}

// An edit in progress takes precedence over the pointer, so the display stays with a dragged
// control even when the pointer leaves it. Without an edit the pointer decides, and anything that
// is not a knob or one of the three areas yields the tempo. numberTag matters only together with
// kNumber.
EditorSync::DisplaySource EditorSync::displaySource(int x, int y, int& numberTag) {
  if (editingTag_ == -1) {
    if (kLfoRateArea.contains(x, y)) return DisplaySource::kLfoRate;
    if (kLeftDelayArea.contains(x, y)) return DisplaySource::kLeftDelay;
    if (kRightDelayArea.contains(x, y)) return DisplaySource::kRightDelay;
    const int under = surface_->tagOfViewAt(x, y);
    numberTag = isKnobTag(under) ? under : kTagTempo;
    return DisplaySource::kNumber;
  }
  if (isKnobTag(editingTag_) || editingTag_ == kTagTempo) {
    numberTag = editingTag_;
    return DisplaySource::kNumber;
  }
  switch (editingTag_) {
    case kModLfoRate:
      return DisplaySource::kLfoRate;
    case kDlyLTime:
      return DisplaySource::kLeftDelay;
    case kDlyRTime:
      return DisplaySource::kRightDelay;
    default:
      return DisplaySource::kKeep;
  }
}

void EditorSync::fillCells(DisplaySource source, int numberTag, uint32_t now) {
  if (!effect_) return;
  switch (source) {
    case DisplaySource::kNumber:
      effect_->getDisplayValue(numberTag, cells_);
      displayVisible_ = true;
      break;
    case DisplaySource::kLfoRate:
      displayVisible_ = true;
      effect_->getDisplayValue(
          stepIndex(get(kModLfoMode), kModeSteps) == kNoteMode ? kModLfoNum : kModLfoRate, cells_);
      break;
    case DisplaySource::kLeftDelay:
    case DisplaySource::kRightDelay: {
      const int delay = source == DisplaySource::kLeftDelay ? 0 : 1;
      if (stepIndex(get(kDelay[delay].mode), kModeSteps) != kNoteMode) {
        effect_->getDisplayValue(kDelay[delay].time, cells_);
        displayVisible_ = true;
      } else {
        // Asking for the numerator instead of the time selects the note form of the display. Only
        // this branch may hide the display; the other computed sources make it visible again,
        // which ends a blink in its dark phase.
        effect_->getDisplayValue(kDelay[delay].numerator, cells_);
        blinkRule(delay, now);
      }
      break;
    }
    case DisplaySource::kKeep:
      break;  // the cells the last computation left, as a number
  }
}

// An out-of-range note delay blinks, changing phase at most every 251 ms.
void EditorSync::blinkRule(int delay, uint32_t now) {
  const int part =
      delay == 0 ? EffectServices::kSyncLeftDelayPart : EffectServices::kSyncRightDelayPart;
  if (!effect_->syncOutOfRange(part)) {
    // Unsigned subtraction keeps the interval right when the millisecond counter wraps: now = 5
    // with a last change at 4294967280 gives 21. The time moves only on a phase change, so after a
    // long pause the first out-of-range pass hides the display at once.
    displayVisible_ = true;
  } else if (now - lastBlinkTime_ > kBlinkIntervalMs) {
    lastBlinkTime_ = now;
    displayVisible_ = !displayVisible_;
  }
}

void EditorSync::drawDisplay() {
  const DisplayFrames frames = displayFrames(cells_, displayVisible_);
  for (int d = 0; d < kNumDigits; ++d) {
    // The first digit has its own frame count, so its index must be scaled by that count to land
    // on the intended frame.
    const int count = d == 0 ? kFirstDigitFrames : kDigitFrames;
    show(kTagDigit1 + d, indicatorValue(frames.digit[d], count));
  }
  for (int s = 0; s < kNumSeparators; ++s) {
    show(kTagPoint1 + s, frames.point[s] ? 1.0f : 0.0f);
    show(kTagColon1 + s, frames.colon[s] ? 1.0f : 0.0f);
  }
}

// A peak at 0 dB lights the whole ladder; the level falls over it in 500 ms.
void EditorSync::updateMeters(uint32_t now) {
  if (!effect_) return;
  effect_->readMeters(meterPeaks_[0], meterPeaks_[1]);
  const float elapsed = static_cast<float>(now - lastIdleTime_);
  const int tags[2] = {kTagMeterLeft, kTagMeterRight};
  for (int m = 0; m < 2; ++m) {
    const float peak = meterPeaks_[m];
    // The floor test also keeps zero away from log10, and peaks above 1 are capped at 0 dB.
    const float db =
        peak <= kMeterFloor ? -kMeterRangeDb : std::min(20.0f * std::log10(peak), 0.0f);
    // Maps -24 to 0 dB onto 0 to 1: a peak of 0.25 is about -12 dB and gives about 0.5.
    const float target = db / kMeterRangeDb + 1.0f;
    const float current = surface_->hasControl(tags[m]) ? surface_->controlValue(tags[m]) : 0.0f;
    // The control itself holds the falling level. From 0.8, 50 ms later it is down to 0.7; a
    // target of 0.5 then still shows 0.7, while 0.9 jumps up at once.
    const float fallen = std::max(current - elapsed / kMeterFallTimeMs, 0.0f);
    show(tags[m], std::max(target, fallen));
  }
}

void EditorSync::updateLamp() {
  // Read from the effect on each idle, so the lamp is right even when no notification arrived.
  // Unlike bypassChanged, it decodes the value to fully on or off.
  show(kTagLamp, stepIndex(get(kMainBypass), kModeSteps) == 1 ? 0.0f : 1.0f);
}

}  // namespace tyx
