#pragma once

// A one-line progress bar on stderr, drawn only when stderr is a terminal.

#include <cstddef>

namespace tyx::render {

bool stderrIsTerminal();

class ProgressBar {
 public:
  ProgressBar(size_t total, bool visible) : total_(total), visible_(visible && total > 0) {}
  void update(size_t done);
  void finish();

 private:
  size_t total_;
  bool visible_;
  int shownPercent_ = -1;
};

}  // namespace tyx::render
