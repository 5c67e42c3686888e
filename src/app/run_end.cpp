/*
 * Ends a run by throwing RunEnd, after the text screen is restored and, for an abandoned run, the
 * pass work files are removed.
 */
#include "app/run_end.h"

#include <cstdio>

#include "display/display.h"
#include "core/work_files.h"

namespace kelvane {

void end_run(int status) {
  throw RunEnd{status};
}

void fatal_exit(const std::string& message) {
  restore_text_screen();
  std::printf("\n%s\n\n", message.c_str());
  end_run(exit_failure);
}

void abandon_run() {
  restore_text_screen();
  remove_pass_work_files();
  end_run(exit_failure);
}

}  // namespace kelvane
