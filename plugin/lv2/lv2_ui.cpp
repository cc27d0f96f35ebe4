/*
 * Runs the effect's own editor inside a window the host supplies and mirrors parameter values
 * between the effect and the host's control ports. create() checks what the host handed over and
 * opens the editor; after that idle() runs the editor and then reports what the effect changed by
 * itself. hostValue_ holds what the host is known to have and effectValue_ what the effect last
 * showed, and idle() writes a value only when it differs from both. The editor calls back through
 * the EditorLink overrides, so the link is attached before the editor opens and detached after it
 * has closed.
 */
#include "plugin/lv2/lv2_ui.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>

#include <cstdint>
#include <cstring>

#include "effect/screenshot_request.h"
#include "plugin/lv2/lv2_features.h"
#include "plugin/lv2/x11_child_window.h"

namespace tyx::lv2 {

namespace {

// The host's window scale (ui:scaleFactor), 0 when it gives none.
float scaleFactorOf(const LV2_Feature* const* features) {
  const void* value = optionValue(features, LV2_UI__scaleFactor, LV2_ATOM__Float, sizeof(float));
  return value ? *static_cast<const float*>(value) : 0.0f;
}

}  // namespace

std::unique_ptr<EditorUi> EditorUi::create(LV2UI_Write_Function write, LV2UI_Controller controller,
                                           LV2UI_Widget* widget,
                                           const LV2_Feature* const* features) {
  void* parent = const_cast<void*>(featureData(features, LV2_UI__parent));
  auto* plugin = static_cast<PluginInstance*>(
      const_cast<void*>(featureData(features, LV2_INSTANCE_ACCESS_URI)));
  if (!parent || !plugin || !plugin->editor() || !write || !widget) return nullptr;
  std::unique_ptr<EditorUi> ui(new EditorUi(*plugin, write, controller));
  ui->resize_ = static_cast<const LV2UI_Resize*>(featureData(features, LV2_UI__resize));
  ui->touch_ = static_cast<const LV2UI_Touch*>(featureData(features, LV2_UI__touch));
  ui->map_ = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
  // Passed on before open(), so the effect knows the scale by the time it is asked for the
  // editor's size.
  if (const float factor = scaleFactorOf(features); factor > 0.0f) ui->passScaleFactor(factor);
  if (!ui->open(parent, widget)) return nullptr;
  return ui;
}

EditorUi::EditorUi(PluginInstance& plugin, LV2UI_Write_Function write, LV2UI_Controller controller)
    : plugin_(plugin), editor_(*plugin.editor()), write_(write), controller_(controller) {
  // Both records start from the effect's present values, so the first idle() reports nothing that
  // has not changed since.
  for (int i = 0; i < kNumEngineParams; ++i)
    hostValue_[i] = effectValue_[i] = plugin_.effect().getParameter(i);
}

bool EditorUi::open(void* parent, LV2UI_Widget* widget) {
  ERect* rect = nullptr;
  if (!editor_.getRect(&rect) || !rect) return false;
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;
  const auto parentId = static_cast<XWindowId>(reinterpret_cast<uintptr_t>(parent));
  // The editor does not report the window it makes, so the children are listed beforehand and the
  // new one is found by comparison.
  const std::vector<XWindowId> before = childWindows(parentId);
  plugin_.attachEditorLink(this);
  if (!editor_.open(parent)) {
    plugin_.attachEditorLink(nullptr);
    return false;
  }
  const XWindowId window = newChildWindow(parentId, before);
  if (!window) {
    // The editor is already open here, so giving up means closing it as well as detaching the
    // link.
    editor_.close();
    plugin_.attachEditorLink(nullptr);
    return false;
  }
  *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(window));
  windowSizeWanted(width, height);
  return true;
}

EditorUi::~EditorUi() {
  editor_.close();
  plugin_.attachEditorLink(nullptr);
}

void EditorUi::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  if (port >= static_cast<uint32_t>(kNumEngineParams) || format != 0 || size != sizeof(float) ||
      !buffer)
    return;
  // Only the record changes, not the effect. If the host moves a port to 0.7 and the effect then
  // takes 0.7, idle() finds the value equal to hostValue_ and does not echo it.
  std::memcpy(&hostValue_[port], buffer, sizeof(float));
}

int EditorUi::idle() {
  editor_.idle();
  passInsideChangesToHost();
  return 0;
}

void EditorUi::passInsideChangesToHost() {
  for (int i = 0; i < kNumEngineParams; ++i) {
    const float value = plugin_.effect().getParameter(i);
    if (value == effectValue_[i]) continue;
    effectValue_[i] = value;
    if (value != hostValue_[i]) writeToHost(i, value);
  }
}

void EditorUi::writeToHost(int index, float value) {
  // Recorded as the host's value so that the next idle(), which still sees a change against
  // effectValue_, does not send it a second time.
  hostValue_[index] = value;
  write_(controller_, static_cast<uint32_t>(index), sizeof(float), 0, &value);
}

void EditorUi::parameterEdited(int index, float value) {
  writeToHost(index, value);
}

void EditorUi::editBegun(int index) {
  if (touch_) touch_->touch(touch_->handle, static_cast<uint32_t>(index), true);
}

void EditorUi::editEnded(int index) {
  if (touch_) touch_->touch(touch_->handle, static_cast<uint32_t>(index), false);
}

bool EditorUi::canSizeWindow() const {
  return resize_ != nullptr;
}

bool EditorUi::windowSizeWanted(int width, int height) {
  // ui_resize returns 0 on success; without the resize feature the answer is false.
  return resize_ && resize_->ui_resize(resize_->handle, width, height) == 0;
}

void EditorUi::passScaleFactor(float factor) {
  plugin_.effect().dispatcher(effVendorSpecific, kHostScaleVendor, kHostScaleRequest, nullptr,
                              factor);
}

uint32_t EditorUi::setOptions(const LV2_Options_Option* options) {
  if (!map_ || !options) return LV2_OPTIONS_ERR_UNKNOWN;
  const LV2_URID scale = map_->map(map_->handle, LV2_UI__scaleFactor);
  const LV2_URID floatType = map_->map(map_->handle, LV2_ATOM__Float);
  uint32_t result = LV2_OPTIONS_SUCCESS;
  // The list ends at key 0. A bad entry adds its error bit and the loop goes on, so a valid scale
  // factor after it still takes effect.
  for (const LV2_Options_Option* o = options; o->key; ++o) {
    if (o->key != scale) {
      result |= LV2_OPTIONS_ERR_BAD_KEY;
    } else if (o->type != floatType || o->size != sizeof(float) || !o->value) {
      result |= LV2_OPTIONS_ERR_BAD_VALUE;
    } else {
      passScaleFactor(*static_cast<const float*>(o->value));
    }
  }
  return result;
}

}  // namespace tyx::lv2
