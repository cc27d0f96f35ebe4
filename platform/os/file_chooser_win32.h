#pragma once

// The parts of the Windows file dialog that can be had without showing one:
// the settings the common dialog is shown with, and the dialog that reports a
// modal chooser's answer at the next poll.

#include <windows.h>
// commdlg.h needs the types of windows.h first.
#include <commdlg.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/file_chooser.h"

namespace tyx {

// The common dialog's settings for one request. The structure points into the
// strings and the path buffer kept here, so it is neither copied nor moved.
class CommonDialogSettings {
 public:
  explicit CommonDialogSettings(const FileChooserRequest& request);
  CommonDialogSettings(const CommonDialogSettings&) = delete;
  CommonDialogSettings& operator=(const CommonDialogSettings&) = delete;

  OPENFILENAMEW& dialog() { return dialog_; }
  // The path the dialog left in the buffer; empty when it left none.
  std::string chosenPath() const;

 private:
  std::wstring filter_;
  std::wstring title_;
  std::wstring folder_;
  std::wstring extension_;
  std::vector<wchar_t> path_;
  OPENFILENAMEW dialog_{};
};

// Returns when the user has chosen: the chosen paths, empty when cancelled.
using ModalChooser = std::function<std::vector<std::string>(const FileChooserRequest&)>;

// A FileDialog around a chooser that holds the thread: start runs it, the next
// poll reports its answer with the default extension. makeFileDialog gives one
// around the common dialog.
std::unique_ptr<FileDialog> makeModalFileDialog(ModalChooser chooser);

}  // namespace tyx
