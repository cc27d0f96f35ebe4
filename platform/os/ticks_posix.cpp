/*
 * Reads the monotonic clock, so setting the wall clock does not disturb measured intervals.
 */
#include "platform/os/ticks.h"

#include <time.h>

namespace tyx {

unsigned long long tickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned long long>(ts.tv_sec) * 1000ULL +
         static_cast<unsigned long long>(ts.tv_nsec) / 1000000ULL;
}

}  // namespace tyx
