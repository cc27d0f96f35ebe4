/*
 * Uses isatty, so redirecting stderr to a file or pipe gives false.
 */
#include <unistd.h>

#include "tools/render/progress_bar.h"

namespace tyx::render {

bool stderrIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

}  // namespace tyx::render
