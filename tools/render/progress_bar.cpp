/*
 * Redraws one line in place with a carriage return, and only when the whole percentage has
 * changed, so frequent updates cost little output.
 */
#include "tools/render/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace tyx::render {

namespace {
constexpr int kBarWidth = 40;
constexpr int kFullPercent = 100;
}  // namespace

void ProgressBar::update(size_t done) {
  if (!visible_) return;
  const int percent = static_cast<int>(std::min<size_t>(done, total_) * kFullPercent / total_);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  // Rounds down: 50 percent fills 20 of the 40 cells, 99 percent fills 39.
  const int filled = percent * kBarWidth / kFullPercent;
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  std::fprintf(stderr, "\rrendering [%s] %3d%%", bar.c_str(), percent);
  std::fflush(stderr);
}

void ProgressBar::finish() {
  if (!visible_) return;
  update(total_);
  std::fputc('\n', stderr);
}

}  // namespace tyx::render
