#pragma once

// A modal open or save dialog for one file type. On Linux it runs zenity or
// kdialog when one is installed (started with an argument vector, never through
// a shell); without either the dialog returns nothing. Tests install their own
// chooser.

#include <functional>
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
// Replaces the platform dialog (tests); an empty function restores it.
void setFileChooserForTesting(FileChooser chooser);

// The separator of paths shown in and returned by dialogs.
char pathSeparator();

// The process's working directory as the platform writes it (no trailing
// separator added); empty when it cannot be had.
std::string workingDirectory();

}  // namespace tyx
