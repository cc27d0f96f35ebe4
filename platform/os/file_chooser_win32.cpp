#include <windows.h>
// commdlg.h needs the types of windows.h first.
#include <commdlg.h>

#include <memory>
#include <vector>

#include "platform/os/file_chooser.h"
#include "platform/os/file_chooser_platform.h"
#include "platform/os/wide_text_win32.h"

namespace tyx {

namespace {

// Room for a long path; the dialog refuses a choice that does not fit.
constexpr DWORD kPathBufferChars = 32768;

// "Tyx Preset (*.tyx)" \0 "*.tyx" \0 \0: the dialog's list of display name and pattern pairs.
std::wstring filterFor(const FileChooserRequest& request) {
  const std::wstring pattern = L"*." + toWide(request.extension);
  std::wstring filter = toWide(request.fileTypeDescription) + L" (" + pattern + L")";
  filter.push_back(L'\0');
  filter += pattern;
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  return filter;
}

}  // namespace

std::vector<std::string> runPlatformFileChooser(const FileChooserRequest& request) {
  const bool save = request.style == FileChooserRequest::Style::kSave;
  const std::wstring filter = filterFor(request);
  const std::wstring title = toWide(request.title);
  const std::wstring folder = toWide(request.initialDirectory);
  const std::wstring extension = toWide(request.extension);

  std::vector<wchar_t> path(kPathBufferChars, L'\0');
  if (save) {
    const std::wstring name = toWide(request.defaultFileName);
    if (name.size() < path.size()) name.copy(path.data(), name.size());
  }

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  // Modal to the host's window that has the focus, as the editor's dialogs are.
  dialog.hwndOwner = GetActiveWindow();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = kPathBufferChars;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  // The host's working directory is not ours to change.
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);

  const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  if (!chosen || path[0] == L'\0') return {};
  return {toNarrow(std::wstring(path.data()))};
}

// The common dialog runs its own message loop, and Windows hosts expect a
// plug-in's dialogs to be modal.
std::unique_ptr<FileDialog> makePlatformFileDialog() {
  return makeModalFileDialog(runPlatformFileChooser);
}

char pathSeparator() {
  return '\\';
}

std::string workingDirectory() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return std::string();
  std::vector<wchar_t> buffer(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, buffer.data());
  if (written == 0 || written >= length) return std::string();
  return toNarrow(std::wstring(buffer.data(), written));
}

}  // namespace tyx
