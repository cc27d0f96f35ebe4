#pragma once

// The window that an editor made inside a host's window: the child of parent
// that was not there before. An X11 UI hands it to the host as its widget.

#include <cstdint>
#include <vector>

namespace tyx::lv2 {

using XWindowId = unsigned long;

// The children of parent on the default display; empty when it cannot be asked.
std::vector<XWindowId> childWindows(XWindowId parent);
// The first child of parent that is not among before, or 0.
XWindowId newChildWindow(XWindowId parent, const std::vector<XWindowId>& before);

}  // namespace tyx::lv2
