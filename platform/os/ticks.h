#pragma once

namespace tyx {

// Milliseconds from an arbitrary start, for the editor's timing.
unsigned long long tickCountMs();

}  // namespace tyx
