#include "progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelvane {

TermProgress::TermProgress(const std::string& label, bool shown) : shown_(shown), label_(label) {}

TermProgress::~TermProgress() {
  // A bar left open ends its line, so that later messages start on their own.
  if (started_ && !finished_) std::fputc('\n', stderr);
}

void TermProgress::update(double fraction) {
  if (!shown_ || finished_) return;
  if (!started_) {
    std::fputs(label_.c_str(), stderr);
    started_ = true;
  }
  // 40 marks of 2.5 %: every fourth is the percentage, the others a dot.
  const int reached = int(std::floor(std::clamp(fraction, 0.0, 1.0) * 40.0 + 1e-9));
  while (ticks_ < reached) {
    ++ticks_;
    if (ticks_ % 4 == 0)
      std::fprintf(stderr, "%d", ticks_ / 4 * 10);
    else
      std::fputc('.', stderr);
  }
  std::fflush(stderr);
}

void TermProgress::finish() {
  if (!shown_ || finished_) return;
  update(1.0);
  std::fputs(" - done.\n", stderr);
  finished_ = true;
}

int TermProgress::gdal_callback(double complete, const char*, void* arg) {
  static_cast<TermProgress*>(arg)->update(complete);
  return 1;
}

}  // namespace kelvane
