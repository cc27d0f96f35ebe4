/*
 * Scans the control table in creation order for a tag's row, null if none.
 */
#include "editor/control_table.h"

namespace tyx {

const ControlRow* controlRowOfTag(int tag) {
  for (const ControlRow& row : kControlTable)
    if (row.tag == tag) return &row;
  return nullptr;
}

}  // namespace tyx
