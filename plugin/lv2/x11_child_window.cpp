/*
 * Finds a window an editor has just made by listing the parent's children again and taking one
 * that an earlier list lacks. Each listing opens and closes its own display connection.
 */
#include "plugin/lv2/x11_child_window.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace tyx::lv2 {

std::vector<XWindowId> childWindows(XWindowId parent) {
  std::vector<XWindowId> children;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return children;
  Window root = 0, parentOfParent = 0;
  Window* list = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root, &parentOfParent, &list, &count))
    children.assign(list, list + count);
  // Xlib allocates the list, so it is freed here once copied.
  if (list) XFree(list);
  XCloseDisplay(display);
  return children;
}

XWindowId newChildWindow(XWindowId parent, const std::vector<XWindowId>& before) {
  for (XWindowId child : childWindows(parent))
    if (std::find(before.begin(), before.end(), child) == before.end()) return child;
  return 0;
}

}  // namespace tyx::lv2
