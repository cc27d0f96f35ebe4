#pragma once

// An open or save dialog for one file type, run beside the caller and watched
// from the editor's idle, so the host's UI thread goes on while the user picks
// a file. On Linux it runs zenity or kdialog when one is installed (started
// with an argument vector, never through a shell); without either no dialog
// is shown. On Windows it is the common dialog.

#include <memory>
#include <string>
#include <vector>

namespace tyx {

struct FileChooserRequest {
  enum class Style { kOpen, kSave } style = Style::kOpen;
  std::string title;
  std::string initialDirectory;
  std::string fileTypeDescription;  // "Tyx Preset"
  std::string extension;            // "tyx"
  std::string defaultFileName;      // save only
};

enum class DialogProgress { kNone, kOpen, kChosen };

// One dialog at a time, from start until its result has been polled or it is
// cancelled. Used from one thread, the one that started it.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  // Starts the dialog; false when none can be shown (no dialog program, one
  // already open or its result not yet polled, the process not started).
  virtual bool start(const FileChooserRequest& request) = 0;
  // Never blocks. kOpen while it runs; once, when it has ended, kChosen with
  // the chosen paths (empty when cancelled or failed); kNone when no dialog
  // was started since.
  virtual DialogProgress poll(std::vector<std::string>& paths) = 0;
  // Ends an open dialog without a result: its process is ended and reaped,
  // nothing of it stays behind. Harmless when none is open. The destructor
  // does the same.
  virtual void cancel() = 0;
};

// The platform's, with the default extension added to a save's answer: on
// Linux a dialog program beside the host; on Windows the common dialog, modal
// as Windows hosts expect: start returns when the user has chosen, and the
// next poll reports it. Code that shows dialogs takes its FileDialog from its
// owner, so that tests can hand it one of their own.
std::unique_ptr<FileDialog> makeFileDialog();

// A name chosen for saving without an extension gets the file type's, as the
// toolkit's dialogs do for their default extension; a path that has one keeps
// it, so adding it twice changes nothing.
void addDefaultExtension(const FileChooserRequest& request, std::vector<std::string>& paths);

// The separator of paths shown in and returned by dialogs.
char pathSeparator();

// The process's working directory as the platform writes it (no trailing
// separator added); empty when it cannot be had.
std::string workingDirectory();

}  // namespace tyx
