/*
 * Reports the milliseconds since Windows started, taken from GetTickCount.
 */
#include "platform/os/ticks.h"

#include <windows.h>

namespace tyx {

unsigned long long tickCountMs() {
  return GetTickCount();
}

}  // namespace tyx
