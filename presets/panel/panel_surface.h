#pragma once

// The preset panel's controls as the panel's own operations use them: the
// window code provides this between open and close, tests provide a fake.

#include <cstdint>
#include <string>

namespace tyx {

class PanelSurface {
 public:
  // The name field.
  virtual std::string nameFieldText() = 0;
  virtual void showName(const char* name) = 0;
  // The preset list: one entry per preset, titled with its name.
  virtual void setPresetEntries(const char* const* names, int count) = 0;
  virtual void setEntryTitle(int index, const char* name) = 0;
  virtual std::string entryTitle(int index) = 0;
  virtual void setCurrentEntry(int index) = 0;
  // Any panel control's value, and showing one without a report.
  virtual float controlValue(int tag) = 0;
  virtual void showValue(int tag, float value) = 0;
  // The tag of the topmost view under the pointer; false when the pointer is
  // outside the window, -1 as the tag over the background.
  virtual bool tagUnderPointer(int& tag) = 0;
  // A message in the controller display in place of the controller's name;
  // nullptr gives the names back.
  virtual void showMessage(const char* text) = 0;
  // The window's millisecond clock.
  virtual uint32_t ticks() = 0;

 protected:
  ~PanelSurface() = default;
};

}  // namespace tyx
