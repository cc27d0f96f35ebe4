#pragma once

// An X server of a test's own (Xvfb on a display number nobody uses), started
// and stopped by the test, and the pixel arithmetic of reading windows back.

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

namespace tyx::test {

inline std::string findXvfb() {
  for (const char* path : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

// An X server of the test's own. Xvfb picks a free display number itself and
// tells it through a pipe, so tests run side by side never share one.
class XvfbServer {
 public:
  // depth: bits per pixel of the screen (24 or 16).
  bool start(int depth = 24, int width = 1024, int height = 768) {
    const std::string xvfb = findXvfb();
    if (xvfb.empty()) return false;
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(pipeEnds[0]);
      if (!freopen("/dev/null", "w", stderr)) _exit(126);
      const std::string fd = std::to_string(pipeEnds[1]);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
            "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeEnds[1]);
    std::string number;
    char c = 0;
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeEnds[0]);
    if (number.empty()) {
      stop();
      return false;
    }
    display_ = ":" + number;
    return true;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
};

inline uint8_t channelOf(unsigned long pixel, unsigned long mask) {
  int shift = 0, bits = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++bits;
  }
  const unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
  return uint8_t(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

// A server for a whole test suite, or none when Xvfb is missing (the suite skips).
inline XvfbServer* startXvfb(int depth = 24, int width = 1024, int height = 768) {
  auto* server = new XvfbServer;
  if (server->start(depth, width, height)) return server;
  delete server;
  return nullptr;
}

inline void stopXvfb(XvfbServer*& server) {
  if (server) server->stop();
  delete server;
  server = nullptr;
}

}  // namespace tyx::test
