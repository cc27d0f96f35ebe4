// Kept apart from the rest of the frame so that only programs that open a
// window need a window backend linked.

#include "platform/gui/cframe.h"

CFrame::CFrame(const CRect& size, void* parentWindow, CFrameEditor* editor, gui::Density density)
    : CFrame(size, editor, gui::createNativeWindow(), parentWindow, density) {}
