#pragma once

// The plug-in's and the UI's LV2 descriptors (the module exports them).

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

namespace tyx::lv2 {

const LV2_Descriptor* pluginDescriptor();
const LV2UI_Descriptor* uiDescriptor();

}  // namespace tyx::lv2
