#pragma once

// The one event type a window backend hands to the frame.

#include <cstdint>

#include "platform/gui/gui_types.h"

namespace gui {

enum class EventType {
  mouseDown,
  mouseUp,
  mouseMoved,
  mouseEntered,  // the pointer came into the window
  mouseExited,   // the pointer left the window
  wheel,
  keyDown,
  keyUp,
  expose,             // part of the window needs its pixels again
  keyboardFocusLost,  // someone else took the keyboard from the window
  scaleChanged,       // the window went to a screen of another scale
};

struct Event {
  EventType type = EventType::mouseMoved;
  CPoint where;             // window pixels
  int32_t buttons = 0;      // CButton flags: buttons held (or pressed) and modifiers
  float wheelDistance = 0;  // notches; positive away from the user or to the right
  CKeyCode key;
  CRect area;        // of an expose
  double scale = 1;  // of a scale change: 1 at 96 dpi
};

}  // namespace gui
