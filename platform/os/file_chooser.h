#pragma once

// A modal open or save dialog for one file type. On Linux it runs zenity or
// kdialog when one is installed (started with an argument vector, never through
// a shell); without either the dialog returns nothing. Tests install their own
// chooser.

#include <functional>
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

// The chosen paths; empty when cancelled or when no dialog is available.
using FileChooser = std::function<std::vector<std::string>(const FileChooserRequest&)>;

std::vector<std::string> runFileChooser(const FileChooserRequest& request);

enum class DialogProgress { kNone, kOpen, kChosen };

// A dialog watched from the window's idle, so that the host's thread goes on
// while the user chooses.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  // Starts the dialog; false when none can be shown (no dialog program, one
  // already open).
  virtual bool start(const FileChooserRequest& request) = 0;
  // Never blocks. kOpen while it runs; once, when it has ended, kChosen with
  // the chosen paths (empty when cancelled); kNone when no dialog was started since.
  virtual DialogProgress poll(std::vector<std::string>& paths) = 0;
  // Ends an open dialog without a result.
  virtual void cancel() = 0;
};

// The platform's dialog.
std::unique_ptr<FileDialog> makeFileDialog();

// A name chosen for saving without an extension gets the file type's, as the
// toolkit's dialogs do for their default extension; a path that has one keeps it.
void addDefaultExtension(const FileChooserRequest& request, std::vector<std::string>& paths);
// Replaces the platform dialog (tests); an empty function restores it.
void setFileChooserForTesting(FileChooser chooser);

// The separator of paths shown in and returned by dialogs.
char pathSeparator();

// The process's working directory as the platform writes it (no trailing
// separator added); empty when it cannot be had.
std::string workingDirectory();

}  // namespace tyx
