#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/os/file_chooser.h"

namespace tyx {

namespace {

constexpr char kDefaultSearchPath[] = "/usr/bin:/bin";
constexpr size_t kMaxDialogOutput = 65536;  // far beyond any one path
constexpr size_t kReadChunk = 4096;
constexpr int kExecFailedStatus = 127;

bool isExecutableFile(const std::string& path) {
  struct stat status;
  // Folders can pass the X_OK test too, so the regular-file check must stay.
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

std::string findOnPath(const std::string& program) {
  const char* variable = std::getenv("PATH");
  const std::string searchPath = variable ? variable : kDefaultSearchPath;
  size_t start = 0;
  // The <= lets a trailing colon count: "/bin:" gives "/bin" and then an empty entry, which stands
  // for the current folder.
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    const std::string folder = end > start ? searchPath.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + program;
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return std::string();
}

std::string fileFilterDescription(const FileChooserRequest& request) {
  return request.fileTypeDescription + " (*." + request.extension + ")";
}

std::string startPath(const FileChooserRequest& request) {
  // No separator is inserted here, so initialDirectory must already end with one.
  if (request.style == FileChooserRequest::Style::kSave)
    return request.initialDirectory + request.defaultFileName;
  return request.initialDirectory;
}

std::vector<std::string> zenityArguments(const std::string& program,
                                         const FileChooserRequest& request) {
  std::vector<std::string> arguments = {program, "--file-selection", "--title=" + request.title};
  if (request.style == FileChooserRequest::Style::kSave) arguments.push_back("--save");
  const std::string start = startPath(request);
  if (!start.empty()) arguments.push_back("--filename=" + start);
  arguments.push_back("--file-filter=" + fileFilterDescription(request) + " | *." +
                      request.extension);
  return arguments;
}

std::vector<std::string> kdialogArguments(const std::string& program,
                                          const FileChooserRequest& request) {
  const bool save = request.style == FileChooserRequest::Style::kSave;
  const std::string start = startPath(request);
  // The start path is positional; "." holds its place so that the filter is not taken for it.
  return {program,
          "--title",
          request.title,
          save ? "--getsavefilename" : "--getopenfilename",
          start.empty() ? std::string(".") : start,
          fileFilterDescription(request)};
}

// The installed dialog program with its arguments, the program's full path
// first; empty when neither is installed.
std::vector<std::string> dialogCommand(const FileChooserRequest& request) {
  const std::string zenity = findOnPath("zenity");
  if (!zenity.empty()) return zenityArguments(zenity, request);
  const std::string kdialog = findOnPath("kdialog");
  if (!kdialog.empty()) return kdialogArguments(kdialog, request);
  return {};
}

// Only async-signal-safe calls between fork and exec: the host may have other
// threads, holding locks that the child would never see released.
[[noreturn]] void runChild(const std::vector<char*>& argv, int outputDescriptor) {
  // A group of its own, so that cancelling ends whatever the program starts.
  setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // A host that ignores SIGPIPE must not keep a program we stopped reading alive.
  signal(SIGPIPE, SIG_DFL);
  const int nothing = open("/dev/null", O_RDWR);
  if (nothing >= 0) {
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDERR_FILENO);  // the toolkits' warnings are no concern of the host
  }
  dup2(outputDescriptor, STDOUT_FILENO);
#ifdef SYS_close_range
  syscall(SYS_close_range, 3u, ~0u, 0u);  // the host's own descriptors stay with the host
#endif
  execv(argv[0], argv.data());
  _exit(kExecFailedStatus);
}

// What the program wrote, when it is one absolute path: anything else (more
// lines, a NUL byte, a relative name) is no answer of a file dialog.
std::vector<std::string> chosenPathIn(std::string output) {
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (output.empty() || output.front() != '/' ||
      output.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
    return {};
  }
  return {output};
}

// zenity or kdialog as a child process, its standard output in a pipe that is
// read without waiting; the default extension is added to its answer. SIGCHLD
// stays the host's: the child is reaped by its own id, and a host that reaps
// every child itself only costs the exit status, which the output then stands
// for.
class ProgramDialog final : public FileDialog {
 public:
  ProgramDialog() = default;
  ~ProgramDialog() override { cancel(); }
  ProgramDialog(const ProgramDialog&) = delete;
  ProgramDialog& operator=(const ProgramDialog&) = delete;

  bool start(const FileChooserRequest& request) override {
    if (child_ > 0) return false;
    const std::vector<std::string> command = dialogCommand(request);
    if (command.empty() || !launch(command)) return false;
    request_ = request;
    return true;
  }

  DialogProgress poll(std::vector<std::string>& paths) override {
    if (child_ <= 0) return DialogProgress::kNone;
    readAvailableOutput();  // keeps the pipe from filling up while it runs
    if (!reapIfExited()) return DialogProgress::kOpen;
    readAvailableOutput();  // what it wrote just before it exited
    const bool answered = exitStatus_ == 0 && !overflowed_;
    paths = answered ? chosenPathIn(std::move(output_)) : std::vector<std::string>();
    addDefaultExtension(request_, paths);
    forget();
    return DialogProgress::kChosen;
  }

  void cancel() override {
    if (child_ <= 0) return;
    // Only a child that is still ours (alive or not yet reaped) keeps its id
    // from being given to another process.
    siginfo_t info = {};
    if (waitid(P_PID, id_t(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      if (kill(-child_, SIGKILL) != 0) kill(child_, SIGKILL);
      int status = 0;
      while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    forget();
  }

 private:
  bool launch(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int ends[2];
    // Close-on-exec: no other program the host starts inherits the pipe.
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    // Only our end waits for nothing; the program writes as it always does.
    if (fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) {
      close(ends[0]);
      close(ends[1]);
      return false;
    }
    const pid_t child = fork();
    if (child == 0) runChild(argv, ends[1]);
    close(ends[1]);
    if (child < 0) {
      close(ends[0]);
      return false;
    }
    // Also here: whichever of the two runs first, the group exists before cancel.
    setpgid(child, child);
    child_ = child;
    pipe_ = ends[0];
    return true;
  }

  // Without waiting; bounded by the output limit. Past the limit the pipe is
  // closed, and the program's next write ends it.
  void readAvailableOutput() {
    char buffer[kReadChunk];
    while (pipe_ >= 0) {
      const ssize_t count = read(pipe_, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (count > 0 && output_.size() + size_t(count) <= kMaxDialogOutput) {
        output_.append(buffer, size_t(count));
        continue;
      }
      if (count > 0) overflowed_ = true;
      closePipe();  // the end of the output, a read error, or too much
    }
  }

  bool reapIfExited() {
    int status = 0;
    for (;;) {
      const pid_t reaped = waitpid(child_, &status, WNOHANG);
      if (reaped == 0) return false;
      if (reaped == child_) {
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : kExecFailedStatus;
        return true;
      }
      if (errno == EINTR) continue;
      exitStatus_ = 0;  // someone else reaped it: the status is lost
      return true;
    }
  }

  void closePipe() {
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
  }

  void forget() {
    closePipe();
    child_ = -1;
    output_.clear();
    overflowed_ = false;
    exitStatus_ = 0;
  }

  FileChooserRequest request_;  // of the dialog that runs
  pid_t child_ = -1;
  int pipe_ = -1;
  std::string output_;
  bool overflowed_ = false;
  int exitStatus_ = 0;
};

}  // namespace

std::unique_ptr<FileDialog> makeFileDialog() {
  return std::make_unique<ProgramDialog>();
}

char pathSeparator() {
  return '/';
}

std::string workingDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace tyx
