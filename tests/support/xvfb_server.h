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

inline bool fileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// An X server of the test's own, on a display number nobody uses.
class XvfbServer {
 public:
  // depth: bits per pixel of the screen (24 or 16).
  bool start(int depth = 24) {
    const std::string screen = "1024x768x" + std::to_string(depth);
    const std::string xvfb = findXvfb();
    if (xvfb.empty()) return false;
    for (int number = 90 + getpid() % 50; number < 250; ++number) {
      if (fileExists("/tmp/.X11-unix/X" + std::to_string(number)) ||
          fileExists("/tmp/.X" + std::to_string(number) + "-lock")) {
        continue;
      }
      display_ = ":" + std::to_string(number);
      pid_ = fork();
      if (pid_ == 0) {
        freopen("/dev/null", "w", stderr);
        execl(xvfb.c_str(), "Xvfb", display_.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
              "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
      }
      if (waitUntilReady()) return true;
      stop();
    }
    return false;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& display() const { return display_; }

 private:
  bool waitUntilReady() {
    for (int i = 0; i < 100; ++i) {
      if (Display* d = XOpenDisplay(display_.c_str())) {
        XCloseDisplay(d);
        return true;
      }
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string display_;
  pid_t pid_ = -1;
};

// One 8-bit channel of a pixel of the visual, its missing low bits zero.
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
inline XvfbServer* startXvfb(int depth = 24) {
  auto* server = new XvfbServer;
  if (server->start(depth)) return server;
  delete server;
  return nullptr;
}

inline void stopXvfb(XvfbServer*& server) {
  if (server) server->stop();
  delete server;
  server = nullptr;
}

}  // namespace tyx::test
