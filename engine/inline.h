#pragma once

// For the stage steps of the processing loops: each step is a function of its
// own for the reader, and the compiler is to see the one loop they make, not
// calls that would keep the loop's values in memory.
#define TYX_ALWAYS_INLINE __attribute__((always_inline)) inline
