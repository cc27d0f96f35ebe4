#include "platform/os/file_chooser_win32.h"

#include <utility>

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

std::vector<std::string> runCommonDialog(const FileChooserRequest& request) {
  CommonDialogSettings settings(request);
  const bool save = request.style == FileChooserRequest::Style::kSave;
  const BOOL chosen =
      save ? GetSaveFileNameW(&settings.dialog()) : GetOpenFileNameW(&settings.dialog());
  const std::string path = chosen ? settings.chosenPath() : std::string();
  if (path.empty()) return {};
  return {path};
}

class ModalFileDialog final : public FileDialog {
 public:
  explicit ModalFileDialog(ModalChooser chooser) : chooser_(std::move(chooser)) {}

  bool start(const FileChooserRequest& request) override {
    if (answered_) return false;
    answer_ = chooser_(request);
    addDefaultExtension(request, answer_);
    answered_ = true;
    return true;
  }
  DialogProgress poll(std::vector<std::string>& paths) override {
    if (!answered_) return DialogProgress::kNone;
    paths = std::move(answer_);
    cancel();
    return DialogProgress::kChosen;
  }
  void cancel() override {
    answer_.clear();
    answered_ = false;
  }

 private:
  ModalChooser chooser_;
  std::vector<std::string> answer_;
  bool answered_ = false;  // and not yet polled
};

}  // namespace

CommonDialogSettings::CommonDialogSettings(const FileChooserRequest& request)
    : filter_(filterFor(request)),
      title_(toWide(request.title)),
      folder_(toWide(request.initialDirectory)),
      extension_(toWide(request.extension)),
      path_(kPathBufferChars, L'\0') {
  const bool save = request.style == FileChooserRequest::Style::kSave;
  if (save) {
    const std::wstring name = toWide(request.defaultFileName);
    if (name.size() < path_.size()) name.copy(path_.data(), name.size());
  }
  dialog_.lStructSize = sizeof(dialog_);
  // Modal to the host's window that has the focus, as the editor's dialogs are.
  dialog_.hwndOwner = GetActiveWindow();
  dialog_.lpstrFilter = filter_.c_str();
  dialog_.nFilterIndex = 1;
  dialog_.lpstrFile = path_.data();
  dialog_.nMaxFile = kPathBufferChars;
  dialog_.lpstrInitialDir = folder_.empty() ? nullptr : folder_.c_str();
  dialog_.lpstrTitle = title_.empty() ? nullptr : title_.c_str();
  dialog_.lpstrDefExt = extension_.empty() ? nullptr : extension_.c_str();
  // The host's working directory is not ours to change.
  dialog_.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                  (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
}

std::string CommonDialogSettings::chosenPath() const {
  return toNarrow(std::wstring(path_.data()));
}

std::unique_ptr<FileDialog> makeModalFileDialog(ModalChooser chooser) {
  return std::make_unique<ModalFileDialog>(std::move(chooser));
}

// The common dialog runs its own message loop, and Windows hosts expect a
// plug-in's dialogs to be modal.
std::unique_ptr<FileDialog> makeFileDialog() {
  return makeModalFileDialog(runCommonDialog);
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
