/*
 * Fills the C function tables an LV2 host calls and forwards the calls to C++ objects. The handle
 * the host carries around is the bare pointer to a PluginInstance or an EditorUi: instantiation
 * releases it from its unique_ptr, the cleanup callback deletes it, and the callbacks in between
 * cast it back. Optional interfaces, state for the plug-in and idle and options for the UI, are
 * found by URI through the two extension lookups.
 */
#include "plugin/lv2/lv2_descriptors.h"

#include <lv2/state/state.h>

#include <cstring>

#include "plugin/lv2/bundle_layout.h"
#include "plugin/lv2/lv2_plugin.h"
#include "plugin/lv2/lv2_ui.h"

namespace {

using tyx::lv2::EditorUi;
using tyx::lv2::PluginInstance;

// Valid only for handles that instantiate returned; a UI handle points to another type.
PluginInstance* instanceOf(LV2_Handle handle) {
  return static_cast<PluginInstance*>(handle);
}

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features) {
  // From here on the host owns the object. A refused creation gives null, which tells the host
  // that instantiation failed.
  return PluginInstance::create(sampleRate, features).release();
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
  instanceOf(handle)->connectPort(port, data);
}

void activate(LV2_Handle handle) {
  instanceOf(handle)->activate();
}

void run(LV2_Handle handle, uint32_t frames) {
  instanceOf(handle)->run(frames);
}

void deactivate(LV2_Handle handle) {
  instanceOf(handle)->deactivate();
}

void cleanup(LV2_Handle handle) {
  delete instanceOf(handle);
}

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store,
                           LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
  return instanceOf(handle)->save(store, state);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
  return instanceOf(handle)->restore(retrieve, state);
}

const LV2_State_Interface kStateInterface = {saveState, restoreState};

const void* pluginExtension(const char* uri) {
  // Null tells the host that an interface is not offered; it casts any other answer to the table
  // it asked for.
  return std::strcmp(uri, LV2_STATE__interface) == 0 ? &kStateInterface : nullptr;
}

const LV2_Descriptor kPlugin = {tyx::lv2::kPluginUri, instantiate, connectPort,    activate, run,
                                deactivate,           cleanup,     pluginExtension};

EditorUi* uiOf(LV2UI_Handle handle) {
  return static_cast<EditorUi*>(handle);
}

LV2UI_Handle instantiateUi(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                           LV2UI_Write_Function write, LV2UI_Controller controller,
                           LV2UI_Widget* widget, const LV2_Feature* const* features) {
  // A UI asked for on behalf of another plug-in is refused before anything is built.
  if (!pluginUri || std::strcmp(pluginUri, tyx::lv2::kPluginUri) != 0) return nullptr;
  return EditorUi::create(write, controller, widget, features).release();
}

void cleanupUi(LV2UI_Handle handle) {
  delete uiOf(handle);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
  uiOf(handle)->portEvent(port, size, format, buffer);
}

int idleUi(LV2UI_Handle handle) {
  // LV2 hosts take a non-zero result as the UI having been closed.
  return uiOf(handle)->idle();
}

const LV2UI_Idle_Interface kIdleInterface = {idleUi};

uint32_t getUiOptions(LV2_Handle, LV2_Options_Option*) {
  return LV2_OPTIONS_ERR_UNKNOWN;  // the UI keeps none for the host to read
}

uint32_t setUiOptions(LV2_Handle handle, const LV2_Options_Option* options) {
  return uiOf(handle)->setOptions(options);
}

const LV2_Options_Interface kUiOptionsInterface = {getUiOptions, setUiOptions};

// Both tables are static, so the pointers outlast any single UI.
const void* uiExtension(const char* uri) {
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdleInterface;
  if (std::strcmp(uri, LV2_OPTIONS__interface) == 0) return &kUiOptionsInterface;
  return nullptr;
}

const LV2UI_Descriptor kUi = {tyx::lv2::kUiUri, instantiateUi, cleanupUi, portEvent, uiExtension};

}  // namespace

namespace tyx::lv2 {

const LV2_Descriptor* pluginDescriptor() {
  return &kPlugin;
}

const LV2UI_Descriptor* uiDescriptor() {
  return &kUi;
}

}  // namespace tyx::lv2
