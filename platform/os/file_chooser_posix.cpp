/*
 * Looks for zenity, then kdialog, on the search path, turns the request into that program's
 * arguments and runs it as a child process with its standard output on a pipe. The parent reads
 * the pipe to its end, reaps the child and accepts the text as the chosen path only when the exit
 * status is 0 and one line is left. A missing program, a failed fork and a cancel give the same
 * empty result. The calling thread is blocked until the dialog ends.
 */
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
#include "platform/os/file_chooser_platform.h"

namespace tyx {

namespace {

constexpr char kDefaultSearchPath[] = "/usr/bin:/bin";
// Checked before each read of up to 4096 bytes, so the output can pass it by at most 4095.
constexpr size_t kMaxDialogOutput = 65536;  // far beyond any one path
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

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void runChild(const std::vector<char*>& argv, int outputDescriptor) {
  // The signal mask and ignored signals survive exec, so the host's settings would otherwise reach
  // the dialog.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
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
  // argv[0] contains a slash, so execvp does not search PATH again. It returns only on failure.
  execvp(argv[0], argv.data());
  // _exit skips the exit handlers and stdio buffers copied from the host.
  _exit(kExecFailedStatus);
}

std::string readAll(int descriptor) {
  std::string output;
  char buffer[4096];
  while (output.size() < kMaxDialogOutput) {
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    output.append(buffer, static_cast<size_t>(count));
  }
  return output;
}

// The exit status, or 0 when it is lost because the host reaps its children itself.
int waitForExit(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kExecFailedStatus;
}

std::vector<std::string> runDialog(const std::vector<std::string>& arguments) {
  // Built before the fork because the child must not allocate; the pointers borrow from arguments,
  // which outlives them.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  const pid_t child = fork();
  if (child == 0) runChild(argv, pipeEnds[1]);
  // While the parent holds a write end, readAll would never see the end of the output.
  close(pipeEnds[1]);
  if (child < 0) {
    close(pipeEnds[0]);
    return {};
  }
  std::string output = readAll(pipeEnds[0]);
  // Closed before the wait: a child still writing after readAll stopped at its limit gets SIGPIPE
  // instead of blocking forever.
  close(pipeEnds[0]);
  // Cancel is exit status 1; anything but 0 means no choice.
  if (waitForExit(child) != 0) return {};
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  // An inner newline means more than one line, which cannot be told from several paths.
  if (output.empty() || output.find('\n') != std::string::npos) return {};
  return {output};
}

}  // namespace

std::vector<std::string> runPlatformFileChooser(const FileChooserRequest& request) {
  const std::string zenity = findOnPath("zenity");
  if (!zenity.empty()) return runDialog(zenityArguments(zenity, request));
  const std::string kdialog = findOnPath("kdialog");
  if (!kdialog.empty()) return runDialog(kdialogArguments(kdialog, request));
  return {};
}

char pathSeparator() {
  return '/';
}

std::string workingDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace tyx
