/*
 * Finds a control's table row by its tag, or null.
 */
#include "presets/panel/panel_table.h"

namespace tyx {

const PanelRow* panelRowOfTag(int tag) {
  for (const PanelRow& row : kPanelTable)
    if (row.tag == tag) return &row;
  return nullptr;
}

}  // namespace tyx
