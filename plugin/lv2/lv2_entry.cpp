// The LV2 module's two entry points: the plug-in and its UI. Both live in one
// binary, so the UI reaches the very effect object the host runs.

#include "plugin/lv2/lv2_descriptors.h"

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? tyx::lv2::pluginDescriptor() : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? tyx::lv2::uiDescriptor() : nullptr;
}
