#pragma once

// The VstEvents list a host hands to effProcessEvents: a count, a reserved
// word and as many event pointers as there are events.

#include <vector>

#include "platform/vst/aeffect.h"

namespace tyx::host {

class MidiEventList {
 public:
  void clear() { midi_.clear(); }
  bool empty() const { return midi_.empty(); }
  // channel 0..15, controller and value 0..127, deltaFrames from the block start.
  void addControlChange(int channel, int controller, int value, int deltaFrames);
  // Valid until the list changes.
  VstEvents* events();

 private:
  std::vector<VstMidiEvent> midi_;
  std::vector<VstIntPtr> storage_;  // header words, then the pointers
};

}  // namespace tyx::host
