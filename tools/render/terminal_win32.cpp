/*
 * Asks the C runtime about stderr's descriptor; a redirected file gives false.
 */
#include <io.h>

#include <cstdio>

#include "tools/render/progress_bar.h"

namespace tyx::render {

bool stderrIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

}  // namespace tyx::render
