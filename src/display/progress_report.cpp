// The pipeline's progress line on standard error.
#include "display/display.h"
#include "platform/progress_line.h"

namespace kelvane {

void progress_begin(const char* phase, long total_lines) {
  progress_line_begin(phase, total_lines);
}
void progress_advance(long lines_done) {
  progress_line_advance(lines_done);
}
void progress_clear() {
  progress_line_clear();
}

}  // namespace kelvane
