#pragma once

// Third-party programs run by host tests: each under coreutils' timeout, its
// output into a log file, its standard input from a file or /dev/null; and
// servers started in the background and stopped by their process id.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace tyx::test {

inline std::string readTextFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Starts argv with its output appended to log; the process id, or -1.
inline pid_t spawnLogged(const std::vector<std::string>& argv, const std::string& log,
                         const std::string& input = "/dev/null") {
  std::vector<std::string> arguments = argv;
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = 0;
  const int spawned =
      posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? child : -1;
}

// Runs argv to its end, at most timeoutSeconds; its exit code, or -1.
inline int runLogged(std::vector<std::string> argv, const std::string& log, int timeoutSeconds,
                     const std::string& input = "/dev/null") {
  argv.insert(argv.begin(), {"timeout", std::to_string(timeoutSeconds)});
  const pid_t child = spawnLogged(argv, log, input);
  if (child < 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A server of the test's own, stopped when the object goes.
class BackgroundProcess {
 public:
  BackgroundProcess() = default;
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;
  ~BackgroundProcess() { stop(); }

  bool start(const std::vector<std::string>& argv, const std::string& log) {
    pid_ = spawnLogged(argv, log);
    return pid_ > 0;
  }
  // Whether it still runs. One that has ended is reaped here, so that stop()
  // never signals a process id the system may have handed on; how it ended is kept.
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    ending_ = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                  : "exit code " + std::to_string(WEXITSTATUS(status));
    return false;
  }
  // How it ended, once running() has seen it end.
  const std::string& ending() const { return ending_; }
  // Asks it to end; one that has not ended a moment later (a program stuck in
  // a dialog) is killed.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int wait = 0; wait < kStopWaits; ++wait) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      usleep(kStopWaitMicroseconds);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  static constexpr int kStopWaits = 40;
  static constexpr useconds_t kStopWaitMicroseconds = 50000;
  pid_t pid_ = -1;
  std::string ending_;
};

}  // namespace tyx::test
